// Running values of pictures and windows: 32-bit game numbers worked out wider.
#pragma once

#include <cstdint>

#include "platform/int32_range.h"

// The value a running change has reached: `target` after the remaining
// r of l steps back from `start`.
inline int32_t InterpolateInt(int32_t target, int32_t start, int32_t r, int32_t l) {
  return SaturateInt32(target + (static_cast<int64_t>(start) - target) * r / l);
}

// v toward zero, clamped to 32 bits (not a number gives the lowest).
inline int Truncated(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}
