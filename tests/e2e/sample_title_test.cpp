// The sample's title screen: under the title text a band shows a movie whose
// "_loop." name makes it play round and round.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kit.h"
#include "platform/kit_image.h"
#include "support/game_harness.h"

namespace {

class SampleTitle : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
    ASSERT_TRUE(in);
    BuildGameFolder(nlohmann::json::parse(in), game_.path());
  }
  void TearDown() override { FreshProgram(); }

  // The colour of the movie band's middle in the frame shown after `frames`.
  uint32_t BandColourAt(int frames) {
    const std::filesystem::path shot = game_.path() / ("shot" + std::to_string(frames) + ".png");
    const GameRunResult r = RunGameBinary(game_.path(), frames, {{"VESK_SCREENSHOT", shot.string()}});
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    const int image = LoadImageFile(shot.c_str());
    EXPECT_GT(image, 0);
    if (image <= 0) return 0;
    const uint32_t colour = FindImageSurface(image)->Row(298)[320] & 0xFFFFFFu;
    DeleteImage(image);
    return colour;
  }

  TempFolder game_;
};

// Its sixteen frames at ten a second take 96 game frames: a run 96 frames
// longer shows the same colour again, one half a loop longer another.
TEST_F(SampleTitle, TheLoopMovieChangesColourAndComesRoundAgain) {
  const uint32_t first = BandColourAt(40);
  EXPECT_NE(first, 0u);  // the band is drawn over the black below the map
  EXPECT_EQ(BandColourAt(40 + 96), first);
  EXPECT_NE(BandColourAt(40 + 48), first);
}

}  // namespace
