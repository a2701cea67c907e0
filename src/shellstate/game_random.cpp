#include "shellstate/game_random.h"

#include "platform/kit.h"

Game_Random GameRandomState;

namespace {

constexpr uint64_t kModulus = 2147483647u;  // 2^31 - 1
constexpr uint64_t kMultiplier = 16807u;
constexpr uint32_t kLargestValue = 2000000000u;

// The tick count as a seed. A tick count of 0 (the first moment of a headless
// run) would leave the generator at 0, so it counts as 1.
uint32_t TickSeed() {
  const uint32_t t = static_cast<uint32_t>(GetTickMs());
  return t == 0 ? 1u : t;
}

}  // namespace

uint32_t GameRandom(int mode, uint32_t value) {
  Game_Random& r = GameRandomState;
  if (!r.seeded) {
    r.seed = TickSeed();
    r.seeded = true;
  }
  uint32_t result;
  if (mode == 0) {
    // Values above the largest are drawn again, not reduced, so every value
    // from 1 to 2,000,000,000 stays equally likely.
    do {
      r.seed = static_cast<uint32_t>((static_cast<uint64_t>(r.seed) * kMultiplier) % kModulus);
    } while (r.seed > kLargestValue);
    result = r.seed;
  } else if (mode == 2) {
    r.seed = value;
    result = value;
  } else {
    result = r.seed;
  }
  if (result == 0) {
    r.seed = TickSeed();
    result = r.seed;
  }
  return result;
}

void ResetGameRandom() { GameRandomState = Game_Random{}; }
