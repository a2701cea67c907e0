// Screen effects: while they are on, the frame is drawn into a work screen;
// after the map layer stage 1 filters it, at the end stage 2 filters it and
// it is copied to the back screen. Each stage has a hue/saturation/brightness
// filter and a blur, each changing over its own number of frames.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "gamedata/startup_values.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "presentation/game_screen.h"

namespace {

// While a blur change runs its strength (x 100) stays at or below this.
constexpr int64_t kBlurCapWhileChanging = 1600;
// Above this strength (x 100) the blur takes the wider kernel.
constexpr int64_t kWideBlurFrom = 800;

int32_t SaturateWideToInt32(__int128 v) {
  return static_cast<int32_t>(std::clamp<__int128>(v, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// The value in force while a change runs: target + (start - target) x counter / total.
__int128 InForce(int32_t target, int32_t start, int32_t counter, int32_t total, int64_t unit = 1) {
  const __int128 span = static_cast<__int128>(start) - target;
  return static_cast<__int128>(target) * unit + span * counter * unit / std::max(total, 1);
}

// Relative hues turn by whole turns into -180 (excluded) .. 180; absolute
// hues into 0 .. 360 (excluded).
int32_t WrapHue(int32_t hue, int32_t mode) {
  auto floorMod = [](int64_t a, int64_t m) { return ((a % m) + m) % m; };
  if (mode == 1) return static_cast<int32_t>(floorMod(hue, 360));
  return static_cast<int32_t>(180 - floorMod(180 - int64_t{hue}, 360));
}

// One stage's fields, by reference.
struct Stage {
  int32_t& colorMode;
  int32_t* colorTarget;
  int32_t* colorStart;
  int32_t& blurTarget;
  int32_t& blurStart;
  int32_t& colorCounter;
  int32_t& colorTotal;
  int32_t& blurCounter;
  int32_t& blurTotal;
};

Stage StageOf(Game_ScreenFields& s, int stage) {
  if (stage == 1)
    return {s.stage1ColorMode,    s.stage1ColorTarget, s.stage1ColorStart,  s.stage1BlurTarget, s.stage1BlurStart,
            s.stage1ColorCounter, s.stage1ColorTotal,  s.stage1BlurCounter, s.stage1BlurTotal};
  return {s.stage2ColorMode,    s.stage2ColorTarget, s.stage2ColorStart,  s.stage2BlurTarget, s.stage2BlurStart,
          s.stage2ColorCounter, s.stage2ColorTotal,  s.stage2BlurCounter, s.stage2BlurTotal};
}

void StartColorChange(Stage st, int mode, int a, int b, int c, int frames) {
  const int32_t target[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    st.colorStart[i] = SaturateWideToInt32(InForce(st.colorTarget[i], st.colorStart[i], st.colorCounter, st.colorTotal));
    st.colorTarget[i] = target[i];
  }
  st.colorCounter = st.colorTotal = frames;
  st.colorMode = mode;
}

void StartBlurChange(Stage st, int a, int frames) {
  st.blurStart = SaturateWideToInt32(InForce(st.blurTarget, st.blurStart, st.blurCounter, st.blurTotal));
  st.blurTarget = a;
  st.blurCounter = st.blurTotal = frames;
}

bool ColorFilter(const Stage& st, ScreenFilterCall& call) {
  int32_t v[3];
  if (st.colorCounter != st.colorTotal) {
    for (int i = 0; i < 3; ++i)
      v[i] = SaturateWideToInt32(InForce(st.colorTarget[i], st.colorStart[i], st.colorCounter, st.colorTotal));
  } else {
    // No change running, or one started this frame: the target alone, except
    // that a relative filter waiting to start, or one of all zeros, does nothing.
    const bool allZero = st.colorTarget[0] == 0 && st.colorTarget[1] == 0 && st.colorTarget[2] == 0;
    if (st.colorMode != 1 && (st.colorCounter > 0 || allZero)) return false;
    std::copy(st.colorTarget, st.colorTarget + 3, v);
  }
  call = {SCREEN_FILTER_HSB, st.colorMode, WrapHue(v[0], st.colorMode), v[1], v[2]};
  return true;
}

bool BlurFilter(const Stage& st, ScreenFilterCall& call) {
  int32_t strength;
  if (st.blurCounter != st.blurTotal) {
    strength = SaturateWideToInt32(std::min<__int128>(InForce(st.blurTarget, st.blurStart, st.blurCounter, st.blurTotal, 100),
                                                kBlurCapWhileChanging));
  } else {
    if (st.blurCounter > 0 || st.blurTarget == 0) return false;
    strength = SaturateWideToInt32(static_cast<__int128>(st.blurTarget) * 100);
  }
  call = {SCREEN_FILTER_BLUR, strength > kWideBlurFrom ? 16 : 8, strength, 0, 0};
  return true;
}

bool WorkScreenUsable(int32_t handle) {
  int w = 0, h = 0;
  return handle != -1 && GetImageSize(handle, &w, &h) == 0;
}

}  // namespace

void Game_Screen::SetEffect(int type, int a, int b, int c, int frames) {
  if (type == -1) {
    for (int stage : {1, 2}) {
      Stage st = StageOf(*this, stage);
      std::fill(st.colorTarget, st.colorTarget + 3, 0);
      std::fill(st.colorStart, st.colorStart + 3, 0);
      st.blurTarget = st.blurStart = 0;
      st.colorCounter = st.colorTotal = st.blurCounter = st.blurTotal = 0;
    }
    effectsOn = 0;
    return;
  }
  if (type < 0 || type > 8) return;
  // A negative duration would count the wrong way; it acts as an immediate change.
  frames = std::max(frames, 0);
  switch (type) {
    case 1: case 2: StartColorChange(StageOf(*this, 1), type - 1, a, b, c, frames); break;
    case 3: StartBlurChange(StageOf(*this, 1), a, frames); break;
    case 6: case 7: StartColorChange(StageOf(*this, 2), type - 6, a, b, c, frames); break;
    case 8: StartBlurChange(StageOf(*this, 2), a, frames); break;
    default: break;  // 0, 4, 5: effects on, no parameter changes
  }
  EnsureWorkScreen();
  effectsOn = 1;
}

void Game_Screen::EnsureWorkScreen() {
  if (WorkScreenUsable(workScreen)) return;
  workScreen = CreateRenderTarget(ScreenPixelWidth, ScreenPixelHeight, 0);
}

std::vector<ScreenFilterCall> Game_Screen::StageFilterCalls(int stage) const {
  std::vector<ScreenFilterCall> calls;
  const Stage st = StageOf(const_cast<Game_Screen&>(*this), stage);
  ScreenFilterCall call;
  if (ColorFilter(st, call)) calls.push_back(call);
  if (BlurFilter(st, call)) calls.push_back(call);
  return calls;
}

void Game_Screen::ApplyEffects(int stage) {
  // Without a work screen (its creation failed) the frame goes straight to
  // the back screen and no stage runs.
  const bool throughWorkScreen = effectsOn != 0 && WorkScreenUsable(workScreen);
  if (stage == 0) {
    SetDrawTarget(throughWorkScreen ? workScreen : KIT_BACK_SCREEN);
    return;
  }
  if (!throughWorkScreen || (stage != 1 && stage != 2)) return;
  for (const ScreenFilterCall& c : StageFilterCalls(stage)) ApplyImageFilter(workScreen, c.kind, c.p1, c.p2, c.p3, c.p4);
  if (stage == 1) return;
  // The finished frame goes to the back screen as it is, whatever draw state
  // the frame left behind; no saver, as what is drawn after it starts plain.
  SetDrawTarget(KIT_BACK_SCREEN);
  SetDrawBlend(0, 255);
  SetDrawBrightness(255, 255, 255);
  EnableMaskLayer(0);
  DrawImage(0, 0, workScreen, 0);
}
