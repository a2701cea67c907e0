// Movies in the game's archives play through the game-file layer the start-up
// wiring points the kit at: read a chunk at a time, pictures and sound, and
// every file handle they held is closed once the image is deleted.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "gamebuild.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/game_files.h"
#include "gamedata/game_files_for_tests.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_movie.h"
#include "platform/kit_sound.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

class ArchivedMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    json d = {{"path", "m.ogv"}, {"format", "movie"}, {"container", "ogv"}, {"fps", 25},
              {"frames", json::array({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}})}, {"tone", {{"hz", 500}}}};
    std::vector<ArchiveInputFile> files(1);
    files[0].path = "Picture/Intro.ogv";
    files[0].data = gamebuild::BuildFile(d);
    ArchiveWriteOptions options;
    SetArchiveKeyKind(&options, 10);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(BuildArchiveImage(files, options, &image, &error)) << error;
    std::ofstream("Data.vesk", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    SetArchiveExtension("vesk");
    SetArchiveKeyText(GetArchiveKindKeyText(10).c_str());
    RegisterArchivePathLayer();
    SetArchiveSwitch(true);
    SetStreamTable(nullptr);
  }
  void TearDown() override { ResetProgramState(); }
  TempCurrentFolder folder_;
};

TEST_F(ArchivedMovie, PlaysFromTheArchiveAndClosesItsFiles) {
  ASSERT_TRUE(MovieStreamReaderSet());
  const int image = LoadImageFile("Data\\Picture\\Intro.ogv", 0);
  ASSERT_GT(image, 0);
  EXPECT_EQ(GetImageMovieFrameCount(image), 3);
  // The stream its pictures and sound were read through stays open while it lives.
  EXPECT_EQ(CountOpenGameFiles(), 1);
  KeepKitMixedAudio(true);
  PlayImageMovie(image, 1, 0);
  AdvanceVirtualClock(60000);
  EXPECT_EQ(RefreshImageMovieFrame(image), 0);
  const uint32_t green = FindImageSurface(image)->Row(12)[16];
  EXPECT_GT((green >> 8) & 0xFF, 170u);
  float peak = 0;
  for (float v : KitMixedAudio()) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.3f);
  DeleteImage(image);
  PumpKitAudio();  // the mixer hands the sound's voice back to be freed
  EXPECT_EQ(CountOpenGameFiles(), 0);
}

}  // namespace
