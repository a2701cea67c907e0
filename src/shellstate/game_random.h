// The one pseudo-random source of the game logic: a Park-Miller minimal
// standard generator over a single 32-bit seed. Replays and save data store
// the seed and set it again, so a game replays exactly.
#pragma once

#include <cstdint>

struct Game_Random {
  uint32_t seed = 0;
  bool seeded = false;  // the first call seeds from the millisecond tick count
};

extern Game_Random GameRandomState;

// mode 0: the next value (1 to 2,000,000,000); mode 2: seed = value, returns
// value; any other mode: the current seed. A result of 0 (a zero seed) reseeds
// from the tick count and returns that instead, so the generator never sticks at 0.
uint32_t GameRandom(int mode, uint32_t value = 0);

// Back to the state of program load (tests).
void ResetGameRandom();
