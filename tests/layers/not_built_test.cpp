// A subsystem that is not built yet says so once per run, naming the first
// operation a game reached, and the game goes on.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/not_built.h"
#include "support/game_harness.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(NotBuilt, EachSubsystemIsNamedOnceWithTheFirstOperationReached) {
  FreshProgram();
  testing::internal::CaptureStderr();
  NoteNotBuilt("map world", "Game_Map::Setup");
  NoteNotBuilt("map world", "Game_Player::Update");
  NoteNotBuilt("sound", "Game_Sound::Play");
  NoteNotBuilt("map world", "Game_Map::Setup");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(err, "not built yet: map world (first reached by Game_Map::Setup)"), 1u) << err;
  EXPECT_EQ(Count(err, "Game_Player::Update"), 0u) << err;
  EXPECT_EQ(Count(err, "not built yet: sound"), 1u) << err;
  EXPECT_EQ(NotBuiltNotes(), "map world\nsound\n");
  ResetNotBuiltNotes();
  EXPECT_EQ(NotBuiltNotes(), "");
}

}  // namespace
