// Event commands work on 32-bit numbers: results worked out in 64 bits wrap
// around (arithmetic) or stop at the ends (sizes and positions).
#pragma once

#include <cstdint>

#include "platform/int32_range.h"

inline int32_t WrapInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
