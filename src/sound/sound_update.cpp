// The per-frame work: fades of music and background sound, and the effect queue.
#include <cmath>
#include <cstdint>

#include "gamedata/startup_values.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"
#include "sound/sound_levels.h"

using namespace sound_detail;

namespace {

// Where a fade stands: the level the previous sound has left and the level
// the current one has reached. A fade length of 0 (a fade of -1 frames) counts
// as a finished fade.
struct FadeLevels {
  double out;
  double in;
};

FadeLevels LevelsAt(int c, int length, int prevLevel, int level, int startLevel) {
  if (length == 0) return {0.0, static_cast<double>(level)};
  const double l = length;
  const double out = std::trunc(c / l * prevLevel);
  const double in = (length - static_cast<double>(c)) / l * level +
                    static_cast<double>(static_cast<int64_t>(c) * startLevel / length);
  return {out, in};
}

// The counter's next value: k frames on, through 0 to -1.
int NextCounter(int c, int k) {
  if (c < 1) return -1;
  const int64_t next = static_cast<int64_t>(c) - k;
  return next < 1 ? 0 : static_cast<int>(next);
}

int MidiCurveValue(double m) { return ConvertMidiVolume(SaturateInt32(static_cast<int64_t>(std::trunc(m)))); }

}  // namespace

void Game_Sound::Update() {
  volumeFactor = CurrentVolumeFactor();
  if (bgmFadeCounter != -1) UpdateBgmFade();
  if (bgsFadeCounter != -1) UpdateBgsFade();
  UpdateSeQueue();
}

void Game_Sound::FadeOutPreviousMidi(int c, int length) {
  const double rest = length == 0 ? 127.0 : (length - static_cast<double>(c)) * 127.0 / length;
  MidiLibrary::SetMasterVolume(MidiCurveValue((prevBgmLevel - 110.0) * 1.27 - rest));
  if (c == 0) MidiLibrary::Stop();
}

void Game_Sound::UpdateBgmFade() {
  const SoundScreenFields s = Screen();
  const int c = bgmFadeCounter, length = bgmFadeLength;
  const FadeLevels f = LevelsAt(c, length, prevBgmLevel, bgmLevel, bgmStartLevel);
  if (*s.currentBgm == -1) {
    if (prevBgmIsMidi) {
      FadeOutPreviousMidi(c, length);
    } else if (prevBgmHandle != 0) {
      SetHandleVolume(prevBgmHandle, f.out);
      if (c == 0) StopSound(prevBgmHandle);
    }
  } else {
    if (prevBgmHandle == bgmHandle)
      prevBgmHandle = 0;
    else if (prevBgmHandle != 0)
      SetHandleVolume(prevBgmHandle, f.out);
    if (prevBgmIsMidi && !bgmIsMidi) FadeOutPreviousMidi(c, length);
    if (!bgmIsMidi) {
      if (bgmHandle != 0) SetHandleVolume(bgmHandle, std::trunc(f.in));
    } else if ((bgmLevel == 0 || *s.bgmVolumeCorrection == 0) && c == 0) {
      if (!GameSystem.sound.midiPaused) {
        MidiLibrary::Pause();
        GameSystem.sound.midiPaused = 1;
      }
    } else {
      if (GameSystem.sound.midiPaused && bgmLevel != 0) {
        MidiLibrary::Restart();
        GameSystem.sound.midiPaused = 0;
      }
      MidiLibrary::SetMasterVolume(MidiCurveValue((f.in - 110.0) * 1.27));
    }
  }
  if (prevBgmHandle != 0 && c == 0) {
    ReleaseHandle(SOUND_KIND_BGM, prevBgmHandle);
    prevBgmHandle = 0;
  }
  bgmFadeCounter = NextCounter(c, FramesPerTick);
}

void Game_Sound::UpdateBgsFade() {
  const int c = bgsFadeCounter;
  const FadeLevels f = LevelsAt(c, bgsFadeLength, prevBgsLevel, bgsLevel, bgsStartLevel);
  if (prevBgsHandle == bgsHandle)
    prevBgsHandle = 0;
  else if (prevBgsHandle != 0)
    SetHandleVolume(prevBgsHandle, f.out);
  if (bgsHandle != 0) SetHandleVolume(bgsHandle, std::trunc(f.in));
  if (prevBgsHandle != 0 && c == 0) {
    ReleaseHandle(SOUND_KIND_BGS, prevBgsHandle);
    prevBgsHandle = 0;
  }
  bgsFadeCounter = c <= 0 ? -1 : NextCounter(c, FramesPerTick);
}

void Game_Sound::UpdateSeQueue() {
  // First pass: due effects start; a due stop ends the pass, as it changes the queue.
  for (size_t i = 0; i < seQueueHandles.size(); ++i) {
    const int handle = seQueueHandles[i];
    if (CheckSoundPlaying(handle) != 1) StopSound(handle);
    if (seQueueDelays[i] != 0) continue;
    if (handle == -1) {
      StopSe(seQueueIds[i]);
      break;
    }
    StartSoundPlayback(handle, KIT_PLAY_ONCE, 1);
  }
  // Second pass: finished effects leave; the others count their delay down.
  for (size_t i = 0; i < seQueueHandles.size();) {
    const int handle = seQueueHandles[i];
    if (seQueueDelays[i] < 0 && CheckSoundPlaying(handle) != 1) {
      ReleaseHandle(SOUND_KIND_SE, handle);
      // A duplicate no row holds is freed here, not left to the next title point.
      if (seQueueIds[i] != 0) DeleteSound(handle);
      RemoveSeEntry(i);
      continue;
    }
    int& delay = seQueueDelays[i];
    if (delay <= 0)
      delay = -1;
    else
      delay = NextCounter(delay, FramesPerTick);
    ++i;
  }
}
