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
  prevBgmHandle = bgmHandle = prevBgsHandle = bgsHandle = 0;
  bgmFadeCounter = bgsFadeCounter = bgmFadeLength = bgsFadeLength = -1;
  bgmLevel = bgsLevel = bgmTempo = bgsTempo = 100;
  prevBgmLevel = prevBgsLevel = bgmStartLevel = bgsStartLevel = 100;
  listsPrepared = false;
  bgmIsMidi = false;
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

void Game_Sound::SetLevelInForce(int kind, int volume) {
  const SoundScreenFields s = Screen();
  if (kind == SOUND_KIND_BGM) bgmLevel = ScalePercent(volume, *s.bgmVolumeCorrection);
  if (kind == SOUND_KIND_BGS) bgsLevel = std::max(ScalePercent(volume, *s.bgsVolumeCorrection), 1);
}

// ---- system variables -------------------------------------------------------------

void Game_Sound::SetBgmVolume(int volume) {
  const SoundScreenFields s = Screen();
  if (bgmFadeCounter < 0) bgmFadeCounter = bgmFadeLength = kScriptVolumeFade;
  bgmStartLevel = bgmLevel;
  s.bgmVolume[0] = volume;
  bgmLevel = ScalePercent(volume, *s.bgmVolumeCorrection);
}

void Game_Sound::SetBgsVolume(int volume) {
  const SoundScreenFields s = Screen();
  if (bgsFadeCounter < 0) bgsFadeCounter = bgsFadeLength = kScriptVolumeFade;
  bgsStartLevel = bgsLevel;
  s.bgsVolume[0] = volume;
  bgsLevel = ScalePercent(volume, *s.bgsVolumeCorrection);
}

void Game_Sound::SetBgmTempo(int tempo) {
  bgmTempo = tempo;
  if (bgmIsMidi) {
    SetMidiTempo(tempo);
    return;
  }
  SetHandleTempo(bgmHandle, baseFrequency.count(bgmHandle) ? baseFrequency[bgmHandle] : 0, tempo);
}

void Game_Sound::SetBgsTempo(int tempo) {
  bgsTempo = tempo;
  SetHandleTempo(bgsHandle, baseFrequency.count(bgsHandle) ? baseFrequency[bgsHandle] : 0, tempo);
}

void Game_Sound::ApplyBgmVolumeCorrection(int correction) {
  if (bgmFadeCounter < 0) {
    bgmFadeLength = 1;
    bgmFadeCounter = 0;
  }
  bgmStartLevel = bgmLevel;
  bgmLevel = ScalePercent(correction, Screen().bgmVolume[0]);
}

void Game_Sound::ApplyBgsVolumeCorrection(int correction) {
  if (bgsFadeCounter < 0) {
    bgsFadeLength = 1;
    bgsFadeCounter = 0;
  }
  bgsStartLevel = bgsLevel;
  bgsLevel = ScalePercent(correction, Screen().bgsVolume[0]);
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
  const SoundScreenFields s = Screen();
  const int row = kind == SOUND_KIND_BGM ? *s.currentBgm : *s.currentBgs;
  return row < GameSystem.sound.listSizes[kind] ? row : -1;
}

int Game_Sound::BgmPositionMs() const {
  if (bgmIsMidi) {
    uint8_t status[20] = {};
    MidiLibrary::GetPlayerStatus(status, sizeof status);
    return MidiRecordInt(status, 8);
  }
  return bgmHandle == 0 ? 0 : GetSoundPosition(bgmHandle);
}

int Game_Sound::BgsPositionMs() const { return bgsHandle == 0 ? 0 : GetSoundPosition(bgsHandle); }

int Game_Sound::BgmLengthMs() const {
  if (bgmIsMidi) {
    uint8_t information[36] = {};
    MidiLibrary::GetSmfInformation(information, sizeof information, midiListId);
    return MidiRecordInt(information, 4);
  }
  return GetSoundLength(bgmHandle);
}

int Game_Sound::BgsLengthMs() const { return GetSoundLength(bgsHandle); }
