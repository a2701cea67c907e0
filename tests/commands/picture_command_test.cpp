// The picture command run by a game built with the builder's named form: the
// bit fields, zoom modes, colour by components, range swap, show kinds, the
// erase marker, the watch trace and the picture query of the variable-plus
// command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamedata/error_report.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "presentation/picture.h"
#include "presentation/picture_list.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;

// Builds a small game as json, runs it in a headless harness and checks the pictures its commands
// leave in GamePictureList. Play makes the commands an auto-start event, adds one image, starts
// the game and runs the frames asked for. Afterwards P and Ids read the global picture list, and
// game_ gives the variables. The number of frames matters where a test looks at delayed rows or a
// running erase, which later frames would use up.
constexpr int32_t V = 2000000;  // normal variable 0

// Takes a brace list as one json value, so that a list of pairs becomes an object before it goes
// into the command vector.
json Pic(json fields) { return fields; }

// Variable-plus: variable `target` = property `selector` of picture `id`.
json Query(int32_t target, int32_t id, int32_t selector) {
  // The id is passed on as it stands; a test may give a variable such as V + 9, and the command
  // then reads the picture number from it.
  return script::Command(124, {target, 4 << 12, id, selector});
}

class PictureCommand : public ::testing::Test {
 protected:
  // Runs the commands once as an auto-start common event, over a game with
  // the image "a.png" (40 x 20) in the picture folder.
  void Play(std::vector<json> commands, int frames = 2) {
    json game = script::Game({script::AutoStartOnce(std::move(commands))});
    // The path here starts at the game's root, while the commands name the same image from inside
    // Data, as Picture/a.png.
    game["files"].push_back(json{{"path", "Data/Picture/a.png"},
                                 {"format", "image"},
                                 {"width", 40},
                                 {"height", 20},
                                 {"fill", {255, 255, 255, 255}}});
    // On a second Play the new game is constructed before the assignment destroys the old one;
    // Start runs only after both.
    game_ = std::make_unique<HeadlessGame>(game);
    ASSERT_TRUE(game_->Start());
    game_->RunFrames(frames);
  }
  void TearDown() override { game_.reset(); }
  static std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const Game_Picture& p : GamePictureList.pictures) ids.push_back(p.id);
    return ids;
  }
  // Gives a usable reference in either case: a missing ID fails the test and yields a shared blank
  // picture, so the caller's checks still have an object to read.
  static Game_Picture& P(int32_t id) {
    Game_Picture* p = GamePictureList.Find(id);
    EXPECT_NE(p, nullptr) << id;
    static Game_Picture none;
    return p ? *p : none;
  }
  std::unique_ptr<HeadlessGame> game_;
};

TEST_F(PictureCommand, RangesEndByOperationAndSwapWhenReversed) {
  // Range 7 to 4 shows pictures 4 to 7, and 6 to 5 moves 5 and 6. The last range, 30 to 19, takes
  // in 20 and so drops its delayed move.
  Play({Pic({{"picture", "show"}, {"id", 7}, {"end", 4}, {"file", "Picture/a.png"}}),
        Pic({{"picture", "move"}, {"id", 6}, {"end", 5}, {"x", 33}}),
        Pic({{"picture", "erase"}, {"id", 7}, {"end", 7}}),
        Pic({{"picture", "show"}, {"id", 20}, {"file", "Picture/a.png"}}),
        Pic({{"picture", "move"}, {"id", 20}, {"x", 9}, {"delay", 50}}),
        Pic({{"picture", "clear_delays"}, {"id", 30}, {"end", 19}})},
       1);
  // 7 was erased at once and left the list in the same frame.
  EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 5, 6, 20}));
  // Picture 4 lies outside the moved range and keeps its target.
  EXPECT_EQ(P(4).xTarget, 0.0);
  EXPECT_EQ(P(5).xTarget, 33.0);
  EXPECT_EQ(P(6).xTarget, 33.0);
  EXPECT_TRUE(P(20).delayedNumberRows.empty());
}

TEST_F(PictureCommand, ZoomModesAndColourByComponents) {
  struct Case {
    const char* name;
    json move;
    double zoomX, zoomY;
  };
  // The picture starts at 150, which tells the outcomes apart: an axis given a zoom gets 60 or 80,
  // an axis the mode leaves out goes to 100, and only keep leaves 150.
  const Case cases[] = {
      {"both", {{"zoom", 60}}, 60, 60},
      {"vertical", {{"zoom_mode", "vertical"}, {"zoom", 60}}, 100, 60},
      {"horizontal", {{"zoom_mode", "horizontal"}, {"zoom", 60}}, 60, 100},
      {"separate", {{"zoom_mode", "separate"}, {"zoom", 60}, {"zoom_y", 80}}, 60, 80},
      {"keep", {{"zoom_mode", "keep"}, {"zoom", 60}}, 150, 150},
      {"a mode past keep", {{"zoom_mode", 9}, {"zoom", 60}}, 100, 100},
  };
  for (const Case& c : cases) {
    json move = c.move;
    move["picture"] = "move";
    move["id"] = 1;
    Play({Pic({{"picture", "show"}, {"id", 1}, {"zoom", 150}, {"file", "Picture/a.png"}}), move});
    EXPECT_EQ(P(1).zoomXTarget, c.zoomX) << c.name;
    EXPECT_EQ(P(1).zoomYTarget, c.zoomY) << c.name;
  }
  // Components from values, each clamped to 0..200; a variable may give one.
  Play({script::SetVariable(V + 1, 250), Pic({{"picture", "show"}, {"id", 1}, {"file", "Picture/a.png"},
                                              {"colour_values", {V + 1, -5, 100}}})});
  // 250 is cut to 200 and -5 raised to 0, so the packed colour is 13107200 + 0 + 100 = 13107300.
  EXPECT_EQ(P(1).colourTarget, PictureColourOffsets(200 * 65536 + 0 * 256 + 100));
}

TEST_F(PictureCommand, ShowKindsAndTheirFlags) {
  // Pictures 1 and 3 both ask for the scroll link, so the checks show that the tiled frame makes
  // the difference.
  Play({        Pic({{"picture", "show"}, {"id", 1}, {"file", "Picture/a.png"}, {"scroll", true}}),
        Pic({{"picture", "show"}, {"id", 2}, {"kind", "text"}, {"text", "N=\\v[1]"}}),
        Pic({{"picture", "show"}, {"id", 3}, {"kind", "frame"}, {"file", "Picture/a.png"}, {"columns", 90},
             {"rows", 60}, {"tiled_frame", true}, {"scroll", true}}),
        Pic({{"picture", "show"}, {"id", 4}, {"kind", 7}, {"file", "Picture/a.png"}})});
  EXPECT_TRUE(P(1).scrollLinked);
  EXPECT_FALSE(P(1).frameOrShape);
  EXPECT_TRUE(P(2).stringPicture);
  EXPECT_TRUE(P(3).frameOrShape);
  EXPECT_TRUE(P(3).tiledFrame);
  EXPECT_FALSE(P(3).scrollLinked);  // the tiled frame takes the place of the scroll link
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3}));  // a kind above 4 shows nothing
}

TEST_F(PictureCommand, FreeTransformShowsPassKeepForZoomAndAngle) {
  // Both shows pass the same corners; the first applies at once, while the delay of 40 holds the
  // second as a row that can be read after one frame.
  Play({Pic({{"picture", "show"}, {"id", 1}, {"file", "Picture/a.png"}, {"free_transform", true},
             {"corners", {{0, 0}, {50, 0}, {0, 60}, {50, 60}}}}),
        Pic({{"picture", "show"}, {"id", 2}, {"file", "Picture/a.png"}, {"free_transform", true}, {"delay", 40},
             {"zoom", 150}, {"angle", 300}, {"corners", {{0, 0}, {50, 0}, {0, 60}, {50, 60}}}})},
       1);
  EXPECT_TRUE(P(1).freeTransform);
  // Index 1 is the second corner (50, 0) and index 3 the fourth (50, 60).
  EXPECT_EQ(P(1).cornerXTarget[1], 50.0);
  EXPECT_EQ(P(1).cornerYTarget[3], 60.0);
  // The delayed row keeps what the command passed: zoom X, zoom Y and angle keep.
  ASSERT_EQ(P(2).delayedNumberRows.size(), 1u);
  const std::vector<int32_t>& row = P(2).delayedNumberRows[0];
  // Must stop the test when it fails, since the ranges below read entries up to index 18.
  ASSERT_GE(row.size(), 19u);
  EXPECT_EQ(row[1], PICTURE_KIND_FREE_TRANSFORM);
  EXPECT_EQ((std::vector<int32_t>(row.begin() + 4, row.begin() + 12)),
            (std::vector<int32_t>{0, 0, 50, 0, 0, 60, 50, 60}));
  // The command gave zoom 150 and angle 300, but a free transform passes keep in their places.
  EXPECT_EQ((std::vector<int32_t>(row.begin() + 16, row.begin() + 19)),
            (std::vector<int32_t>{PICTURE_KEEP_VALUE, PICTURE_KEEP_VALUE, PICTURE_KEEP_VALUE}));
}

TEST_F(PictureCommand, EraseKeepsTheColourAndWaitsOnlyWithADelay) {
  // One frame is too short for either erase to finish: picture 1 is in the middle of its 10
  // frames, and picture 2 still waits out its delay.
  Play({Pic({{"picture", "show"}, {"id", 1}, {"end", 2}, {"file", "Picture/a.png"}, {"colour", {150, 100, 100}}}),
        Pic({{"picture", "erase"}, {"id", 1}, {"duration", 10}}),
        Pic({{"picture", "erase"}, {"id", 2}, {"duration", 10}, {"delay", 30}})},
       1);
  EXPECT_TRUE(P(1).erasing);
  EXPECT_EQ(P(1).colourTarget, PictureColourOffsets(150 * 65536 + 100 * 256 + 100));
  EXPECT_FALSE(P(2).erasing);
  EXPECT_EQ(P(2).delayedNumberRows.size(), 1u);
}

TEST_F(PictureCommand, ScriptsReadPictureProperties) {
  // Selectors 0 and 1 read x and y, 5 the opacity, 7 the zoom and 9 whether the picture is shown.
  // The expected values all differ, so a mixed-up selector would be noticed.
  Play({Pic({{"picture", "show"}, {"id", 5}, {"file", "Picture/a.png"}, {"x", 30}, {"y", 40}, {"zoom", 150},
             {"opacity", 200}}),
        script::SetVariable(V + 9, 5), Query(V + 1, 5, 0), Query(V + 2, 5, 1), Query(V + 3, V + 9, 5),
        Query(V + 4, 5, 7), Query(V + 5, 5, 9), Query(V + 6, 6, 9), Query(V + 7, 6, 0)});
  EXPECT_EQ(game_->Number(V + 1), 30);
  EXPECT_EQ(game_->Number(V + 2), 40);
  EXPECT_EQ(game_->Number(V + 3), 200);  // the picture number read from a variable
  EXPECT_EQ(game_->Number(V + 4), 150);
  EXPECT_EQ(game_->Number(V + 5), 1);
  EXPECT_EQ(game_->Number(V + 6), 0);  // a missing picture is not shown
  // For a missing picture, x reads as -1, while the shown query above gives 0.
  EXPECT_EQ(game_->Number(V + 7), -1);
}

TEST_F(PictureCommand, WatchedPicturesAreTracedInTheDebugLog) {
  // Runs no frame yet, so that the watch list can be set before the commands run. The range 10 to
  // 1 covers 2 and 5 but not 40.
  Play({Pic({{"picture", "move"}, {"id", 10}, {"end", 1}, {"delay", 3}}),
        Pic({{"picture", "clear_delays"}, {"id", 5}})},
       0);
  DebugWindowOpen = true;
  WatchedPictures = {2, 5, 40};
  GameErrorContext.debugLog.clear();
  game_->RunFrames(1);
  const std::string& log = GameErrorContext.debugLog;
  // Builds "Move(D3)" from the translated words, the 3 being the delay of the command.
  const std::string move = std::string(TranslateText("Move")) + "(" + TranslateText("D") + "3)";
  EXPECT_NE(log.find("# PictureWatch=> 2 <" + move + ">"), std::string::npos) << log;
  EXPECT_NE(log.find("# PictureWatch=> 5 <" + move + ">"), std::string::npos) << log;
  EXPECT_NE(log.find("# PictureWatch=> 5 <" + std::string(TranslateText("Delay Reset")) + ">"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("=> 40 <"), std::string::npos) << log;
  // Picture 2 is traced before 5 although the range was given from 10 down to 1.
  EXPECT_LT(log.find("=> 2 <"), log.find("=> 5 <"));
}

}  // namespace
