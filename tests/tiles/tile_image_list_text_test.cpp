// The map-setting text that fills the tile image list: its fields, the
// slots it refuses, "RESET" and the report of a text without "=>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/tile_image_list_text.h"
#include "gamedata/error_report.h"
#include "presentation/game_screen.h"
#include "shell/game_reset.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace {

std::vector<RecordedReport>& Reports() { return RecordedReports(); }

class TileImageListText : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    RecordErrorReports();
    GameSystem.mapView.tilesetRefresh = false;
  }
  void TearDown() override { ResetProgramState(); }

  struct Slot {
    std::string file;
    int32_t x, y, frames, duration;
    bool operator==(const Slot&) const = default;
  };
  static Slot At(size_t slot) {
    const Game_TileLayerSettings& s = GameScreen.tileLayerSettings;
    return {s.files.at(slot), s.xOffsets.at(slot), s.yOffsets.at(slot), s.frameCounts.at(slot),
            GameScreen.tileLayerExtras.frameDurations.at(slot)};
  }
  static std::vector<size_t> Lengths() {
    const Game_TileLayerSettings& s = GameScreen.tileLayerSettings;
    return {s.files.size(), s.xOffsets.size(), s.yOffsets.size(), s.frameCounts.size(),
            GameScreen.tileLayerExtras.frameDurations.size()};
  }

  TempCurrentFolder here_;
};

TEST_F(TileImageListText, FieldsAreCutInOrder) {
  struct Case {
    const char* text;
    size_t slot;
    Slot expected;
  };
  const Case cases[] = {
      {"Tiles/torch.png=>1,0,-16/4,8", 2, {"Tiles/torch.png", 0, -16, 4, 8}},
      {"a.png=>3,5,6/2,9,", 4, {"a.png", 5, 6, 2, 9}},
      {"a.png=> 2, +7,  -3/ 3,x", 3, {"a.png", 7, -3, 3, 1}},
      {"frames 0 and duration -3 store 1 and 1=>1,1,1/0,-3", 2, {"frames 0 and duration -3 store 1 and 1", 1, 1, 1, 1}},
      // Without the commas the whole rest is each of the first fields.
      {"b.png=>5", 6, {"b.png", 5, 5, 1, 1}},
      // Without "/" the frames and the duration are gone.
      {"c.png=>1,2,3,4,5", 2, {"c.png", 2, 3, 1, 1}},
      {"d.png=>1,2,3/", 2, {"d.png", 2, 3, 1, 1}},
      {"=>1,,", 2, {"", 0, 0, 1, 1}},
      {"e.png=>1=>2,3,4/5,6", 2, {"e.png", 3, 4, 5, 6}},
      {"huge.png=>1,99999999999,-99999999999/99999999999,1", 2, {"huge.png", INT32_MAX, INT32_MIN, INT32_MAX, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GameSystem.mapView.tilesetRefresh = false;
    ApplyTileImageListText(c.text);
    EXPECT_EQ(At(c.slot), c.expected);
    EXPECT_EQ(GameSystem.mapView.tilesetRefresh, 1);
  }
  EXPECT_TRUE(Reports().empty());
  // Every list has grown to the highest slot + 1 together; earlier slots stay.
  EXPECT_EQ(Lengths(), std::vector<size_t>(5, 7));
  EXPECT_EQ(At(4), (Slot{"a.png", 5, 6, 2, 9}));
  EXPECT_EQ(At(5), (Slot{"", 0, 0, 0, 0}));
}

TEST_F(TileImageListText, RefusedSlotsResetAndReports) {
  ApplyTileImageListText("keep.png=>2,1,1/1,1");
  struct Case {
    const char* text;
    size_t reports;
  };
  // Index 0 and below, and indexes no tile reaches, change nothing.
  const Case cases[] = {
      {"a.png=>0,1,1/1,1", 0},
      {"a.png=>-1,1,1/1,1", 0},
      {"a.png=>100032,1,1/1,1", 0},
      {"a.png=>2147483647,1,1/1,1", 0},
      {"a.png>1,1,1/1,1", 1},
      {"", 1},
      {"reset", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reports().clear();
    GameSystem.mapView.tilesetRefresh = false;
    ApplyTileImageListText(c.text);
    EXPECT_EQ(Lengths(), std::vector<size_t>(5, 4));
    EXPECT_EQ(At(3), (Slot{"keep.png", 1, 1, 1, 1}));
    EXPECT_EQ(GameSystem.mapView.tilesetRefresh, 0);
    ASSERT_EQ(Reports().size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(Reports()[0].line1, "[MapSetting Error] Not found \"=>\"");
      EXPECT_EQ(Reports()[0].line3, "");
    }
  }
  // The last slot a tile reaches is accepted.
  ApplyTileImageListText("far.png=>100031,1,1/1,1");
  EXPECT_EQ(Lengths(), std::vector<size_t>(5, 100033));
  ApplyTileImageListText("RESET");
  EXPECT_EQ(Lengths(), std::vector<size_t>(5, 0));
}

}  // namespace
