// vesk-game itself on a builder-made map: the screenshot after walking right
// shows the ground tile where the player stood and the player's sheet, facing
// right, further along the row. Chip sizes 16, 32 and 48, window scales 1 and 2.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "image_writer.h"
#include "platform/kit.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

constexpr int kStartX = 4, kStartY = 4;  // tiles
// Sets the hero sheet's colours apart from base.png, which is built without a salt, so a ground
// pixel can't be taken for the player.
constexpr int kHeroSalt = 7;

// Image sizes are multiples of t, so ground tile 0 and hero cells 12 to 14 keep their numbers at
// each chip size. The map is as large as the screen, so tile (x, y) can be looked for at pixel (x
// * t, y * t).
json WalkGame(int t, int scale) {
  // The game screen is 20 x 15 tiles of every chip size.
  const int w = 20, h = 15;
  // The settings name graphics relative to Data, while the file list writes them with Data in
  // front. A renamed image has to change in both places.
  return json{
      {"start", {{"map", 0}, {"x", kStartX}, {"y", kStartY}}},
      {"files",
       {{{"path", "Data/BasicData/Game.dat"},
         {"format", "game_dat"},
         {"settings",
          {{"chip_size", t}, {"window_scale", scale}, {"use_midi", 0}, {"shadows", 0},
           {"player_graphic", "CharaChip/hero.png"}}}},
        {{"path", "Data/BasicData/TileSetData.dat"},
         {"format", "tileset"},
         {"tilesets", {{{"name", "Field"}, {"files", {"MapChip/base.png"}}, {"flag_count", 64}}}}},
        {{"path", "Data/MapData/Map000.mps"},
         {"format", "map"},
         {"width", w},
         {"height", h},
         {"layers", {0, 100000, 100000}}},
        {{"path", "Data/MapChip/base.png"},
         {"format", "image"},
         {"width", 8 * t},
         {"height", 2 * t},
         {"shapes", {{{"grid", {t, t}}}}}},
        {{"path", "Data/CharaChip/hero.png"},
         {"format", "image"},
         {"width", 6 * t},
         {"height", 4 * t},
         {"shapes", {{{"grid", {t, t}}, {"salt", kHeroSalt}}}}}}}};
}

class MapRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kit decodes the screenshot in this process, while the game runs in its own. A failed
    // start is fatal, so the test body is skipped.
    ASSERT_EQ(FreshProgramWithKit(), 0);
  }
  void TearDown() override { ResetProgramState(); }

  // The screenshot's pixels through the kit's own decoder.
  static const KitSurface* ReadShot(const std::filesystem::path& file, int& handle) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The handle goes back to the caller, which deletes the image after its last pixel read. A
    // negative handle gives nullptr.
    handle = CreateImageFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
    return handle < 0 ? nullptr : FindImageSurface(handle);
  }
};

TEST_F(MapRunTest, WalkingRightOnTiledMaps) {
  for (const int t : {16, 32, 48}) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "T " << t << ", scale " << scale);
      // A new folder for each pass keeps an earlier shot.png from being read as this one's.
      TempFolder game;
      gamebuild::BuildGame(WalkGame(t, scale), game.str());
      game.Write("walk.input", "20 press Right\n60 release Right\n");
      ProcessOptions o = HeadlessRunOptions(game.path(), "100");
      o.environment["VESK_SCREENSHOT"] = "shot.png";
      o.environment["VESK_INPUT"] = "walk.input";
      const ProcessResult r = RunProcess({VESK_GAME_EXE}, o);
      ASSERT_EQ(r.exitCode, 0) << r.output;
      int handle = -1;
      const KitSurface* shot = ReadShot(game.path() / "shot.png", handle);
      ASSERT_NE(shot, nullptr) << r.output;
      // Checked before any pixel is read, because the scan below runs to the last column. T 48 at
      // scale 2 needs 1920 x 1440.
      ASSERT_EQ(shot->width, 20 * t * scale);
      ASSERT_EQ(shot->height, 15 * t * scale);
      // Takes game-screen pixels and reads the top left one of a scale x scale block, without its
      // alpha.
      const auto pixel = [&](int x, int y) { return shot->Row(y * scale)[x * scale] & 0xFFFFFFu; };
      // The middle of the start row: T 32 gives 4 * 32 + 16 = 144.
      const int row = kStartY * t + t / 2;
      EXPECT_EQ(pixel(kStartX * t + t / 2, row), gamebuild::CellColour(0, 0)) << "ground where the player stood";
      EXPECT_EQ(pixel(t / 2, t / 2), gamebuild::CellColour(0, 0));
      // Facing right: the sheet's third row, a standing or walking pattern.
      const std::set<uint32_t> right = {gamebuild::CellColour(12, kHeroSalt), gamebuild::CellColour(13, kHeroSalt),
                                        gamebuild::CellColour(14, kHeroSalt)};
      int found = -1;
      // Starts at the right edge of the start tile, x = 160 for T 32. Without a match found stays
      // -1, which fails the comparison below.
      for (int x = kStartX * t + t; x < 20 * t && found < 0; ++x)
        if (right.count(pixel(x, row))) found = x;
      EXPECT_GT(found, kStartX * t + t / 2) << "the player, facing right, further along its row";
      DeleteImage(handle);
    }
  }
}

}  // namespace
