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
    if (kind != SOUND_KIND_SE && row > -2) *Screen().Of(kind).current = row;
    return;
  }
  if (row == kRowCountsAsStop) row = -1;
  if (!listsPrepared) PrepareSoundLists();
  if (kind == SOUND_KIND_BGM) PlayBgm(row, fade, positionMs);
  if (kind == SOUND_KIND_BGS) PlayBgs(row, fade, positionMs);
  if (kind == SOUND_KIND_SE) PlaySe(row, fade, channel);
}

// ---- both looping kinds --------------------------------------------------------------

// A fade-out still running is cut.
void Game_Sound::DropPreviousSound(int kind) {
  const int previous = ChannelOf(kind).prevHandle;
  SetSoundVolume255(previous, 0);
  // Stopped as well: a handle no row holds any more is not deleted by the
  // release and would loop on unheard.
  StopSound(previous);
  ReleaseHandle(kind, previous);
}

void Game_Sound::StopChannel(int kind, int fade) {
  const SoundScreenChannel s = Screen().Of(kind);
  MusicChannel& ch = ChannelOf(kind);
  ch.prevLevel = ch.level;
  if (kind == SOUND_KIND_BGM) musicIsMidi = false;
  ch.level = 0;
  if (fade == 0) {
    const int row = *s.current;
    const int handle = HandleOf(kind, row);
    ForgetHandle(kind, row);
    if (handle != 0 && row < FirstSpareRow(kind)) DeleteSound(handle);
  }
  *s.current = -1;
  ch.handle = 0;
  ch.fadeCounter = ch.fadeLength = FadeLength(fade);
  ch.startLevel = 0;
  s.file->clear();
}

// A row whose file does not load: the sound that was playing goes on, and
// the row's volume and loop value are kept as if it played.
void Game_Sound::KeepCurrentSound(int kind, int row, int fade) {
  const SoundScreenChannel s = Screen().Of(kind);
  MusicChannel& ch = ChannelOf(kind);
  ch.fadeCounter = ch.fadeLength = FadeLength(fade);
  ch.level = RowNumber(kind, row, kFieldVolume);
  s.volume[0] = ch.level;
  s.volume[1] = ch.tempo;
  s.volume[2] = RowNumber(kind, row, kFieldLoop);
}

// ---- music ------------------------------------------------------------------------------

void Game_Sound::PlayBgm(int row, int fade, int positionMs) {
  const SoundScreenChannel s = Screen().music;
  if (row == *s.current) {
    if (row < 0) return;
    if (positionMs != 0) {
      if (musicIsMidi) {
        MidiLibrary::Stop();
        MidiLibrary::Play(midiListId, positionMs, 0);
      } else {
        StopSound(music.handle);
        SetSoundPosition(music.handle, positionMs);
        StartSoundPlayback(music.handle, KIT_PLAY_LOOP, 0);
      }
    }
    GameSystem.sound.musicVolumeInForce = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
    return;
  }
  // Music cuts the previous fade-out unless the row brings that very sound back.
  if (music.prevHandle != 0 && music.prevHandle != (row >= 0 ? HandleOf(SOUND_KIND_BGM, row) : 0))
    DropPreviousSound(SOUND_KIND_BGM);
  if (prevMusicIsMidi && !musicIsMidi) MidiLibrary::Stop();
  prevMusicIsMidi = musicIsMidi;
  music.prevHandle = music.handle;
  if (row == -1) {
    StopChannel(SOUND_KIND_BGM, fade);
    return;
  }
  *s.current = row;
  // Rows past the MIDI flags have no sound to play.
  if (row < 0 || row >= static_cast<int>(midiFlags.size())) return;
  if (midiFlags[row] == 1) {
    StartMidiBgm(row, fade, positionMs);
    return;
  }
  if (midiFlags[row] == -1) return;
  StartAudioBgm(row, fade, positionMs);
}

void Game_Sound::StartMidiBgm(int row, int fade, int positionMs) {
  if (MidiAvailable != 1) return;
  const SoundScreenChannel s = Screen().music;
  musicIsMidi = true;
  music.handle = 0;
  music.prevLevel = music.level;
  MidiLibrary::SetMasterVolume(kMidiStartVolume);
  music.tempo = RowPercent(SOUND_KIND_BGM, row, kFieldTempo);
  SetMidiTempo(music.tempo);
  GameSystem.sound.musicVolumeInForce = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  music.level = LevelInForce(SOUND_KIND_BGM, GameSystem.sound.musicVolumeInForce, *s.volumeCorrection);
  music.startLevel = 0;
  music.fadeCounter = music.fadeLength = FadeLength(fade);
  const int keyShift = std::clamp(RowNumber(SOUND_KIND_BGM, row, kFieldLoop), -kMidiKeyShiftLimit, kMidiKeyShiftLimit);
  midiListId = row + 1;
  MidiLibrary::Play(midiListId, positionMs, keyShift);
  if (music.level != 0) {
    GameSystem.sound.midiPaused = false;
  } else {
    MidiLibrary::Pause();
    GameSystem.sound.midiPaused = true;
  }
  *s.file = RowFile(SOUND_KIND_BGM, row);
  s.volume[0] = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  s.volume[1] = music.tempo;
  s.volume[2] = 0;
  currentMidiId = row + 1;
}

void Game_Sound::StartAudioBgm(int row, int fade, int positionMs) {
  const SoundScreenChannel s = Screen().music;
  musicIsMidi = false;
  if (!LoadSystemSound(SOUND_KIND_BGM, row)) {
    KeepCurrentSound(SOUND_KIND_BGM, row, fade);
    return;
  }
  const int handle = HandleOf(SOUND_KIND_BGM, row);
  if (handle == 0) {
    // A spare row that holds no file. Unlike background sound, no fade starts.
    *s.current = -1;
    music.prevLevel = music.level;
    music.level = 0;
    music.handle = 0;
    music.startLevel = 0;
    GameSystem.sound.musicVolumeInForce = 0;
    s.file->clear();
    return;
  }
  music.handle = handle;
  music.prevLevel = music.level;
  GameSystem.sound.musicVolumeInForce = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  music.level = LevelInForce(SOUND_KIND_BGM, GameSystem.sound.musicVolumeInForce, *s.volumeCorrection);
  music.startLevel = 0;
  music.fadeCounter = music.fadeLength = FadeLength(fade);

  // Without a loop value, music takes its file's loop start and end
  // (background sound only the start).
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
  // A tempo below 0 plays music at its own rate (background sound: at the slowest).
  const int tempo = RowNumber(SOUND_KIND_BGM, row, kFieldTempo);
  if (tempo > 0) {
    SetHandleTempo(handle, baseFrequency[handle], tempo);
    music.tempo = tempo;
  } else {
    SetSoundFrequency(handle, -1);
    music.tempo = 100;
  }
  // The same sound played again goes on where it is, at its volume.
  if (music.prevHandle != music.handle) SetSoundVolume255(handle, 0);
  if (positionMs >= 1) {
    SetSoundPosition(handle, positionMs);
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 0);
  } else if (music.prevHandle != music.handle) {
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 1);
  }
  *s.file = RowFile(SOUND_KIND_BGM, row);
  s.volume[0] = RowPercent(SOUND_KIND_BGM, row, kFieldVolume);
  s.volume[1] = music.tempo;
  s.volume[2] = loopMs;
}

// ---- background sound ------------------------------------------------------------------

void Game_Sound::PlayBgs(int row, int fade, int positionMs) {
  const SoundScreenChannel s = Screen().backgroundSound;
  // The same row again changes nothing, not even the position (music starts again there).
  if (row == *s.current) return;
  // Background sound cuts the previous fade-out for a stop or for a row
  // already holding another sound. It cuts it as well whenever the sound
  // fading out is about to be forgotten (a row not loaded yet, a file that
  // does not load, a number below -1): nothing would hold it any more, and it
  // would loop on for ever, even past a stop.
  const int prev = backgroundSound.prevHandle;
  const int rowHandle = row >= 0 ? HandleOf(SOUND_KIND_BGS, row) : 0;
  const bool forgotten = prev != backgroundSound.handle && prev != rowHandle;
  if (prev != 0 && (row == -1 || (rowHandle != 0 && rowHandle != prev) || forgotten))
    DropPreviousSound(SOUND_KIND_BGS);
  backgroundSound.prevHandle = backgroundSound.handle;
  if (row == -1) {
    StopChannel(SOUND_KIND_BGS, fade);
    return;
  }
  if (row >= 0 && !LoadSystemSound(SOUND_KIND_BGS, row)) {
    KeepCurrentSound(SOUND_KIND_BGS, row, fade);
    return;
  }
  const int handle = row >= 0 ? HandleOf(SOUND_KIND_BGS, row) : 0;
  if (handle == 0) {
    // A row that holds no sound: unlike music, a fade starts, taking the previous sound out.
    *s.current = -1;
    backgroundSound.prevLevel = backgroundSound.level;
    backgroundSound.level = 0;
    backgroundSound.handle = 0;
    backgroundSound.fadeCounter = backgroundSound.fadeLength = FadeLength(fade);
    backgroundSound.startLevel = 0;
    GameSystem.sound.backgroundSoundVolumeInForce = s.volume[0];
    s.file->clear();
    return;
  }
  *s.current = row;
  backgroundSound.handle = handle;
  backgroundSound.prevLevel = backgroundSound.level;
  GameSystem.sound.backgroundSoundVolumeInForce = RowPercent(SOUND_KIND_BGS, row, kFieldVolume);
  backgroundSound.level =
      LevelInForce(SOUND_KIND_BGS, GameSystem.sound.backgroundSoundVolumeInForce, *s.volumeCorrection);
  backgroundSound.startLevel = 0;
  backgroundSound.fadeCounter = backgroundSound.fadeLength = FadeLength(fade);

  // Background sound takes its file's loop start only, not its loop end.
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
    backgroundSound.tempo = tempo;
  } else {
    SetSoundFrequency(handle, -1);
    backgroundSound.tempo = 100;
  }
  // Always started from the top (or the position) and from silence, even the
  // sound that was fading out. Silenced before it starts: a sound starts at
  // the volume it has, and a volume set after would be ramped down from
  // there, heard as a blip before the fade-in.
  SetSoundVolume255(handle, 0);  // the update fades it in
  if (positionMs >= 1) {
    SetSoundPosition(handle, positionMs);
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 0);
  } else {
    StartSoundPlayback(handle, KIT_PLAY_LOOP, 1);
  }
  *s.file = RowFile(SOUND_KIND_BGS, row);
  // Unlike music, the volume kept is the row's own field (0 stays 0).
  s.volume[0] = RowNumber(SOUND_KIND_BGS, row, kFieldVolume);
  s.volume[1] = backgroundSound.tempo;
  s.volume[2] = loopMs;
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
