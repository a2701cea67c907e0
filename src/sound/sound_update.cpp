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
  for (int kind : {SOUND_KIND_BGM, SOUND_KIND_BGS})
    if (ChannelOf(kind).fadeCounter != -1) UpdateFade(kind);
  UpdateSeQueue();
}

void Game_Sound::FadeOutPreviousMidi(int c, int length) {
  const double rest = length == 0 ? 127.0 : (length - static_cast<double>(c)) * 127.0 / length;
  MidiLibrary::SetMasterVolume(MidiCurveValue((music.prevLevel - 110.0) * 1.27 - rest));
  if (c == 0) MidiLibrary::Stop();
}

// One step of a running fade: the previous sound out, the current one in.
void Game_Sound::UpdateFade(int kind) {
  MusicChannel& ch = ChannelOf(kind);
  const int c = ch.fadeCounter, length = ch.fadeLength;
  const FadeLevels f = LevelsAt(c, length, ch.prevLevel, ch.level, ch.startLevel);
  if (kind == SOUND_KIND_BGM && *Screen().music.current == -1) {
    // Stopped music: only the previous music fades, and is stopped at the end.
    // Stopped background sound takes the path below, with no current handle.
    if (prevMusicIsMidi) {
      FadeOutPreviousMidi(c, length);
    } else if (ch.prevHandle != 0) {
      SetHandleVolume(ch.prevHandle, f.out);
      if (c == 0) StopSound(ch.prevHandle);
    }
  } else {
    if (ch.prevHandle == ch.handle)
      ch.prevHandle = 0;
    else if (ch.prevHandle != 0)
      SetHandleVolume(ch.prevHandle, f.out);
    if (kind == SOUND_KIND_BGM)
      UpdateMusicFadeIn(c, f.in);
    else if (ch.handle != 0)
      SetHandleVolume(ch.handle, std::trunc(f.in));
  }
  if (ch.prevHandle != 0 && c == 0) {
    ReleaseHandle(kind, ch.prevHandle);
    ch.prevHandle = 0;
  }
  ch.fadeCounter = NextCounter(c, FramesPerTick);
}

// Music fading in may be MIDI, or follow MIDI music still fading out.
void Game_Sound::UpdateMusicFadeIn(int c, double in) {
  if (prevMusicIsMidi && !musicIsMidi) FadeOutPreviousMidi(c, music.fadeLength);
  if (!musicIsMidi) {
    if (music.handle != 0) SetHandleVolume(music.handle, std::trunc(in));
  } else if ((music.level == 0 || *Screen().music.volumeCorrection == 0) && c == 0) {
    if (!GameSystem.sound.midiPaused) {
      MidiLibrary::Pause();
      GameSystem.sound.midiPaused = true;
    }
  } else {
    if (GameSystem.sound.midiPaused && music.level != 0) {
      MidiLibrary::Restart();
      GameSystem.sound.midiPaused = false;
    }
    MidiLibrary::SetMasterVolume(MidiCurveValue((in - 110.0) * 1.27));
  }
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
