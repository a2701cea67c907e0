/*
 * Holds the process's single draw state and single mask layer, each a function-local static built
 * on first use and handed out by reference, so a change made through one caller is seen by the
 * others. ScopedDrawState copies the settings and the target on entry and writes them back on
 * exit. Nothing here locks.
 */
#include "platform/render/draw_state.h"
#include "platform/render/draw_state_for_tests.h"

#include <algorithm>

#include "platform/image/image_table.h"
#include "platform/kit_draw.h"
#include "platform/render/blend.h"
#include "platform/render/simd.h"

KitDrawState& DrawState() {
  static KitDrawState s;
  return s;
}

KitMaskLayer& MaskLayer() {
  static KitMaskLayer m;
  return m;
}

void SetDrawBlend(int mode, int param) {
  // The mode is stored unchecked; only the parameter is clamped, so 300 becomes 255 and -5 becomes
  // 0.
  DrawState().blendMode = mode;
  DrawState().blendParam = std::clamp(param, 0, 255);
}

void SetDrawBrightness(int r, int g, int b) {
  DrawState().brightR = std::clamp(r, 0, 255);
  DrawState().brightG = std::clamp(g, 0, 255);
  DrawState().brightB = std::clamp(b, 0, 255);
}

void SetSamplingMode(int mode) { DrawState().samplingMode = mode; }

void GetDrawBlend(int* mode, int* param) {
  *mode = DrawState().blendMode;
  *param = DrawState().blendParam;
}

void GetDrawBrightness(int* r, int* g, int* b) {
  *r = DrawState().brightR;
  *g = DrawState().brightG;
  *b = DrawState().brightB;
}

ScopedDrawState::ScopedDrawState()
    : target_(GetDrawTarget()), samplingMode_(DrawState().samplingMode), masked_(DrawState().maskEnabled) {
  GetDrawBlend(&blendMode_, &blendParam_);
  GetDrawBrightness(&brightR_, &brightG_, &brightB_);
}

// A target deleted inside the scope is refused by SetDrawTarget; the target
// then stays where the scope left it, as a hand-written restore would.
ScopedDrawState::~ScopedDrawState() {
  SetDrawTarget(target_);
  SetDrawBlend(blendMode_, blendParam_);
  SetDrawBrightness(brightR_, brightG_, brightB_);
  DrawState().samplingMode = samplingMode_;
  // Only the flag is restored: changes to the mask layer's own pixels inside the scope remain.
  DrawState().maskEnabled = masked_;
}

void ResetKitDrawing() {
  // Defaults come from the member initialisers, so a field added to the struct is reset here too.
  DrawState() = KitDrawState{};
  MaskLayer() = KitMaskLayer{};
  ResetImageTable();
  ResetMaskImages();
  ResetSoftImages();
  SetDrawTarget(KIT_BACK_SCREEN);
  // These switches live outside KitDrawState, so the assignment above does not cover them.
  render_simd::SetEnabled(true);
  render_simd::SetDotProductEnabled(true);
}
