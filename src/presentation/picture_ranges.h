// The picture front ends the event commands call: shows, moves, erases,
// effects and copies over ranges of picture IDs, and one picture's property.
// A range is first to last inclusive; nothing happens when last < first.
#pragma once

#include <cstdint>
#include <string>

// The Effect command's picture kinds over a range (masked flag, copies, effects).
void ApplyPictureEffect(const int32_t& first, const int32_t& last, const int32_t& kind, const int32_t& a,
                        const int32_t& b, const int32_t& c, const int32_t& d);
// Copies the picture `source` onto every ID of the range; with the flag the
// source is erased after the copy is taken.
void CopyPictureRange(const int32_t& first, const int32_t& last, const int32_t& source, bool eraseSource);
// One property of one picture for the variable commands (0 for a missing picture).
int32_t GetPictureProperty(const int32_t& id, const int32_t& selector);
