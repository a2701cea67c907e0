// The binding to the MIDI player: one song list and one song playing at a
// time, on the kit's synthesiser (FluidSynth with a General MIDI soundfont).
// While the player is missing (never loaded, or no synthesiser or soundfont
// could start) every call does nothing, and those with a result return
// MIDI_LIBRARY_MISSING.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int MIDI_LIBRARY_OK = 0;
constexpr int MIDI_LIBRARY_FAILED = 1;    // a call the player refused (a malformed song, an unknown id)
constexpr int MIDI_LIBRARY_TOO_MANY_TRACKS = 2;  // a song of more tracks than the player loads
constexpr int MIDI_LIBRARY_MISSING = 15;

// Record sizes of GetPlayerStatus and GetSmfInformation.
constexpr int MIDI_PLAYER_STATUS_BYTES = 20;
constexpr int MIDI_SMF_INFORMATION_BYTES = 36;

namespace MidiLibrary {
// Readies the player (now or already): 0. Its synthesiser and soundfont start
// with the first song; without a soundfont songs play on unheard and standard
// error says once what was tried.
int Load();
// -1 the default device, -1100 the alternative one; both are the synthesiser.
int OpenDevice(int device);
// Plays song `musicId` from `startMs` (song time) with every note but the drums
// shifted by `keyShift` semitones; the song loops to its start at its end.
int Play(int musicId, int startMs, int keyShift);
void Stop();
void Pause();
void Restart();
// Tempo multiplier; values not finite or 0 or less are refused, huge ones limited.
void SetMasterTempo(float tempo);
// -127 silent .. 0 the song's own level .. 127 (curve in the .cpp).
void SetMasterVolume(int volume);
// Little-endian 32-bit fields: [0] 1 playing, 2 paused, 0 stopped; [1] the song
// id; [2] the position in ms of song time; [3] the position in ticks; [4] the
// master volume. A buffer shorter than 20 bytes gets what fits.
void GetPlayerStatus(uint8_t* buffer, int size);
// Registers a Standard MIDI File under `musicId`, replacing one held there.
// A song of more than MIDI_SYNTH_TRACK_LIMIT tracks is refused
// (MIDI_LIBRARY_TOO_MANY_TRACKS): the player would load only some of them.
int AddListFromMemory(const void* data, size_t size, int musicId);
// The same, keeping the file image itself instead of a copy.
int AddListFromImage(std::vector<uint8_t>&& image, int musicId);
void DeleteListItem(int musicId);
void ClearList();
// Little-endian 32-bit fields: [0] the format, [1] the length in ms, [2] the
// length in ticks, [3] the track count, [4] the division, [5] the first tempo in
// microseconds per quarter note; the rest 0.
int GetSmfInformation(uint8_t* buffer, int size, int musicId);
// Back to never loaded, the list empty (program reset).
void Reset();
}  // namespace MidiLibrary
