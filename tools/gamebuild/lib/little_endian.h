// Little-endian numbers written into a byte buffer the writer has sized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
