// MIDI file fuzz target: the tempo-map reader takes any bytes or refuses them,
// and what it takes the player plays, never crashing.
#include <cstddef>
#include <cstdint>

#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/sound/smf_tempo_map.h"
#include "sound/midi_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool playerReady = [] {
    SelectKitBackend(KitBackend::Headless);
    return MidiLibrary::Load() == 0;
  }();
  SmfTempoMap map;
  if (!map.Read(data, size)) {
    if (playerReady && MidiLibrary::AddListFromMemory(data, size, 1) == MIDI_LIBRARY_OK) __builtin_trap();
    return 0;
  }
  const int64_t ms = map.LengthMs();
  if (ms < 0 || map.MsAtTick(map.LengthTicks()) != ms) __builtin_trap();
  map.TickAtMs(ms / 2);
  if (!playerReady) return 0;
  if (MidiLibrary::AddListFromMemory(data, size, 1) != MIDI_LIBRARY_OK) __builtin_trap();
  MidiLibrary::Play(1, static_cast<int>(ms / 3), 5);
  AdvanceVirtualClock(30000);
  uint8_t status[MIDI_PLAYER_STATUS_BYTES];
  MidiLibrary::GetPlayerStatus(status, sizeof status);
  MidiLibrary::Stop();
  PumpKitAudio();
  return 0;
}
