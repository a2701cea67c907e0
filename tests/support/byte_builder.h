// Hand-assembled bytes of the little-endian record formats: int32, byte,
// length-prefixed NUL-terminated string and raw runs, chained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& i32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // int32 length counting the NUL, the bytes, the NUL.
  Bytes& str(const std::string& s) {
    i32(static_cast<int32_t>(s.size()) + 1);
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& x) {
    b.insert(b.end(), x.begin(), x.end());
    return *this;
  }
};
