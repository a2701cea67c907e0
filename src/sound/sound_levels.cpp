#include "sound/sound_levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "platform/kit_sound.h"
#include "sound/midi_library.h"

namespace sound_detail {

namespace {
constexpr int kOldVolumeVersion = 210;
constexpr int kFieldFile = 0;

// The music fields while no screen record is wired in (tests of the manager alone).
struct OwnScreenChannel {
  int32_t current = -1;
  std::string file;
  int32_t volume[3] = {0, 0, 0};
  int32_t volumeCorrection = 100;

  SoundScreenChannel Fields() { return {&current, &file, volume, &volumeCorrection}; }
};
struct OwnScreenFields {
  OwnScreenChannel music, backgroundSound;
  int32_t seVolumeCorrection = 100;
};
OwnScreenFields g_ownFields;

bool FindWithin(const std::string& name, size_t from) {
  for (const char* tag : {".mid", ".MID"})
    if (name.find(tag, from) != std::string::npos) return true;
  return false;
}
}  // namespace

int ScalePercent(int64_t value, int64_t percent) { return SaturateInt32(value * percent / 100); }

int LevelInForce(int kind, int volume, int correction) {
  const int level = ScalePercent(volume, correction);
  return kind == SOUND_KIND_BGS ? std::max(level, 1) : level;
}

int FadeLength(int fade) { return fade == std::numeric_limits<int>::max() ? fade : fade + 1; }

int KitVolume(double percent, double factor) {
  if (!std::isfinite(percent)) return 0;
  const double whole = std::trunc(std::clamp(percent, -1e9, 1e9));
  return static_cast<int>(std::clamp(std::trunc(whole * factor), 0.0, 255.0));
}

void SetHandleVolume(int handle, double percent) { SetSoundVolume255(handle, KitVolume(percent, GameSound.volumeFactor)); }

void SetHandleTempo(int handle, int baseHz, int tempo) {
  // A tempo of 0 or less plays as slowly as the kit can, never at a rate of
  // 0 or less: the kit would keep the old rate, and -1 would even mean the
  // sound's own rate.
  if (tempo <= 0) {
    SetSoundFrequency(handle, KIT_MIN_SOUND_FREQUENCY);
    return;
  }
  // An unknown base (0) gives 0, which the kit refuses, keeping the rate in force.
  SetSoundFrequency(handle, ScalePercent(baseHz, tempo));
}

int ConvertMidiVolume(int m) {
  if (GameInfo.BehaviourVersion() > kOldVolumeVersion) return m < -110 ? m - (m + 110) / 2 : m;
  return m < 1 ? m / 2 : m;
}

void SetMidiTempo(int tempo) {
  if (tempo <= 0) return;
  MidiLibrary::SetMasterTempo(static_cast<float>(tempo * 0.01));
}

double CurrentVolumeFactor() {
  return static_cast<int16_t>(GameInfo.BehaviourVersion()) <= kOldVolumeVersion ? 1.0 : 2.5;
}

std::string RowFile(int kind, int row) { return SystemDatabase.GetString(kind + 1, row, kFieldFile); }
int RowNumber(int kind, int row, int item) { return SystemDatabase.GetNumber(kind + 1, row, item); }
int RowPercent(int kind, int row, int item) {
  const int v = RowNumber(kind, row, item);
  return v == 0 ? 100 : v;
}

SoundScreenFields Screen() {
  if (InstalledSoundHooks.screenFields) return InstalledSoundHooks.screenFields();
  OwnScreenFields& f = g_ownFields;
  return {f.music.Fields(), f.backgroundSound.Fields(), &f.seVolumeCorrection};
}

void ResetOwnScreenFields() { g_ownFields = OwnScreenFields{}; }

bool EndsAsMidi(const std::string& name) { return FindWithin(name, name.size() > 5 ? name.size() - 5 : 0); }
bool HoldsMidi(const std::string& name) { return FindWithin(name, 0); }

}  // namespace sound_detail
