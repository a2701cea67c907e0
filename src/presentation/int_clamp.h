// Game numbers are 32-bit: results worked out wider are clamped back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

inline int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The value a running change has reached: `target` after the remaining
// r of l steps back from `start`.
inline int32_t InterpolateInt(int32_t target, int32_t start, int32_t r, int32_t l) {
  return Saturate(target + (static_cast<int64_t>(start) - target) * r / l);
}

// v toward zero, clamped to 32 bits (not a number gives the lowest).
inline int Truncated(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}
