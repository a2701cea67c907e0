// Stand-ins until the range front ends are built.
#include "presentation/picture_ranges.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kRanges[] = "picture commands over ID ranges";
}  // namespace

void ApplyPictureEffect(const int32_t&, const int32_t&, const int32_t&, const int32_t&, const int32_t&, const int32_t&,
                        const int32_t&) {
  NoteNotBuilt(kRanges, "ApplyPictureEffect");
}
void CopyPictureRange(const int32_t&, const int32_t&, const int32_t&, bool) {
  NoteNotBuilt(kRanges, "CopyPictureRange");
}
int32_t GetPictureProperty(const int32_t&, const int32_t&) {
  NoteNotBuilt(kRanges, "GetPictureProperty");
  return 0;
}
