// Arithmetic the sound manager shares between its files: volume percentages,
// kit volumes, frequencies and the MIDI volume curve. Every product is taken in
// 64 bits and brought back into int range, so no row value or correction can
// overflow it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/int32_range.h"
#include "sound/game_sound.h"

namespace sound_detail {

// The fields of a sound's row in the system database.
constexpr int kFieldVolume = 1, kFieldTempo = 2, kFieldLoop = 3;

// value x percent / 100, truncated toward zero.
int ScalePercent(int64_t value, int64_t percent);
// The fade target of a row's volume percent started or set again as the one
// in force: for music (kind 0) the corrected percent, for background sound
// (kind 1) at least 1.
int LevelInForce(int kind, int volume, int correction);
// Fade frames + 1, the length a fade counts down from (a fade of INT_MAX
// frames does not wrap).
int FadeLength(int fade);
// A kit volume 0..255 from a percent value.
int KitVolume(double percent, double factor);
// Sets the kit volume of a handle from a percent value (the manager's factor).
void SetHandleVolume(int handle, double percent);
// The handle's rate for a tempo percent of its base frequency; a tempo of 0
// or less sets the kit's lowest rate.
void SetHandleTempo(int handle, int baseHz, int tempo);
// The MIDI master volume of a curve value m, by the behaviour version.
int ConvertMidiVolume(int m);
// Master tempo of a percent value; tempos of 0 or less are refused.
void SetMidiTempo(int tempo);
// 1.0 for games of behaviour version 210 and older, else 2.5.
double CurrentVolumeFactor();

// Row fields of system-database type kind + 1.
std::string RowFile(int kind, int row);
int RowNumber(int kind, int row, int item);
// Field 1 or 2 with 0 read as 100.
int RowPercent(int kind, int row, int item);

SoundScreenFields Screen();
// The manager's own music fields back at their program-load values.
void ResetOwnScreenFields();
// True when `name` holds ".mid" or ".MID" within its last five characters.
bool EndsAsMidi(const std::string& name);
bool HoldsMidi(const std::string& name);

}  // namespace sound_detail
