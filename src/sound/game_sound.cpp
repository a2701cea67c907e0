// The sound manager's life, its small queries and what system variables write.
#include "sound/game_sound.h"

#include <algorithm>

#include "gamedata/database.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "sound/midi_library.h"
#include "sound/sound_levels.h"

using namespace sound_detail;

Game_Sound GameSound;
SoundHooks InstalledSoundHooks;

namespace {
// A volume change by a script fades over this many updates.
constexpr int kScriptVolumeFade = 3;

// The row volume of the music or background sound in force (0 read as 100),
// or the volume a script set since: what a correction scales.
int& VolumeInForce(int kind) {
  return kind == SOUND_KIND_BGM ? GameSystem.sound.musicVolumeInForce : GameSystem.sound.backgroundSoundVolumeInForce;
}
}  // namespace

bool SoundKindAllowed(int kind) {
  const int mode = GameIniSettings.SEandBGM;
  if (kind == SOUND_KIND_SE) return mode == 1 || mode == 3;
  return mode == 2 || mode == 3;
}

void Game_Sound::Destroy() {
  DeleteAllSounds(0);
  *this = Game_Sound();
}

void Game_Sound::ResizeSoundLists() {
  midiFlags.assign(static_cast<size_t>(std::max(0, SystemDatabase.GetRecordCount(1) + 20)), 0);
  volumeFactor = 2.5;
}

void Game_Sound::Reset() {
  ResizeSoundLists();
  UnloadSounds(true);
  for (auto& rows : handleByNumber) rows.clear();
  baseFrequency.clear();
  loopStartSamples.clear();
  loopEndSamples.clear();
  music = MusicChannel();
  backgroundSound = MusicChannel();
  listsPrepared = false;
  // prevMusicIsMidi is left as it is: the next music played stops a MIDI
  // player still sounding.
  musicIsMidi = false;
  musicFileHandles.clear();
  seFileHandles.clear();
  ClearSeQueue();
  displacedSeHandles.clear();
}

int Game_Sound::HandleOf(int kind, int row) const {
  if (kind < 0 || kind >= SOUND_KIND_COUNT) return 0;
  const auto it = handleByNumber[kind].find(row);
  return it == handleByNumber[kind].end() ? 0 : it->second;
}

int Game_Sound::CountLoadedSounds() const {
  // Only the rows the sound types hold now: a row beyond them (the type was
  // shortened since) is no sound the game can name.
  int count = 0;
  for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
    const int rows = SystemDatabase.GetRecordCount(kind + 1);
    for (const auto& [row, handle] : handleByNumber[kind]) count += row >= 0 && row < rows && handle != 0;
  }
  return count;
}

void Game_Sound::ClearSeQueue() {
  seQueueHandles.clear();
  seQueueDelays.clear();
  seQueueIds.clear();
}

void PlaySystemSe(int row) {
  if (row < 0 || RowFile(SOUND_KIND_SE, row).empty()) return;
  GameSound.Play(SOUND_KIND_SE, row, 0, 0, -1);
}

int Game_Sound::BaseFrequencyOf(int handle) const {
  const auto it = baseFrequency.find(handle);
  return it == baseFrequency.end() ? 0 : it->second;
}

void Game_Sound::SetLevelInForce(int kind, int volume) {
  if (kind != SOUND_KIND_BGM && kind != SOUND_KIND_BGS) return;
  MusicChannel& ch = ChannelOf(kind);
  const int level = LevelInForce(kind, volume, *Screen().Of(kind).volumeCorrection);
  // The update sets a sound's volume only while a fade runs: with none running,
  // a one-step fade carries the new level to what plays (a fade that runs
  // simply ends at it).
  if (ch.fadeCounter < 0 && level != ch.level) {
    ch.fadeLength = 1;
    ch.fadeCounter = 0;
  }
  ch.level = level;
}

// ---- system variables -------------------------------------------------------------

void Game_Sound::SetVolume(int kind, int volume) {
  const SoundScreenChannel s = Screen().Of(kind);
  MusicChannel& ch = ChannelOf(kind);
  if (ch.fadeCounter < 0) ch.fadeCounter = ch.fadeLength = kScriptVolumeFade;
  ch.startLevel = ch.level;
  s.volume[0] = VolumeInForce(kind) = volume;
  ch.level = ScalePercent(volume, *s.volumeCorrection);
}

void Game_Sound::SetTempo(int kind, int tempo) {
  MusicChannel& ch = ChannelOf(kind);
  ch.tempo = tempo;
  if (kind == SOUND_KIND_BGM && musicIsMidi) {
    SetMidiTempo(tempo);
    return;
  }
  SetHandleTempo(ch.handle, BaseFrequencyOf(ch.handle), tempo);
}

void Game_Sound::ApplyVolumeCorrection(int kind, int correction) {
  MusicChannel& ch = ChannelOf(kind);
  if (ch.fadeCounter < 0) {
    ch.fadeLength = 1;
    ch.fadeCounter = 0;
  }
  // Only the target moves: a fade that runs goes on from where it began.
  ch.level = ScalePercent(correction, VolumeInForce(kind));
}

// ---- queries of the set-variable command ---------------------------------------------

namespace {
// The binding's records are little-endian 32-bit integers.
int32_t MidiRecordInt(const uint8_t* record, size_t offset) {
  return static_cast<int32_t>(record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
                              static_cast<uint32_t>(record[offset + 3]) << 24);
}
}  // namespace

int Game_Sound::ListedRow(int kind) const {
  const int row = *Screen().Of(kind).current;
  return row < GameSystem.sound.listSizes[kind] ? row : -1;
}

int Game_Sound::PositionMs(int kind) const {
  if (kind == SOUND_KIND_BGM && musicIsMidi) {
    uint8_t status[20] = {};
    MidiLibrary::GetPlayerStatus(status, sizeof status);
    return MidiRecordInt(status, 8);
  }
  const int handle = ChannelOf(kind).handle;
  return handle == 0 ? 0 : GetSoundPosition(handle);
}

int Game_Sound::LengthMs(int kind) const {
  if (kind == SOUND_KIND_BGM && musicIsMidi) {
    uint8_t information[36] = {};
    MidiLibrary::GetSmfInformation(information, sizeof information, midiListId);
    return MidiRecordInt(information, 4);
  }
  return GetSoundLength(ChannelOf(kind).handle);
}
