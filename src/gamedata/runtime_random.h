// The random sequence of the Windows C runtime (srand/rand). The data-file
// scrambler depends on this exact sequence, so it lives in its own state and
// never touches the C library's generator.
#pragma once

#include <cstdint>

class RuntimeRandom {
 public:
  explicit RuntimeRandom(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  // 0 to 0x7FFF.
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};
