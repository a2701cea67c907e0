// Arithmetic of map coordinates: positions wrap on looping maps, and values
// worked out in 64 bits are clamped back to the game's 32-bit numbers.
#pragma once

#include <cstdint>

#include "platform/int32_range.h"

// v into [0, n), also for negative v.
inline int64_t WrapIndex(int64_t v, int64_t n) { return ((v % n) + n) % n; }
