// The picture list inside a running game: the frame update advances pictures
// in both update orders, the four ID bands are drawn in order by the map view
// and the frame draw, the title point empties the list and releases the
// files, \pic[n] reads the list, and both graphics restores bring pictures
// back (the screen captures included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_core.h"
#include "platform/kit_core_for_tests.h"
#include "presentation/game_screen.h"
#include "presentation/picture_files.h"
#include "presentation/picture_list.h"
#include "presentation/picture_ranges.h"
#include "presentation/text_codes.h"
#include "shell/graphics_restore.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;

// Four solid 16 x 16 pictures, one colour each.
constexpr uint32_t kColours[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};

json ImageFile(const std::string& name, uint32_t rgb, int side = 16) {
  return json{{"path", "Data/Picture/" + name},
              {"format", "image"},
              {"width", side},
              {"height", side},
              {"fill", {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255}}};
}

std::string ColourFile(int k) { return "c" + std::to_string(k) + ".png"; }

json Show(int32_t id, int k, int32_t x, int32_t y) {
  return json{{"picture", "show"}, {"id", id}, {"file", "Picture/" + ColourFile(k)}, {"x", x}, {"y", y}};
}

json GameWith(std::vector<json> commands, int behaviourVersion = 10000) {
  json game = script::Game({script::AutoStartOnce(std::move(commands))}, behaviourVersion);
  for (int k = 0; k < 4; ++k) game["files"].push_back(ImageFile(ColourFile(k), kColours[k]));
  return game;
}

uint32_t ScreenRgb(int x, int y) { return FindImageSurface(KIT_BACK_SCREEN)->Row(y)[x] & 0xFFFFFFu; }

TEST(PictureWiring, TheFrameUpdateMovesPicturesInBothUpdateOrders) {
  for (int version : {230, 231}) {
    SCOPED_TRACE(version);
    HeadlessGame game(GameWith({Show(1, 0, 0, 0),
                                json{{"picture", "move"}, {"id", 1}, {"x", 100}, {"y", 40}, {"duration", 10}}},
                               version));
    ASSERT_TRUE(game.Start());
    game.RunFrames(4);
    ASSERT_NE(GamePictureList.Find(1), nullptr);
    const int32_t early = GetPictureProperty(1, 0);
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 100);
    game.RunFrames(20);
    EXPECT_EQ(GetPictureProperty(1, 0), 100);
    EXPECT_EQ(GetPictureProperty(1, 1), 40);
  }
}

TEST(PictureWiring, TheFourBandsAreDrawnInIdOrder) {
  // A staircase: each band's picture starts 4 pixels right of the one below,
  // so one pixel of each shows only when it is drawn over the lower bands.
  const int32_t ids[4] = {-100000, -1, 0, 100000};
  std::vector<json> shows;
  for (int k = 3; k >= 0; --k) shows.push_back(Show(ids[k], k, 20 + 4 * k, 20));
  HeadlessGame game(GameWith(shows));
  ASSERT_TRUE(game.Start());
  game.RunFrames(4);
  ASSERT_EQ(GamePictureList.pictures.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ScreenRgb(21 + 4 * k, 21), kColours[k]) << "band of ID " << ids[k];
}

TEST(PictureWiring, TheTitlePointEmptiesTheListAndReleasesTheFiles) {
  // The pictures come only after a wait, so the second title point is seen
  // before the script shows them again.
  HeadlessGame game(GameWith({script::Wait(3), Show(1, 0, 0, 0), Show(2, 1, 0, 0), script::Wait(2),
                              script::ReturnToTitle()}));
  ASSERT_TRUE(game.Start());
  bool sawPictures = false;
  for (int frame = 0; frame < 40 && game.TitlePoints() < 2; ++frame) {
    game.RunFrames(1);
    if (GamePictureList.pictures.size() == 2) sawPictures = CountPictureFiles() == 2;
  }
  ASSERT_TRUE(sawPictures);
  ASSERT_EQ(game.TitlePoints(), 2);
  EXPECT_TRUE(GamePictureList.pictures.empty());
  EXPECT_EQ(CountPictureFiles(), 0);
}

TEST(PictureWiring, PicEscapesReadThePictureList) {
  HeadlessGame game(GameWith({Show(3, 0, 0, 0),
                              json{{"picture", "show"}, {"id", 4}, {"kind", "text"}, {"text", "hello"}}}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(2);
  EXPECT_EQ(ExpandTextCodes("[\\pic[3]][\\pic[4]][\\pic[5]]", -1, -1, 0),
            "[Picture/c0.png][hello][<<NotFound>>]");
}

TEST(PictureWiring, BothGraphicsRestoresBringPicturesAndCapturesBack) {
  struct Way {
    const char* name;
    void (*run)();
  };
  const Way ways[] = {{"lost device restored", [] { RunGraphicsRestoreCallback(); }},
                      {"window mode changed", [] { RebuildScreenResources(); }}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    HeadlessGame game(GameWith({Show(1, 0, 0, 0),
                                json{{"picture", "show"}, {"id", 2}, {"file", "<MAP_SCREENSHOT>"}, {"x", 100}}}));
    ASSERT_TRUE(game.Start());
    game.RunFrames(3);
    ASSERT_NE(GamePictureList.Find(2), nullptr);
    ASSERT_NE(GameScreen.mapCaptureImage, -1);
    // The file changes on disk; the restore loads it again.
    gamebuild::BuildGame(json{{"files", {ImageFile(ColourFile(0), kColours[3])}}}, game.folder().path().string());
    way.run();
    const Game_Picture* p = GamePictureList.Find(1);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(FindImageSurface(p->handle), nullptr);
    EXPECT_EQ(FindImageSurface(p->handle)->Row(0)[0] & 0xFFFFFFu, kColours[3]);
    // The capture picture shows the capture that exists now, never nothing.
    EXPECT_EQ(GamePictureList.Find(2)->handle, GameScreen.mapCaptureImage);
    EXPECT_NE(FindImageSurface(GamePictureList.Find(2)->handle), nullptr);
    game.RunFrames(1);
    EXPECT_EQ(ScreenRgb(1, 1), kColours[3]);
  }
}

}  // namespace
