// Arithmetic of map coordinates: positions wrap on looping maps, and values
// worked out in 64 bits are clamped back to the game's 32-bit numbers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// v into [0, n), also for negative v.
inline int64_t WrapIndex(int64_t v, int64_t n) { return ((v % n) + n) % n; }

inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
