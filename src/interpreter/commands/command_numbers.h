// Event commands work on 32-bit numbers: results worked out in 64 bits wrap
// around (arithmetic) or stop at the ends (sizes and positions).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

inline int32_t WrapInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

inline int32_t ClampInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
