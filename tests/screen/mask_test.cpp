// The screen mask: its replay history, positions, use switch, failed files
// and the rebuild after a graphics restore.
#include "screen_fixture.h"

#include <climits>
#include <filesystem>
#include <string>

#include "platform/render/draw_state.h"
#include "platform/render/mask_layer_for_tests.h"
#include "presentation/screen_mask.h"

namespace screen_test {
namespace {

using Row = std::array<int32_t, 3>;
// Marks a fill in the history: its row reads {F, -1, value}, while a drawn file's row reads {x, y,
// mode}. Each row has its file name at the same index in historyFiles, empty for a fill.
constexpr int32_t F = SCREEN_MASK_FILL_ROW;

// Runs the mask against two small files of unequal size, so a centred draw moves by a different
// half for each: 4 and 3 for black.png (8 x 6), 5 and 2 for white.png (10 x 4).
class MaskTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WriteMaskFile("black.png", 8, 6, 0x000000);
    WriteMaskFile("white.png", 10, 4, 0xFFFFFF);
  }
  // A w x h mask file of one colour in the current folder (the game's data folder here).
  static void WriteMaskFile(const std::string& name, int w, int h, uint32_t colour) {
    const int image = CreateRenderTarget(w, h, 0);
    const int target = GetDrawTarget();
    SetDrawTarget(image);
    DrawRectangle(0, 0, w, h, colour, 1);
    // The caller's target comes back before the image is deleted, so later drawing never aims at a
    // deleted image.
    SetDrawTarget(target);
    ASSERT_EQ(SaveRenderTargetPng(image, 0, 0, w, h, name.c_str()), 0);
    DeleteImage(image);
  }
  // Reads the layer row by row with no range check, so the layer must exist and the point must lie
  // inside it.
  static uint8_t MaskAt(int x, int y) { return MaskLayer().values[static_cast<size_t>(y) * MaskLayer().width + x]; }
  // Runs `body` and gives the number of missing-file reports it made.
  template <typename Body>
  static int ReportsDuring(Body body) {
    testing::internal::CaptureStderr();
    body();
    const std::string err = testing::internal::GetCapturedStderr();
    int n = 0;
    // Counts by the word LoadGraphic, so a report has to contain it exactly once for the number to
    // be right.
    for (size_t at = err.find("LoadGraphic"); at != std::string::npos; at = err.find("LoadGraphic", at + 1)) ++n;
    return n;
  }
  Game_ScreenMask& mask = GameScreenMask;
};

TEST_F(MaskTest, TheHistoryStartsWithAtMostOneFill) {
  mask.Fill(1);
  mask.DrawFile(10, 20, 0, 0, "black.png");
  mask.DrawFile(5, 5, 1, 1, "white.png");
  // The centred white.png at (5, 5) is recorded by its corner: 5 - 10 / 2 = 0 and 5 - 4 / 2 = 3.
  EXPECT_EQ(mask.history, (std::vector<Row>{{F, -1, 1}, {10, 20, 0}, {0, 3, 1}}));
  EXPECT_EQ(mask.historyFiles, (std::vector<std::string>{"", "black.png", "white.png"}));
  // A fill covers the whole layer, so nothing drawn earlier matters to a replay and the history
  // shrinks to this one row.
  mask.Fill(0);
  EXPECT_EQ(mask.history, (std::vector<Row>{{F, -1, 0}}));
  EXPECT_EQ(mask.historyFiles, (std::vector<std::string>{""}));
}

TEST_F(MaskTest, TheFirstDrawCreatesTheLayerWithAFill) {
  mask.Clear();  // before anything: no layer, nothing recorded
  EXPECT_EQ(mask.created, 0);
  EXPECT_FALSE(KitMaskLayerExists());
  EXPECT_TRUE(mask.history.empty());

  mask.DrawFile(0, 0, 0, 0, "white.png");
  EXPECT_EQ(mask.created, 1);
  EXPECT_TRUE(KitMaskLayerExists());
  // Nobody called Fill here; the draw put the fill with 0 in front of its own row.
  EXPECT_EQ(mask.history, (std::vector<Row>{{F, -1, 0}, {0, 0, 0}}));
  EXPECT_EQ(MaskAt(9, 3), 255);
  EXPECT_EQ(MaskAt(10, 3), 0);

  // Clear forgets the images and wipes the layer, which stays.
  mask.Clear();
  EXPECT_TRUE(mask.maskImages.empty());
  EXPECT_EQ(MaskAt(9, 3), 0);
  EXPECT_EQ(mask.history, (std::vector<Row>{{F, -1, 0}}));
}

TEST_F(MaskTest, PositionsAreScaledSaturatedAndLimited) {
  struct Case {
    int scale, x, y, centred;
    const char* file;
    Row row;
  };
  // Row 3 doubles (100, 50) to (200, 100), then takes off half of 8 x 6, giving (196, 97).
  // Products beyond int32 stop at its ends. A far negative x is raised to -9998, but y may stay at
  // INT_MIN.
  const Case cases[] = {
      {1, -20000, 0, 0, "black.png", {-9998, 0, 0}},
      {2, 100, 50, 0, "black.png", {200, 100, 0}},
      {2, 100, 50, 1, "black.png", {196, 97, 0}},
      {3, INT_MAX, INT_MIN, 0, "black.png", {INT_MAX, INT_MIN, 0}},
      {2, INT_MIN, 7, 1, "white.png", {-9998, 12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " x" << c.scale);
    WindowScale = c.scale;
    // Cuts the history back to one row, so the draw below always lands at index 1.
    mask.Fill(0);
    mask.DrawFile(c.x, c.y, 0, c.centred, c.file);
    ASSERT_EQ(mask.history.size(), 2u);
    EXPECT_EQ(mask.history[1], c.row);
  }
}

TEST_F(MaskTest, ARebuildReplaysDrawingPositionsWithoutScalingAgain) {
  WindowScale = 2;
  mask.Fill(0);
  mask.DrawFile(100, 50, 0, 0, "white.png");
  mask.DrawFile(104, 51, 1, 1, "black.png");  // centred: (208 - 4, 102 - 3)
  mask.DrawFile(3, 3, 2, 0, "white.png");     // an unknown mode: nothing
  ASSERT_EQ(mask.history, (std::vector<Row>{{F, -1, 0}, {200, 100, 0}, {204, 99, 1}}));
  const std::vector<uint8_t> before = MaskLayer().values;
  EXPECT_EQ(MaskAt(200, 100), 255);
  // White covers x 200 to 209 and black starts at 204, so this is the last white column left of
  // the overlap.
  EXPECT_EQ(MaskAt(203, 103), 255);
  EXPECT_EQ(MaskAt(204, 103), 0);  // the black image, drawn over the white one
  EXPECT_EQ(MaskAt(209, 100), 0);

  // The rows hold final positions, after scaling and centring. Scaling them again at factor 2
  // would move the white image from 200 to 400.
  mask.Rebuild();
  EXPECT_EQ(MaskLayer().values, before);
  EXPECT_EQ(mask.history, (std::vector<Row>{{F, -1, 0}, {200, 100, 0}, {204, 99, 1}}));
  EXPECT_EQ(mask.replayEnabled, 1);
  EXPECT_EQ(mask.maskImages.size(), 2u);
}

TEST_F(MaskTest, UseSwitchesOnlyAnExistingLayer) {
  mask.SetUse(1);
  EXPECT_FALSE(KitMaskLayerEnabled());
  mask.Fill(0);
  mask.SetUse(0);
  EXPECT_FALSE(KitMaskLayerEnabled());
  mask.SetUse(1);
  EXPECT_TRUE(KitMaskLayerEnabled());
  // The layer is already on here, so 2 and 257 only have to leave it on; -1 switches it off.
  mask.SetUse(2);
  EXPECT_TRUE(KitMaskLayerEnabled());
  mask.SetUse(257);
  EXPECT_TRUE(KitMaskLayerEnabled());
  mask.SetUse(-1);
  EXPECT_FALSE(KitMaskLayerEnabled());
}

TEST_F(MaskTest, AMissingFileIsReportedOnceAndTriedAgainOnlyInARebuild) {
  EXPECT_EQ(ReportsDuring([&] { mask.DrawFile(10, 10, 0, 1, "missing.png"); }), 1);
  // No size: a centred draw takes no offset; the row is recorded all the same.
  EXPECT_EQ(mask.history.back(), (Row{10, 10, 0}));
  // The -1 kept under the name stops the next draw from trying the file again. A rebuild does try
  // again, once for both rows.
  EXPECT_EQ(mask.maskImages.at("missing.png"), -1);
  EXPECT_EQ(ReportsDuring([&] { mask.DrawFile(20, 20, 0, 0, "missing.png"); }), 0);
  EXPECT_EQ(mask.history.size(), 3u);
  EXPECT_EQ(ReportsDuring([&] { mask.Rebuild(); }), 1);

  // Now it exists: the next rebuild draws it.
  WriteMaskFile("missing.png", 2, 2, 0xFFFFFF);
  EXPECT_EQ(ReportsDuring([&] { mask.Rebuild(); }), 0);
  EXPECT_EQ(MaskAt(20, 20), 255);
}

TEST_F(MaskTest, MaskFilesOutsideTheGameFolderAreMissing) {
  std::filesystem::create_directory("inner");
  std::filesystem::current_path("inner");
  WriteMaskFile("../outside.png", 4, 4, 0xFFFFFF);
  // The file does exist one folder up, so the report comes from the path leading outside. Each
  // spelling is a name of its own and reports separately.
  EXPECT_EQ(ReportsDuring([&] { mask.DrawFile(0, 0, 0, 0, "../outside.png"); }), 1);
  EXPECT_EQ(ReportsDuring([&] { mask.DrawFile(0, 0, 0, 0, "..\\outside.png"); }), 1);
  EXPECT_EQ(MaskAt(1, 1), 0);
  std::filesystem::current_path("..");
}

}  // namespace
}  // namespace screen_test
