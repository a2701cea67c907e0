/*
 * Keeps songs by id in one function-local Binding and drives the kit's synthesiser with them.
 * Registering a song parses its tempo map before storing the bytes. Play turns milliseconds into a
 * tick through that map and hands over the bytes, and GetPlayerStatus turns the synthesiser's tick
 * back into milliseconds the same way. Load has to come first: the other calls except Reset check
 * its flag and change nothing without it.
 */
#include "sound/midi_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/int32_range.h"
#include "platform/sound/midi_synth.h"
#include "platform/sound/smf_tempo_map.h"

namespace MidiLibrary {
namespace {

constexpr float kMinTempo = 0.01f;
constexpr float kMaxTempo = 100.0f;

struct Song {
  SoundBytes bytes;
  SmfTempoMap map;
};

struct Binding {
  bool loaded = false;
  std::map<int, Song> list;
  int playingId = 0;
  int volume = 0;
};

Binding& B() {
  static Binding binding;
  return binding;
}

// Field n starts at byte 4n, and bytes past the size are dropped: with a 6-byte buffer, field 1
// gets only its low two bytes.
void Put32(uint8_t* buffer, int size, int field, int64_t value) {
  const int at = field * 4;
  const uint32_t v = static_cast<uint32_t>(SaturateInt32(value));
  for (int i = 0; i < 4 && at + i < size; ++i) buffer[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Master volume curve: -127 and below silent, 0 the song's own level, each
// step a fraction of the way on a square law, ((v + 127) / 127)^2, so that
// 127 is four times the song's level.
float VolumeGain(int volume) {
  // For example, -64 gives 63 / 127, which squared is about a quarter of the song's own level.
  const float x = static_cast<float>(std::clamp(volume, -127, 127) + 127) / 127.0f;
  return x * x;
}

}  // namespace

int Load() {
  if (B().loaded) return 0;
  OpenMidiSynth();
  B().loaded = true;
  // The stored volume is still 0 here, because SetMasterVolume refuses before loading, so the gain
  // starts at 1.
  MidiSynthSetGain(VolumeGain(B().volume));
  return 0;
}

int OpenDevice(int) { return B().loaded ? MIDI_LIBRARY_OK : MIDI_LIBRARY_MISSING; }

int Play(int musicId, int startMs, int keyShift) {
  if (!B().loaded) return MIDI_LIBRARY_MISSING;
  auto it = B().list.find(musicId);
  if (it == B().list.end()) {
    // An unknown id also ends the song that was playing, and playingId is cleared to match.
    MidiSynthStop();
    B().playingId = 0;
    return MIDI_LIBRARY_FAILED;
  }
  MidiSynthPlay(it->second.bytes, it->second.map.TickAtMs(std::max(startMs, 0)), std::clamp(keyShift, -127, 127));
  B().playingId = musicId;
  return MIDI_LIBRARY_OK;
}

void Stop() {
  if (!B().loaded) return;
  MidiSynthStop();
  B().playingId = 0;
}

void Pause() {
  if (B().loaded) MidiSynthPause();
}

void Restart() {
  if (B().loaded) MidiSynthRestart();
}

void SetMasterTempo(float tempo) {
  // The finite test precedes the clamp because std::clamp would pass NaN through.
  if (!B().loaded || !std::isfinite(tempo) || tempo <= 0) return;
  MidiSynthSetTempo(std::clamp(tempo, kMinTempo, kMaxTempo));
}

void SetMasterVolume(int volume) {
  if (!B().loaded) return;
  B().volume = std::clamp(volume, -127, 127);
  MidiSynthSetGain(VolumeGain(B().volume));
}

void GetPlayerStatus(uint8_t* buffer, int size) {
  if (!B().loaded || !buffer || size <= 0) return;
  // Only the record's 20 bytes are cleared; the rest of a larger buffer keeps its contents.
  std::memset(buffer, 0, static_cast<size_t>(std::min(size, MIDI_PLAYER_STATUS_BYTES)));
  const int state = MidiSynthStateNow();
  const int64_t tick = state == MIDI_SYNTH_STOPPED ? 0 : MidiSynthTick();
  // A song deleted or cleared from the list while it plays has no tempo map here, so its position
  // in ms reads 0 while its id and tick are still reported.
  auto it = B().list.find(B().playingId);
  const int64_t ms = it == B().list.end() ? 0 : it->second.map.MsAtTick(tick);
  Put32(buffer, size, 0, state);
  Put32(buffer, size, 1, state == MIDI_SYNTH_STOPPED ? 0 : B().playingId);
  Put32(buffer, size, 2, ms);
  Put32(buffer, size, 3, tick);
  Put32(buffer, size, 4, B().volume);
}

namespace {

// The song's tempo map, read before anything is kept of the file.
int ReadSong(const uint8_t* data, size_t size, Song* song) {
  if (!B().loaded) return MIDI_LIBRARY_MISSING;
  if (!data || size == 0) return MIDI_LIBRARY_FAILED;
  // The track count below is known only once the map has been read.
  if (!song->map.Read(data, size)) return MIDI_LIBRARY_FAILED;
  if (song->map.Tracks() > MIDI_SYNTH_TRACK_LIMIT) return MIDI_LIBRARY_TOO_MANY_TRACKS;
  return MIDI_LIBRARY_OK;
}

}  // namespace

int AddListFromMemory(const void* data, size_t size, int musicId) {
  const auto* p = static_cast<const uint8_t*>(data);
  Song song;
  const int result = ReadSong(p, size, &song);
  if (result != MIDI_LIBRARY_OK) return result;
  song.bytes = std::make_shared<const std::vector<uint8_t>>(p, p + size);
  // Reached only after a successful read, so a refused file leaves the song already held under
  // this id in place.
  B().list[musicId] = std::move(song);
  return MIDI_LIBRARY_OK;
}

int AddListFromImage(std::vector<uint8_t>&& image, int musicId) {
  Song song;
  const int result = ReadSong(image.data(), image.size(), &song);
  if (result != MIDI_LIBRARY_OK) return result;
  // ReadSong must run before this move, which leaves the caller's image without its bytes.
  song.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(image));
  B().list[musicId] = std::move(song);
  return MIDI_LIBRARY_OK;
}

void DeleteListItem(int musicId) {
  if (B().loaded) B().list.erase(musicId);
}

void ClearList() {
  if (B().loaded) B().list.clear();
}

int GetSmfInformation(uint8_t* buffer, int size, int musicId) {
  if (!B().loaded) return MIDI_LIBRARY_MISSING;
  auto it = B().list.find(musicId);
  if (!buffer || size <= 0 || it == B().list.end()) return MIDI_LIBRARY_FAILED;
  const SmfTempoMap& map = it->second.map;
  std::memset(buffer, 0, static_cast<size_t>(std::min(size, MIDI_SMF_INFORMATION_BYTES)));
  Put32(buffer, size, 0, map.Format());
  Put32(buffer, size, 1, map.LengthMs());
  Put32(buffer, size, 2, map.LengthTicks());
  Put32(buffer, size, 3, map.Tracks());
  Put32(buffer, size, 4, map.Division());
  Put32(buffer, size, 5, map.FirstTempo());
  return MIDI_LIBRARY_OK;
}

void Reset() {
  CloseMidiSynth();
  B() = Binding{};
}

}  // namespace MidiLibrary
