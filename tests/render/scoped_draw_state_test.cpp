/*
 * Checks that ScopedDrawState captures the drawing state when constructed and puts it back when
 * destroyed. SeeDrawState takes comparable snapshots through the getters, while DrawChangingState
 * alters the state under a saver and leaves by either return. The tests compare snapshots around
 * that call, nest savers, draw a pixel afterwards and delete the saved target inside a scope.
 */
#include "platform/render/draw_state.h"
#include "platform/render/draw_state_for_tests.h"
#include "platform/render/mask_layer_for_tests.h"
#include "render_test_util.h"

namespace {

struct DrawStateSeen {
  int target, mode, param, r, g, b, sampling;
  bool masked;
  bool operator==(const DrawStateSeen&) const = default;
};

DrawStateSeen SeeDrawState() {
  // Initialisers follow member order; the zeros are placeholders that the two getters overwrite.
  DrawStateSeen s{GetDrawTarget(), 0, 0, 0, 0, 0, DrawState().samplingMode, KitMaskLayerEnabled()};
  GetDrawBlend(&s.mode, &s.param);
  GetDrawBrightness(&s.r, &s.g, &s.b);
  return s;
}

// Changes everything the saver keeps, leaving early when asked.
int DrawChangingState(int target, bool leaveEarly) {
  // Must precede the setters, since it keeps what is current at this point.
  ScopedDrawState kept;
  SetDrawTarget(target);
  SetDrawBlend(2, 90);
  SetDrawBrightness(10, 20, 30);
  SetSamplingMode(0);
  EnableMaskLayer(0);
  if (leaveEarly) return 1;
  SetDrawBlend(1, 40);
  return 0;
}

using ScopedDrawStateTest = RenderTest;

}  // namespace

TEST_F(ScopedDrawStateTest, PutsBackTheWholeDrawStateOnEveryWayOut) {
  const int outer = CreateRenderTarget(4, 4), inner = CreateRenderTarget(4, 4);
  SetDrawTarget(outer);
  // These values differ from those DrawChangingState sets, so a setting left unrestored breaks the
  // comparison.
  SetDrawBlend(4, 77);
  SetDrawBrightness(1, 2, 3);
  SetSamplingMode(1);
  EnableMaskLayer(1);
  const DrawStateSeen before = SeeDrawState();
  for (bool leaveEarly : {false, true}) {
    DrawChangingState(inner, leaveEarly);
    EXPECT_TRUE(SeeDrawState() == before) << "leaveEarly " << leaveEarly;
  }
  {
    ScopedDrawState first;
    SetDrawBlend(3, 5);
    {
      ScopedDrawState second;
      SetDrawBlend(1, 6);
    }
    int mode = 0, param = 0;
    GetDrawBlend(&mode, &param);
    // The inner saver returns to 3 and 5, its own starting point, not the outer 4 and 77.
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(param, 5);
  }
  EXPECT_TRUE(SeeDrawState() == before);
}

TEST_F(ScopedDrawStateTest, PutBackDrawsAsBeforeTheScope) {
  SetDrawBlend(1, 128);
  DrawChangingState(KIT_BACK_SCREEN, false);
  Fill(Argb(255, 0, 0, 0));
  DrawRectangle(0, 0, 1, 1, Argb(255, 255, 255, 255), 1);
  // White at weight 128 gives 255 * 128 / 255 = 128; a leftover weight of 40 would not.
  EXPECT_EQ(Ch(Px(0, 0), 16), 128);  // half opacity over black, as set before the scope
}

TEST_F(ScopedDrawStateTest, TargetDeletedInTheScopeLeavesTheTargetWhereItIs) {
  const int doomed = CreateRenderTarget(4, 4), other = CreateRenderTarget(4, 4);
  SetDrawTarget(doomed);
  {
    ScopedDrawState kept;
    SetDrawTarget(other);
    DeleteImage(doomed);
  }
  EXPECT_EQ(GetDrawTarget(), other);
}
