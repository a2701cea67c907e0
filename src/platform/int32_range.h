// Game numbers are 32-bit: a result worked out in 64 bits stops at the ends
// of the int32 range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

inline int32_t SaturateInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
