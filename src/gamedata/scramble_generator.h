// The scrambler's key generator shared by its scalar and vector forms:
// state' = state * kMul + kAdd (modulo 2^32), the key of a state its bits 28-30.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scramble_generator {

constexpr uint32_t kMul = 214013u;
constexpr uint32_t kAdd = 2531011u;

// n steps at once: state' = state * mul + add.
struct Jump {
  uint32_t mul = 1, add = 0;
  explicit Jump(size_t n) {
    for (size_t k = 0; k < n; ++k) {
      add = add * kMul + kAdd;
      mul *= kMul;
    }
  }
};

// The states of the steps that follow the one whose state is states[0].
inline void FillStates(uint32_t (&states)[64]) {
  for (size_t k = 1; k < 64; ++k) states[k] = states[k - 1] * kMul + kAdd;
}

}  // namespace scramble_generator
