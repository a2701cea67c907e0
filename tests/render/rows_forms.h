// The forms the upright image-rows kernel takes, for tests that draw the same
// thing through each and compare the targets: the scalar path, the AVX2
// kernel, and the AVX-512 kernel (the AVX2 one where the processor lacks it).
#pragma once

#include "platform/render/image_rows_wide.h"
#include "platform/render/simd.h"

enum RowsForm { kRowsScalar, kRowsAvx2, kRowsWide };
constexpr RowsForm kRowsForms[] = {kRowsScalar, kRowsAvx2, kRowsWide};

inline const char* RowsFormName(RowsForm form) {
  return form == kRowsScalar ? "scalar" : form == kRowsAvx2 ? "AVX2" : "AVX-512";
}

// Switches to `form`. ResetKitDrawing switches the vector kernels back on but
// leaves the AVX-512 one as it is: RowsFormsAfterwards puts it back.
inline void UseRowsForm(RowsForm form) {
  render_simd::SetEnabled(form != kRowsScalar);
  image_rows_wide::SetEnabled(form == kRowsWide);
}

// Every form back on when a test ends, however it ends.
struct RowsFormsAfterwards {
  ~RowsFormsAfterwards() { UseRowsForm(kRowsWide); }
};
