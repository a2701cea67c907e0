// The scrambler's key generator shared by its scalar and vector forms:
// state' = state * kMul + kAdd (modulo 2^32), the key of a state its bits 28-30.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scramble_generator {

constexpr uint32_t kMul = 214013u;
constexpr uint32_t kAdd = 2531011u;

// n steps at once: state' = state * mul + add. Built by squaring (the
// step's powers commute), so that a slice of a large range can start its
// states millions of steps in without walking there.
struct Jump {
  uint32_t mul = 1, add = 0;
  explicit Jump(size_t n) {
    uint32_t stepMul = kMul, stepAdd = kAdd;  // 2^k steps
    for (; n != 0; n >>= 1) {
      if (n & 1) {
        add = add * stepMul + stepAdd;
        mul *= stepMul;
      }
      stepAdd = stepAdd * stepMul + stepAdd;
      stepMul *= stepMul;
    }
  }
  uint32_t Apply(uint32_t state) const { return state * mul + add; }
};

// The states of the steps that follow the one whose state is states[0].
inline void FillStates(uint32_t (&states)[64]) {
  for (size_t k = 1; k < 64; ++k) states[k] = states[k - 1] * kMul + kAdd;
}

}  // namespace scramble_generator
