// Starting and stopping music, background sound and effects.
#include <algorithm>
#include <cstddef>

#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "sound/midi_library.h"
#include "sound/sound_levels.h"

using namespace sound_detail;

namespace {
constexpr int kRowCountsAsStop = 0xFFFF;
constexpr int kMidiKeyShiftLimit = 24;
constexpr int kMidiStartVolume = -127;

int FirstSpareRow(int kind) { return GameSystem.sound.listSizes[kind]; }
}  // namespace

void Game_Sound::Play(int kind, int row, int fade, int positionMs, int channel) {
  if (kind < 0 || kind >= SOUND_KIND_COUNT) return;
  if (!SoundKindAllowed(kind)) {
    // Music switched off still knows what would play, for saves and scripts.
    const SoundScreenFields s = Screen();
    if (kind == SOUND_KIND_BGM && row > -2) *s.currentBgm = row;
    if (kind == SOUND_KIND_BGS && row > -2) *s.currentBgs = row;
    return;
  }
  if (row == kRowCountsAsStop) row = -1;
  if (!listsPrepared) PrepareSoundLists();
  if (kind == SOUND_KIND_BGM) PlayBgm(row, fade, positionMs);
  if (kind == SOUND_KIND_BGS) PlayBgs(row, fade, positionMs);
  if (kind == SOUND_KIND_SE) PlaySe(row, fade, channel);
}

// ---- music ------------------------------------------------------------------------------

void Game_Sound::PlayBgm(int row, int fade, int positionMs) {
  const SoundScreenFields s = Screen();
  if (row == *s.currentBgm) {
    if (row < 0) return;
    if (positionMs != 0) {
      if (bgmIsMidi) {
        MidiLibrary::Stop();
        MidiLibrary::Play(midiListId, positionMs, 0);
      } else {
        StopSound(bgmHandle);
        SetSoundPosition(bgmHandle, positionMs);
        StartSoundPlayback(bgmHandle, KIT_PLAY_LOOP, 0);
      }
    }
    GameSystem.sound.musicVolumeInForce = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
    return;
  }
  // A fade-out still running is cut.
  if (prevBgmHandle != 0 && prevBgmHandle != (row >= 0 ? HandleOf(SOUND_KIND_BGM, row) : 0)) {
    SetSoundVolume255(prevBgmHandle, 0);
    // Stopped as well: a handle no row holds any more is not deleted by the
    // release and would loop on unheard.
    StopSound(prevBgmHandle);
    ReleaseHandle(SOUND_KIND_BGM, prevBgmHandle);
  }
  if (prevBgmIsMidi && !bgmIsMidi) MidiLibrary::Stop();
  prevBgmIsMidi = bgmIsMidi;
  prevBgmHandle = bgmHandle;
  if (row == -1) {
    StopBgm(fade);
    return;
  }
  *s.currentBgm = row;
  // Rows past the MIDI flags have no sound to play.
  if (row < 0 || row >= static_cast<int>(midiFlags.size())) return;
  if (midiFlags[row] == 1) {
    StartMidiBgm(row, fade, positionMs);
    return;
  }
  if (midiFlags[row] == -1) return;
  StartAudioBgm(row, fade, positionMs);
}

void Game_Sound::StopBgm(int fade) {
  const SoundScreenFields s = Screen();
  prevBgmLevel = bgmLevel;
  bgmIsMidi = false;
  bgmLevel = 0;
  if (fade == 0) {
    const int row = *s.currentBgm;
    const int handle = HandleOf(SOUND_KIND_BGM, row);
    ForgetHandle(SOUND_KIND_BGM, row);
    if (handle != 0 && row < FirstSpareRow(SOUND_KIND_BGM)) DeleteSound(handle);
  }
  *s.currentBgm = -1;
  bgmHandle = 0;
  bgmFadeCounter = bgmFadeLength = FadeLength(fade);
  bgmStartLevel = 0;
  s.currentBgmFile->clear();
}

void Game_Sound::StartMidiBgm(int row, int fade, int positionMs) {
  if (MidiAvailable != 1) return;
  const SoundScreenFields s = Screen();
  bgmIsMidi = true;
  bgmHandle = 0;
  prevBgmLevel = bgmLevel;
  MidiLibrary::SetMasterVolume(kMidiStartVolume);
  bgmTempo = RowPercent(SOUND_KIND_BGM, row, kFieldTempo);
  SetMidiTempo(bgmTempo);
  GameSystem.sound.musicVolumeInForce = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  bgmLevel = ScalePercent(GameSystem.sound.musicVolumeInForce, *s.bgmVolumeCorrection);
  bgmStartLevel = 0;
  bgmFadeCounter = bgmFadeLength = FadeLength(fade);
  const int keyShift = std::clamp(RowNumber(SOUND_KIND_BGM, row, kFieldLoop), -kMidiKeyShiftLimit, kMidiKeyShiftLimit);
  midiListId = row + 1;
  MidiLibrary::Play(midiListId, positionMs, keyShift);
  if (bgmLevel != 0) {
    GameSystem.sound.midiPaused = 0;
  } else {
    MidiLibrary::Pause();
    GameSystem.sound.midiPaused = 1;
  }
  *s.currentBgmFile = RowFile(SOUND_KIND_BGM, row);
  s.bgmVolume[0] = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  s.bgmVolume[1] = bgmTempo;
  s.bgmVolume[2] = 0;
  currentMidiId = row + 1;
}

void Game_Sound::StartAudioBgm(int row, int fade, int positionMs) {
  const SoundScreenFields s = Screen();
  bgmIsMidi = false;
  if (!LoadSystemSound(SOUND_KIND_BGM, row)) {
    // The music that was playing goes on.
    bgmFadeCounter = bgmFadeLength = FadeLength(fade);
    bgmLevel = RowNumber(SOUND_KIND_BGM, row, kFieldVolume);
    s.bgmVolume[0] = bgmLevel;
    s.bgmVolume[1] = bgmTempo;
    s.bgmVolume[2] = RowNumber(SOUND_KIND_BGM, row, kFieldLoop);
    return;
  }
  const int handle = HandleOf(SOUND_KIND_BGM, row);
  if (handle == 0) {
    // A spare row that holds no file.
    *s.currentBgm = -1;
    prevBgmLevel = bgmLevel;
    bgmLevel = 0;
    bgmHandle = 0;
    bgmStartLevel = 0;
    GameSystem.sound.musicVolumeInForce = 0;
    s.currentBgmFile->clear();
    return;
  }
  bgmHandle = handle;
  prevBgmLevel = bgmLevel;
  GameSystem.sound.musicVolumeInForce = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  bgmLevel = ScalePercent(GameSystem.sound.musicVolumeInForce, *s.bgmVolumeCorrection);
  bgmStartLevel = 0;
  bgmFadeCounter = bgmFadeLength = FadeLength(fade);

  const int loopMs = RowNumber(SOUND_KIND_BGM, row, kFieldLoop);
  if (loopMs != 0) {
    SetSoundLoopStart(handle, loopMs);
  } else {
    const int start = loopStartSamples.count(handle) ? loopStartSamples[handle] : 0;
    const int end = loopEndSamples.count(handle) ? loopEndSamples[handle] : 0;
    if (start != 0)
      SetSoundLoopStartSamples(handle, start);
    else
      SetSoundLoopStart(handle, 0);
    if (end != 0) SetSoundLoopEndSamples(handle, end);
  }
  const int tempo = RowNumber(SOUND_KIND_BGM, row, kFieldTempo);
  if (tempo > 0) {
    SetHandleTempo(handle, baseFrequency[handle], tempo);
    bgmTempo = tempo;
  } else {
    SetSoundFrequency(handle, -1);
    bgmTempo = 100;
  }
  if (prevBgmHandle != bgmHandle) SetSoundVolume255(handle, 0);
  if (positionMs >= 1) {
    SetSoundPosition(handle, positionMs);
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 0);
  } else if (prevBgmHandle != bgmHandle) {
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 1);
  }
  *s.currentBgmFile = RowFile(SOUND_KIND_BGM, row);
  s.bgmVolume[0] = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  s.bgmVolume[1] = bgmTempo;
  s.bgmVolume[2] = loopMs;
}

// ---- background sound ------------------------------------------------------------------

void Game_Sound::PlayBgs(int row, int fade, int positionMs) {
  const SoundScreenFields s = Screen();
  if (row == *s.currentBgs) return;
  const int rowHandle = row >= 0 ? HandleOf(SOUND_KIND_BGS, row) : 0;
  if (prevBgsHandle != 0 && (row == -1 || (rowHandle != 0 && rowHandle != prevBgsHandle))) {
    SetSoundVolume255(prevBgsHandle, 0);
    StopSound(prevBgsHandle);
    ReleaseHandle(SOUND_KIND_BGS, prevBgsHandle);
  }
  prevBgsHandle = bgsHandle;
  if (row == -1) {
    prevBgsLevel = bgsLevel;
    bgsLevel = 0;
    if (fade == 0) {
      const int current = *s.currentBgs;
      const int handle = HandleOf(SOUND_KIND_BGS, current);
      ForgetHandle(SOUND_KIND_BGS, current);
      if (handle != 0 && current < FirstSpareRow(SOUND_KIND_BGS)) DeleteSound(handle);
    }
    *s.currentBgs = -1;
    bgsHandle = 0;
    bgsFadeCounter = bgsFadeLength = FadeLength(fade);
    bgsStartLevel = 0;
    s.currentBgsFile->clear();
    return;
  }
  if (row >= 0 && !LoadSystemSound(SOUND_KIND_BGS, row)) {
    // The sound that was playing goes on.
    bgsFadeCounter = bgsFadeLength = FadeLength(fade);
    bgsLevel = RowNumber(SOUND_KIND_BGS, row, kFieldVolume);
    s.bgsVolume[0] = bgsLevel;
    s.bgsVolume[1] = bgsTempo;
    s.bgsVolume[2] = RowNumber(SOUND_KIND_BGS, row, kFieldLoop);
    return;
  }
  const int handle = row >= 0 ? HandleOf(SOUND_KIND_BGS, row) : 0;
  if (handle == 0) {
    *s.currentBgs = -1;
    prevBgsLevel = bgsLevel;
    bgsLevel = 0;
    bgsHandle = 0;
    bgsFadeCounter = bgsFadeLength = FadeLength(fade);
    bgsStartLevel = 0;
    GameSystem.sound.backgroundSoundVolumeInForce = s.bgsVolume[0];
    s.currentBgsFile->clear();
    return;
  }
  *s.currentBgs = row;
  bgsHandle = handle;
  prevBgsLevel = bgsLevel;
  GameSystem.sound.backgroundSoundVolumeInForce = RowPercent(SOUND_KIND_BGS, row, kFieldVolume);
  bgsLevel = std::max(ScalePercent(GameSystem.sound.backgroundSoundVolumeInForce, *s.bgsVolumeCorrection), 1);
  bgsStartLevel = 0;
  bgsFadeCounter = bgsFadeLength = FadeLength(fade);

  const int loopMs = RowNumber(SOUND_KIND_BGS, row, kFieldLoop);
  const int start = loopStartSamples.count(handle) ? loopStartSamples[handle] : 0;
  if (loopMs != 0)
    SetSoundLoopStart(handle, loopMs);
  else if (start != 0)
    SetSoundLoopStartSamples(handle, start);
  else
    SetSoundLoopStart(handle, 0);
  const int tempo = RowNumber(SOUND_KIND_BGS, row, kFieldTempo);
  if (tempo != 0) {
    SetHandleTempo(handle, baseFrequency[handle], tempo);
    bgsTempo = tempo;
  } else {
    SetSoundFrequency(handle, -1);
    bgsTempo = 100;
  }
  if (positionMs >= 1) {
    SetSoundPosition(handle, positionMs);
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 0);
  } else {
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 1);
  }
  SetSoundVolume255(handle, 0);  // the update fades it in
  *s.currentBgsFile = RowFile(SOUND_KIND_BGS, row);
  s.bgsVolume[0] = RowNumber(SOUND_KIND_BGS, row, kFieldVolume);
  s.bgsVolume[1] = bgsTempo;
  s.bgsVolume[2] = loopMs;
}

// ---- effects --------------------------------------------------------------------------------

void Game_Sound::PlaySe(int row, int delay, int channel) {
  const SoundScreenFields s = Screen();
  if (*s.seVolumeCorrection <= 0) return;
  if (row >= 0) LoadSystemSound(SOUND_KIND_SE, row);
  if (row == -1) {
    if (delay == 0) {
      StopSe(channel);
    } else {
      seQueueHandles.push_back(-1);
      seQueueDelays.push_back(delay);
      seQueueIds.push_back(channel);
    }
    return;
  }
  const int own = HandleOf(SOUND_KIND_SE, row);
  int handle = own;
  if (channel != 0) {
    // A row that did not load has nothing to duplicate: nothing is queued (a
    // failed duplicate would otherwise act as a stop of the whole channel).
    if (own == 0) return;
    handle = DuplicateSound(own, 1);
    if (handle == -1) return;
  }
  seQueueHandles.push_back(handle);
  seQueueDelays.push_back(delay);
  seQueueIds.push_back(channel);

  const int field = RowNumber(SOUND_KIND_SE, row, kFieldVolume);
  const int volume = field != 0 ? std::max(ScalePercent(field, *s.seVolumeCorrection), 1) : *s.seVolumeCorrection;
  SetSoundVolume255(handle, KitVolume(volume, volumeFactor));
  const int tempo = RowNumber(SOUND_KIND_SE, row, kFieldTempo);
  if (tempo != 0)
    SetHandleTempo(handle, baseFrequency.count(own) ? baseFrequency[own] : 0, tempo);
  else
    SetSoundFrequency(handle, -1);
}

void Game_Sound::RemoveSeEntry(size_t i) {
  seQueueHandles.erase(seQueueHandles.begin() + static_cast<std::ptrdiff_t>(i));
  seQueueDelays.erase(seQueueDelays.begin() + static_cast<std::ptrdiff_t>(i));
  seQueueIds.erase(seQueueIds.begin() + static_cast<std::ptrdiff_t>(i));
}

void Game_Sound::StopSe(int channel) {
  for (size_t i = 0; i < seQueueHandles.size();) {
    if (channel != -1 && seQueueIds[i] != channel) {
      ++i;
      continue;
    }
    StopSound(seQueueHandles[i]);
    if (seQueueIds[i] != 0) DeleteSound(seQueueHandles[i]);
    RemoveSeEntry(i);
  }
  if (channel != 0 && channel != -1) return;
  const int rows = SystemDatabase.GetRecordCount(SOUND_KIND_SE + 1);
  for (const auto& [row, handle] : handleByNumber[SOUND_KIND_SE])
    if (row >= 0 && row < rows) StopSound(handle);
  for (int handle : displacedSeHandles)
    if (CheckSoundPlaying(handle) == 1) StopSound(handle);
  displacedSeHandles.clear();
}
