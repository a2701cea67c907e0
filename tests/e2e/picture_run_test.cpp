// Pictures in the headless game program: screenshots at chosen frames of a
// show, a move and an erase compared with small expected images, and the
// picture properties a script reads into variables, seen in the variable dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_image.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

using script::kVariable0;
constexpr int kSide = 16;
constexpr uint32_t kRed = 0xFF0000u;

json Query(int32_t variable, int32_t id, int32_t selector) {
  return script::Command(124, {kVariable0 + variable, 4 << 12, id, selector});
}

json Square(const std::string& path, std::vector<int> fill, std::vector<json> shapes = {}) {
  return json{{"path", path}, {"format", "image"}, {"width", kSide * 2}, {"height", kSide * 2},
              {"fill", fill}, {"shapes", shapes}};
}

// Picture 1 (red, 16 x 16) is shown at (40, 40) from about frame 2, moves to
// (200, 40) over 30 frames from about frame 32, and is erased at about frame
// 92; picture 2, zoomed, turned and half transparent, stays off the view of
// the shots. The script reads properties at each stage and ends the game.
json PictureGame() {
  const json red = {{"picture", "show"}, {"id", 1}, {"file", "Picture/red.png"}, {"x", 40}, {"y", 40}};
  const json other = {{"picture", "show"}, {"id", 2},       {"file", "Picture/red.png"}, {"x", 500},
                      {"y", 400},          {"zoom", 50},    {"angle", 900},              {"opacity", 128}};
  const json move = {{"picture", "move"}, {"id", 1}, {"x", 200}, {"y", 40}, {"duration", 30}};
  const json erase = {{"picture", "erase"}, {"id", 1}};
  std::vector<json> commands{red, other, Query(1, 1, 0), Query(2, 1, 1), Query(3, 1, 9), Query(4, 2, 5),
                             Query(5, 2, 6), Query(6, 2, 11), Query(7, 2, 12), script::Wait(30), move,
                             script::Wait(30), Query(10, 1, 0), Query(11, 1, 1), script::Wait(30), erase,
                             script::Wait(30), Query(20, 1, 9), Query(21, 1, 0), Query(22, 2, 9),
                             script::EndGame()};
  json game = script::Game({script::AutoStartOnce(commands)});
  game["files"].push_back(json{{"path", "Data/Picture/red.png"}, {"format", "image"}, {"width", kSide},
                               {"height", kSide}, {"fill", {255, 0, 0, 255}}});
  return game;
}

// Compares the screenshot's area at (x, y) with an expected image: opaque
// pixels must match exactly, transparent ones must not show the picture's red.
void ExpectArea(const std::filesystem::path& shot, int x, int y, const std::filesystem::path& expected) {
  const int got = LoadImageFile(shot.c_str());
  const int want = LoadImageFile(expected.c_str());
  ASSERT_GT(got, 0) << shot;
  ASSERT_GT(want, 0) << expected;
  const KitSurface* g = FindImageSurface(got);
  const KitSurface* w = FindImageSurface(want);
  for (int j = 0; j < kSide * 2; ++j)
    for (int i = 0; i < kSide * 2; ++i) {
      const uint32_t shown = g->Row(y + j)[x + i] & 0xFFFFFFu, wanted = w->Row(j)[i];
      if ((wanted >> 24) == 0xFF)
        ASSERT_EQ(shown, wanted & 0xFFFFFFu) << "at " << i << "," << j;
      else
        ASSERT_NE(shown, kRed) << "at " << i << "," << j;
    }
  DeleteImage(got);
  DeleteImage(want);
}

class PictureRun : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    BuildGameFolder(PictureGame(), game_.path());
    // The expected areas: 32 x 32 around where the picture stands (its
    // top-left 8 pixels in), and an empty one.
    gamebuild::BuildGame(
        json{{"files",
              {Square("shown.png", {0, 0, 0, 0}, {json{{"rect", {8, 8, kSide, kSide}}, {"color", {255, 0, 0}}}}),
               Square("empty.png", {0, 0, 0, 0})}}},
        expected_.path().string());
  }
  void TearDown() override { FreshProgram(); }

  std::filesystem::path ShotAt(int frames) {
    const std::filesystem::path shot = game_.path() / ("shot" + std::to_string(frames) + ".png");
    const GameRunResult r = RunGameBinary(game_.path(), frames, {{"VESK_SCREENSHOT", shot.string()}});
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    return shot;
  }

  TempFolder game_, expected_;
};

TEST_F(PictureRun, ScreenshotsShowTheShowTheMoveAndTheErase) {
  struct Stage {
    int frame;
    int x, y;  // the area compared
    const char* expected;
  };
  const Stage stages[] = {
      {20, 32, 32, "shown.png"},    // shown at (40, 40)
      {20, 192, 32, "empty.png"},   // not yet where it moves to
      {80, 192, 32, "shown.png"},   // moved to (200, 40)
      {80, 32, 32, "empty.png"},    // and gone from the start
      {120, 192, 32, "empty.png"},  // erased
  };
  for (const Stage& s : stages) {
    SCOPED_TRACE(std::to_string(s.frame) + " " + s.expected);
    ExpectArea(ShotAt(s.frame), s.x, s.y, expected_.path() / s.expected);
  }
}

TEST_F(PictureRun, MidMoveThePictureStandsBetweenItsStartAndTarget) {
  const std::filesystem::path shot = ShotAt(47);
  const int image = LoadImageFile(shot.c_str());
  ASSERT_GT(image, 0);
  const KitSurface* s = FindImageSurface(image);
  int left = -1;
  for (int x = 0; x < 320 && left < 0; ++x)
    if ((s->Row(48)[x] & 0xFFFFFFu) == kRed) left = x;
  EXPECT_GT(left, 40);
  EXPECT_LT(left, 200);
  DeleteImage(image);
}

TEST_F(PictureRun, TheVariableDumpShowsPictureProperties) {
  const GameRunResult r = RunGameBinary(game_.path());
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  const auto value = [&](int32_t variable) {
    const auto it = r.variables.find(kVariable0 + variable);
    return it == r.variables.end() ? std::string("0") : it->second;
  };
  struct Expected {
    int32_t variable;
    const char* value;
    const char* what;
  };
  const Expected expected[] = {
      {1, "40", "x after the show"},        {2, "40", "y after the show"},
      {3, "1", "shown"},                    {4, "128", "opacity"},
      {5, "900", "angle"},                  {6, "50", "zoom across"},
      {7, "50", "zoom down"},               {10, "200", "x after the move"},
      {11, "40", "y after the move"},       {20, "0", "an erased picture is gone"},
      {21, "-1", "no position for it"},     {22, "1", "the other still shown"},
  };
  for (const Expected& e : expected) EXPECT_EQ(value(e.variable), e.value) << e.what;
}

}  // namespace
