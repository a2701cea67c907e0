// The per-frame update: delayed commands, the list's removal of finished
// pictures, the properties scripts read, the mouse test, the picture text and
// the PictureWatch trace.
#include "interpreter/debug_text.h"
#include "messages/messages.h"
#include "picture_fixture.h"
#include "shellstate/game_input.h"

namespace picture_test {
namespace {

// Drives pictures through their commands, the per-frame update and the script reads, then checks
// the fields and values that result. Shown() shows the 40 x 20 image and updates once, so later
// commands start from a picture already in place. A delayed command goes into two parallel queues,
// numbers and texts, which Update() counts down and runs; UpdatePictures() does this for the list
// and drops finished entries. Mouse position, map scroll and the debug settings are globals, so
// they must be set before the property read or the queueing call that uses them.
class UpdateTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    Image("a.png", 40, 20);
    GameInfo.shorts[GIS_BehaviourVersion] = 311;
  }
  static void Move(Game_Picture& p, int32_t x, int32_t duration, int32_t delay) {
    p.Move(x, 0, 1, 255, 0, duration, 100, 100, 0, NEUTRAL, delay, false);
  }
  static Game_Picture& Shown(int32_t id, int32_t x = 0, int32_t y = 0) {
    Game_Picture& p = Picture(id);
    Show{.x = x, .y = y, .name = "a.png"}.On(p);
    p.Update();
    return p;
  }
};

TEST_F(UpdateTest, DelayedCommandsRunWhenTheirDelayIsBelowOneInQueueOrder) {
  Game_Picture& p = Shown(1);
  Move(p, 10, 0, 3);
  Move(p, 20, 0, 1);
  p.Erase(5, 9, NEUTRAL);
  ASSERT_EQ(p.delayedNumberRows.size(), 3u);
  // The delay moves from its place in the call to the front of the row, the kind follows, and the
  // other arguments keep their order. The last 0 is the call's false.
  EXPECT_EQ(p.delayedNumberRows[0], (std::vector<int32_t>{3, PICTURE_KIND_MOVE, 10, 0, 1, 255, 0, 0, 100, 100, 0,
                                                          NEUTRAL, 0}));
  EXPECT_EQ(p.delayedNumberRows[2], (std::vector<int32_t>{9, PICTURE_KIND_ERASE, 5, NEUTRAL}));
  // A text row is queued even for commands that carry no text, so the two queues stay in step by
  // index.
  EXPECT_EQ(p.delayedTextRows.size(), 3u);
  // Update n: which target x the picture has after it.
  const double expected[] = {0, 20, 20, 10};
  // The delay is compared before it is counted down, so a delay of n runs in update n + 1. Delay 1
  // sets x to 20 in update 2; delay 3, though queued first, sets it to 10 in update 4.
  for (double x : expected) {
    p.Update();
    EXPECT_EQ(p.xTarget, x);
  }
  EXPECT_EQ(p.delayedNumberRows.size(), 1u);
  EXPECT_EQ(p.delayedTextRows.size(), 1u);
}

TEST_F(UpdateTest, QueuedShowsAndFreeTransformMovesRunWithTheirArguments) {
  Game_Picture& p = Picture(2);
  Show{.x = 7, .y = 9, .delay = 1, .name = "a.png"}.On(p);
  p.MoveFreeTransform({1, 2, 3, 4, 5, 6, 7, 8}, 1, 255, 0, 0, 100, 100, 0, NEUTRAL, 1, false);
  p.Update();
  EXPECT_TRUE(p.fileName.empty());  // a delay of 1 runs in the second update
  p.Update();
  // Both commands fall due in the same update. The show must run first, and the free-transform
  // move after it leaves this plain target alone.
  EXPECT_EQ(p.xTarget, 7.0);
  EXPECT_EQ(p.fileName, "a.png");
  EXPECT_TRUE(p.freeTransform);
  // The eight numbers are x, y pairs, split here into one array per axis.
  EXPECT_EQ(p.cornerXTarget, (std::array<double, 4>{1, 3, 5, 7}));
  EXPECT_EQ(p.cornerYTarget, (std::array<double, 4>{2, 4, 6, 8}));
  EXPECT_TRUE(p.delayedNumberRows.empty());
}

TEST_F(UpdateTest, DamagedRowsRunNothingAndLeaveTheQueues) {
  Game_Picture& p = Picture(3);
  // In order: no delay at all, a delay without a kind, an unknown kind, and a move cut off after
  // its x. The last one still runs.
  p.delayedNumberRows = {{}, {0}, {0, 99}, {0, PICTURE_KIND_MOVE, 40}};
  p.delayedTextRows = {{}, {}};  // fewer text rows than number rows
  p.Update();
  EXPECT_TRUE(p.delayedNumberRows.empty());
  EXPECT_TRUE(p.delayedTextRows.empty());
  EXPECT_TRUE(p.fileName.empty());
  EXPECT_EQ(p.xTarget, 40.0);  // missing arguments read as 0
}

// Pictures 1 to 3 form a run at the front and 6 stands alone at the end, so removal has to close
// gaps of different lengths around the survivors.
TEST_F(UpdateTest, FinishedPicturesLeaveTheListInRunsAfterTheirQueues) {
  for (int32_t id : {1, 2, 3, 4, 5, 6}) Shown(id);
  for (int32_t id : {1, 2, 3, 6}) Picture(id).Erase(0, 0, NEUTRAL);
  Move(Picture(4), 50, 10, 0);
  // Delay 2 falls due in the third update. Until then the waiting row keeps picture 5 in the list
  // although it is erased.
  Move(Picture(5), 0, 0, 2);  // still waiting
  Picture(5).Erase(0, 0, NEUTRAL);
  UpdatePictures();
  ASSERT_EQ(GamePictureList.pictures.size(), 2u);
  EXPECT_EQ(GamePictureList.pictures[0].id, 4);
  // 10 has become 9: removing the neighbours neither skipped this picture nor updated it twice.
  EXPECT_EQ(GamePictureList.pictures[0].framesRemaining, 9);  // updated once
  EXPECT_EQ(GamePictureList.pictures[1].id, 5);
  EXPECT_EQ(GamePictureList.indexCount, 2);
  UpdatePictures();
  UpdatePictures();
  ASSERT_EQ(GamePictureList.pictures.size(), 1u);
  EXPECT_EQ(GamePictureList.pictures[0].id, 4);
}

TEST_F(UpdateTest, PropertiesOfAPlainPicture) {
  Map().scrollX = 40;  // 10 pixels
  // Scroll counts four units to the pixel, so this is 2 pixels.
  Map().scrollY = 8;
  Game_Picture& p = Picture(1);
  Show{.x = 100, .y = 50, .opacity = 200, .zoomX = 100, .zoomY = 150, .angle = 90, .name = "a.png"}.On(p);
  p.Update();
  p.Move(200, 150, 1, 0, 0, 10, 300, 150, 190, NEUTRAL, 0, false);
  for (int i = 0; i < 5; ++i) p.Update();  // 5 of 10 frames left
  p.loopOffsetX = 3;
  struct Case {
    int32_t selector, value;
  };
  const Case plain[] = {{0, 153}, {1, 100}, {2, 40}, {3, 20}, {4, 1},  {5, 100}, {6, 140}, {7, 200},
                        {9, 1},   {10, -1}, {11, 200}, {12, 150}, {13, -1}, {20, -1}, {23, -1}, {-1, -1}};
  // Halfway through the move, x is 150 plus the loop offset 3, opacity has gone from 200 to 100,
  // the angle from 90 to 140 and the horizontal zoom from 100 to 200. Corner selectors such as 13
  // and 20 give -1 on a plain picture, as do the unknown 23 and -1.
  for (const Case& c : plain) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(p.GetProperty(c.selector), c.value);
  }
  // Selector 7 takes the vertical zoom when the horizontal one is 100.
  p.Move(200, 150, 1, 0, 0, 0, 100, 150, 0, NEUTRAL, 0, false);
  EXPECT_EQ(p.GetProperty(7), 150);
  // A scroll-linked picture reports screen pixels.
  p.scrollLinked = true;
  // The loop offset still counts; the scroll is then taken off, giving 193.
  EXPECT_EQ(p.GetProperty(0), 200 + 3 - 10);
  EXPECT_EQ(p.GetProperty(1), 150 - 2);
}

TEST_F(UpdateTest, PropertiesOfAFreeTransformedPicture) {
  Game_Picture& p = Picture(1);
  p.ShowFreeTransform(1, 1, {0, 0, 101, 0, 0, 51, 103, 53}, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0,
                      PICTURE_KIND_FREE_TRANSFORM, "a.png");
  p.Update();
  p.loopOffsetY = 1;
  struct Case {
    int32_t selector, value;
  };
  // Selectors 0 and 1 give a centre: the corners average 204 / 4 = 51 and 104 / 4 = 26, and the
  // loop offset makes the latter 27. Selectors 13 to 20 are the corners as x, y pairs, without
  // that offset: 14 stays 0.
  const Case cases[] = {{0, 51}, {1, 27}, {13, 0}, {14, 0}, {15, 101}, {16, 0},
                        {17, 0}, {18, 51}, {19, 103}, {20, 53}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(p.GetProperty(c.selector), c.value);
  }
}

TEST_F(UpdateTest, MouseOverPlainTurnedAndFreeTransformedPictures) {
  GameInfo.shorts[GIS_BehaviourVersion] = 230;
  Shown(1, 100, 100);  // (100, 100)-(140, 120)
  // Centred on (300, 100) and turned upright: 20 wide and 40 high.
  Show{.x = 300, .y = 100, .angle = 900, .anchor = 1, .name = "a.png"}.On(Picture(2));
  Picture(2).Update();
  Picture(3).ShowFreeTransform(1, 1, {400, 300, 500, 300, 400, 400, 500, 350}, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL,
                               0, 0, PICTURE_KIND_FREE_TRANSFORM, "a.png");
  Picture(3).Update();
  struct Case {
    int32_t id, mouseX, mouseY, over;
  };
  // Edges count as inside: 140 hits, 141 misses. Turned, picture 2 covers x 290-310 and y 80-120,
  // so both of its points would give the opposite answer unturned. For picture 3, (490, 380) lies
  // within the bounding box but below the slanted lower edge, which is at y 355 there.
  const Case cases[] = {
      {1, 100, 100, 1}, {1, 140, 120, 1}, {1, 141, 110, 0}, {1, 120, 99, 0},
      {2, 300, 115, 1}, {2, 315, 100, 0},
      {3, 450, 320, 1}, {3, 490, 380, 0}, {3, 400, 300, 1},  // on a corner counts as inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.mouseX << "," << c.mouseY);
    GameInput.mouseX = c.mouseX;
    GameInput.mouseY = c.mouseY;
    EXPECT_EQ(GamePictureList.Find(c.id)->GetProperty(8), c.over);
  }
  Picture(1).Erase(0, 0, NEUTRAL);
  // This point is inside the box the picture had before it was erased.
  GameInput.mouseX = 110;
  GameInput.mouseY = 110;
  EXPECT_EQ(Picture(1).GetProperty(8), 0);
}

// A finished turn rests at its target angle: the box is upright again, and a
// point in its corner is over it.
TEST_F(UpdateTest, MouseOverAPictureWhoseTurnHasFinished) {
  GameInfo.shorts[GIS_BehaviourVersion] = 230;
  Game_Picture& p = Shown(1, 100, 100);  // (100, 100)-(140, 120)
  p.Move(100, 100, 1, 255, 0, 0, 100, 100, 900, NEUTRAL, 0, false);
  p.Update();
  p.Move(100, 100, 1, 255, 0, 10, 100, 100, 0, NEUTRAL, 0, false);
  // Ten updates use up the duration; the eleventh takes the counter to -1, the finished state.
  for (int i = 0; i < 11; ++i) p.Update();
  ASSERT_EQ(p.framesRemaining, -1);
  // The start angle keeps its old value after the turn. A mouse test that still used it would see
  // a box 20 wide and 40 high and miss the point below.
  ASSERT_EQ(p.angleStart, 900);
  GameInput.mouseX = 139;
  GameInput.mouseY = 119;
  EXPECT_EQ(p.GetProperty(8), 1);
}

TEST_F(UpdateTest, PictureText) {
  Shown(3);
  Game_Picture& text = Picture(7);
  // No update follows: with delay 0 the string can be read at once.
  text.ShowText(0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0, "hello");
  struct Case {
    int32_t id;
    std::string text;
  };
  const Case cases[] = {{3, "a.png"}, {7, "hello"}, {5, "<<NotFound>>"}, {8, "<<NotFound>>"}, {-4, "<<NotFound>>"}};
  for (const Case& c : cases) EXPECT_EQ(GetPictureText(c.id), c.text) << c.id;
}

TEST_F(UpdateTest, WatchedPicturesLogTheirDelayedCommandsWhenTheyRun) {
  TestPlayMode = 1;
  Game_Picture& p = Shown(12);
  Move(p, 5, 0, 1);
  EXPECT_EQ(p.delayedTextRows[0].size(), 1u);  // the debug window is closed
  DebugWindowOpen = true;
  WatchedPictures.insert(12);
  // The event and line are written into the trace text when the command is queued, so they must be
  // set before Erase().
  GameErrorContext.mapEventId = 4;
  GameErrorContext.line = 9;
  p.Erase(0, 1, NEUTRAL);
  ASSERT_EQ(p.delayedTextRows[1].size(), 2u);
  EXPECT_EQ(p.delayedTextRows[1][1],
            "# PictureWatch=> 12 <Delete/D>\r\n     -->[MapEv4/" + FormatReportLine(TranslateText("%d行]"), 9));
  Game_Picture unwatched;
  unwatched.id = 13;
  EXPECT_EQ(LogPictureWatch(unwatched, 1), "");
  // Both commands run in the second update, but the move was queued without a trace line, so the
  // erase has to account for the growth.
  const size_t before = GameErrorContext.debugLog.size();
  p.Update();
  p.Update();
  EXPECT_GT(GameErrorContext.debugLog.size(), before + 20);
  EXPECT_TRUE(p.delayedTextRows.empty());
  ResetDebugText();
}

TEST_F(UpdateTest, WatchedPicturesLogTheirDelayedShowsWhenTheyRun) {
  TestPlayMode = 1;
  DebugWindowOpen = true;
  WatchedPictures.insert(12);
  GameErrorContext.mapEventId = 4;
  GameErrorContext.line = 9;
  const std::string line =
      "# PictureWatch=> 12 <New/D>\r\n     -->[MapEv4/" + FormatReportLine(TranslateText("%d行]"), 9);
  struct Case {
    const char* kind;
    void (*queue)(Game_Picture&);
    std::string text;
  };
  const Case cases[] = {
      {"image", [](Game_Picture& p) { Show{.delay = 1, .name = "a.png"}.On(p); }, "a.png"},
      {"corners",
       [](Game_Picture& p) {
         p.ShowFreeTransform(1, 1, {0, 0, 9, 0, 0, 9, 9, 9}, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 1, 0,
                             PICTURE_KIND_FREE_TRANSFORM, "a.png");
       },
       "a.png"},
      {"string", [](Game_Picture& p) { p.ShowText(0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 1, 0, "hi"); }, "hi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Game_Picture& p = Picture(12);
    c.queue(p);
    ASSERT_EQ(p.delayedTextRows.size(), 1u);
    // The first string is the show's own file name or text; the trace line comes second.
    EXPECT_EQ(p.delayedTextRows[0], (std::vector<std::string>{c.text, line}));
    const size_t before = GameErrorContext.debugLog.size();
    p.Update();
    p.Update();
    EXPECT_TRUE(p.delayedTextRows.empty());
    // Searching from the old end of the log keeps a line from an earlier case from satisfying this
    // one.
    EXPECT_NE(GameErrorContext.debugLog.find("<New/D>", before), std::string::npos);
  }
  ResetDebugText();
}

}  // namespace
}  // namespace picture_test
