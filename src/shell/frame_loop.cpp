// The frame loop: paces frames to 60 per second against the millisecond and
// microsecond clocks, skips drawing when it falls behind, and draws every
// frame, every second or every fourth by the frame-rate mode.
#include <algorithm>

#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shell/game_scene.h"
#include "shell/frame_loop_for_tests.h"
#include "shell/test_interface.h"
#include "shellstate/game_system.h"
#include "shell/system_keys.h"
#include "shellstate/game_replay.h"
#include "shell/startup.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"

int FrameRateMode = 0;

namespace {

// Above this many microseconds since the previous frame start the steady path
// lets the next frame begin: 16.65 ms, 60.06 frames per second.
constexpr int64_t kSteadyFrameUs = 16650;
// At or above this measured rate the loop takes the steady path.
constexpr int kSteadyFps = 54;

struct FrameCounter {
  bool started = false;
  int halfSecondMark = 0;
  int ring[2] = {0, 0};
  int index = 0;
  int frames = 0;
  bool operator==(const FrameCounter&) const = default;
};
FrameCounter g_counter;

}  // namespace

Game_Scene::Game_Scene() {
  mapView.Construct();
  frameAccumulator = GameScreen.GetSpeedFactor();
  ActiveMessageWindow = &messageWindow;
  ActiveChoiceWindow = &choiceWindow;
}

Game_Scene::~Game_Scene() {
  if (ActiveMessageWindow == &messageWindow) ActiveMessageWindow = nullptr;
  if (ActiveChoiceWindow == &choiceWindow) ActiveChoiceWindow = nullptr;
}

void Game_Scene::Start() {
  messageWindow.LoadGraphics();
  choiceWindow.LoadGraphics();
  // The screen mask's layer, made anew for each play; pictures switch it on
  // when they draw through it.
  CreateMaskLayer();
  EnableMaskLayer(0);
}

void Game_Scene::RunScene() {
  const int state = GameSystem.gameState;
  if (state == 0 || state == 1) (this->*sceneTable_[state])();
}

void Game_Scene::RunFrameLoop() {
  frameAccumulator = 0.0f;
  lastFrameStartMs = GetTickMs();
  mapView.Reset();

  const double x = FramesPerTick * 16.6;
  const int interval = static_cast<int>(x + 0.5);
  frameBudget = static_cast<int>(x * 3.0 + 0.5);
  frameInterval = normalFrameInterval = interval;
  frameDurations[0] = frameDurations[1] = frameDurations[2] = interval;
  int& d0 = frameDurations[0];
  int& d1 = frameDurations[1];
  int& d2 = frameDurations[2];

  int lateCount = 0;
  int lag = 0;
  PumpWindowMessages();
  GameInput.CheckPovCentred();
  // A record to play starts from the title, as the load command's replay mode does.
  if (StartRequestedReplay()) return;

  for (;;) {
    if (PumpWindowMessages() != 0) return;
    drawFlag = 0;
    frameAccumulator += GameScreen.GetSpeedFactor();
    int& extraWait = GameSystem.frame.extraWait;

    if (GameScreen.programFps >= kSteadyFps) {
      // Steady: wait whole milliseconds, then spin on the microsecond clock.
      const int now = GetTickMs();
      d2 = d1;
      d1 = d0;
      d0 = now - lastFrameStartMs;
      lag = 0;
      WaitMs(std::max(0, extraWait - d0 + 16));
      while (GetTickMicroseconds() - lastFrameStartUs <= kSteadyFrameUs) {
        if (PumpWindowMessages() != 0) break;  // the next turn returns
      }
      extraWait = 0;
      if (frameAccumulator >= 1.0f) drawFlag = 1;
    } else {
      // Slow: skip drawing late frames, catch up, and keep the three-frame budget.
      const int now = GetTickMs();
      const int late = std::max(0, now - frameInterval - lastFrameStartMs);
      lag += late;
      if (!drawnFlag) lag = now - frameInterval - lastFrameStartMs;
      d2 = d1;
      d1 = d0;
      d0 = now - lastFrameStartMs;
      if (lag > 0) {
        ++lateCount;
        drawFlag = 0;
        if (lateCount >= 2) {
          drawFlag = frameAccumulator >= 1.0f ? 1 : 0;
          lag = 0;
          lateCount = 0;
        }
        if (extraWait >= 1) {
          if (extraWait >= lag) {
            extraWait -= lag;
            lag = 0;
          } else {
            lag -= extraWait;
            extraWait = 0;
          }
        }
      } else {
        if (drawnFlag) {
          const int w = std::max(0, frameBudget - d1 - d2 - d0);
          WaitMs(w);
          d0 += w;
          // The extra wait is a debt of milliseconds still to wait; it never
          // turns into a credit that would shorten later frames.
          extraWait = std::max(0, extraWait - w);
        }
        lateCount = 0;
        if (frameAccumulator >= 1.0f) drawFlag = 1;
      }
      if (extraWait >= 1) {
        WaitMs(extraWait);
        extraWait = 0;
      }
    }

    lastFrameStartMs = GetTickMs();
    lastFrameStartUs = GetTickMicroseconds();
    if (drawnFlag) PresentFrame();
    GameInput.Sample();
    if (GameReplay.playing && GameReplay.stopRequested) {
      GameReplay.playing = 0;
      GameReplay.stopRequested = 0;
      GameSystem.gameState = RequestedReplayEndsRun() ? -1 : 0;
      messageWindow.Close();
      choiceWindow.Close();
      return;
    }

    int64_t* ring = GameSystem.frame.startRing;
    std::copy_backward(ring, ring + 4, ring + 5);
    ring[0] = GetTickMicroseconds();

    if (frameRoutineOverride)
      frameRoutineOverride(*this);
    else
      UpdateAndDrawFrame();
    WriteRequestedFrameDump(KitFramesSampled());

    if (GameSystem.gameState == -1) return;
    HandleSystemKeys();
    CountFrame(1);

    if (GameSystem.gameState != 1) {
      messageWindow.Close();
      choiceWindow.Close();
      MidiLibrary::Stop();
      GameSound.StopSe(0);
      GameSound.UnloadSounds(true);
      return;
    }
    // A playing replay runs faster while the player holds decide (and sub),
    // and a held cancel stops it.
    frameInterval = normalFrameInterval;
    if (GameReplay.playing) {
      if (GameInput.decideHeld) frameInterval = GameInput.subHeld ? 1 : 5;
      if (GameInput.cancelHeld) GameReplay.stopRequested = 1;
    }
  }
}

int CountFrame(int count) {
  const int now = GetTickMs();
  FrameCounter& c = g_counter;
  if (!c.started) {
    c.started = true;
    c.halfSecondMark = now;
    GameSystem.frame.secondMark = now;
  }
  // A title point replaces the system record; its fresh second mark would
  // otherwise add the whole uptime to the play time.
  if (GameSystem.frame.secondMark == 0) GameSystem.frame.secondMark = now;
  if (count) {
    ++c.frames;
    if (now - c.halfSecondMark >= 500) {
      c.ring[c.index] = c.frames;
      c.index = (c.index + 1) % 2;
      c.frames = 0;
      c.halfSecondMark = now;
    }
  }
  if (now - GameSystem.frame.secondMark >= 1000) {
    const int s = (now - GameSystem.frame.secondMark) / 1000;
    GameScreen.playTimeSeconds += s;
    GameSystem.frame.secondMark += s * 1000;
  }
  GameScreen.playTimeTick = now - GameSystem.frame.secondMark;
  const int fps = c.ring[0] + c.ring[1];
  GameScreen.programFps = fps;
  return fps;
}

void SetFrameRateMode(int mode) {
  static constexpr float kFactors[3] = {1.0f, 0.5f, 0.25f};
  mode = std::clamp(mode, 0, 2);
  GameScreen.speedFactor = kFactors[mode];
  FrameRateMode = mode;
  GameIniSettings.FrameSkip = mode;
}

void ResetFrameCounter() { g_counter = FrameCounter{}; }

bool FrameCounterIsFresh() { return g_counter == FrameCounter{}; }
