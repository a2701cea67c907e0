// The game's random source against values computed by hand from its formula.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fresh_state.h"
#include "platform/kit_core_for_tests.h"

namespace {

class GameRandomTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshShellState(); }
  void TearDown() override { FreshShellState(); }
};

TEST_F(GameRandomTest, SequenceFromSeedOne) {
  EXPECT_EQ(GameRandom(2, 1), 1u);
  const uint32_t expected[] = {16807u, 282475249u, 1622650073u, 984943658u, 1144108930u, 470211272u};
  for (uint32_t v : expected) EXPECT_EQ(GameRandom(0), v);
  EXPECT_EQ(GameRandom(1), 470211272u);  // other modes read the seed
  EXPECT_EQ(GameRandom(7, 99), 470211272u);
}

TEST_F(GameRandomTest, ValuesAboveTwoBillionAreDrawnAgain) {
  // 118999 x 16807 = 2,000,016,193, above the limit; the next step gives the value.
  GameRandom(2, 118999);
  EXPECT_EQ(GameRandom(0), 1858112907u);
  // Over a long run every value stays within 1..2,000,000,000.
  GameRandom(2, 12345);
  for (int i = 0; i < 100000; ++i) {
    const uint32_t v = GameRandom(0);
    ASSERT_GE(v, 1u);
    ASSERT_LE(v, 2000000000u);
  }
}

TEST_F(GameRandomTest, ZeroSeedReseedsFromTheTickCount) {
  AdvanceVirtualClock(5'000'000);  // 5000 ms
  EXPECT_EQ(GameRandom(2, 0), 5000u);
  EXPECT_EQ(GameRandom(1), 5000u);
  // A seed of the modulus itself would draw 0 for ever.
  GameRandom(2, 2147483647u);
  AdvanceVirtualClock(1'000'000);
  EXPECT_EQ(GameRandom(0), 6000u);
  EXPECT_EQ(GameRandom(0), 6000u * 16807u);
}

TEST_F(GameRandomTest, FirstCallSeedsFromTheTickCountNeverZero) {
  // The headless clock starts at 0 ms; the seed must still not be 0.
  EXPECT_EQ(GameRandom(1), 1u);
  ResetGameRandom();
  AdvanceVirtualClock(777'000);
  EXPECT_EQ(GameRandom(0), 777u * 16807u);
}

TEST_F(GameRandomTest, DoesNotTouchTheCLibrarySequence) {
  std::srand(1);
  const int first = std::rand();
  std::srand(1);
  GameRandom(2, 5);
  for (int i = 0; i < 10; ++i) GameRandom(0);
  EXPECT_EQ(std::rand(), first);
}

}  // namespace
