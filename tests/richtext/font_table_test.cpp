// The font table: handle creation and its clearing rule, the three attempts,
// the default face by language, the rendering modes and run-time face changes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "platform/kit_font.h"
#include "presentation/font_table.h"
#include "presentation/font_table_for_tests.h"
#include "presentation/game_screen.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

// Runs the font table against a fake kit that records creations, clearings and error reports
// instead of making fonts. Tests put faces and setting bytes into GameInfo, call SelectDefaultFont
// so that the table takes them up, then request handles or change a face. Results are read from
// two sides, the table's own fields and the fake's records. GetFontHandle takes type and size
// first and edge and antialias last, while FindFontHandle takes type, edge, antialias, size, so
// one font is written in a different order in the two calls.
struct Creation {
  std::string face;
  int size, type, edge;
};

// The kit as the table sees it: faces answered from a set, creations recorded
// and failing for the faces in `failing`.
struct FakeFontKit {
  // Answers the "is it installed" question only; creating a face that is not listed here still
  // succeeds unless it is in `failing`.
  std::set<std::string> installed;
  std::set<std::string> failing;
  std::vector<Creation> creations;
  std::vector<std::string> reports;
  int clears = 0;
  // Starts at 1 so that a made handle differs from both the 0 FindFontHandle gives for a missing
  // one and the -1 of a failed creation.
  int nextHandle = 1;
};
// The kit calls below capture nothing, so they reach the running test's fake through this pointer.
FakeFontKit* g_fake = nullptr;

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    g_fake = &fake_;
    SetFontTableKitCalls({[](const char* face, int) { return g_fake->installed.count(face) ? 1 : 0; },
                          [](const char* face, int size, int, int type, int, int edge, int, int) {
                            g_fake->creations.push_back({face, size, type, edge});
                            return g_fake->failing.count(face) ? -1 : g_fake->nextHandle++;
                          },
                          []() { return ++g_fake->clears, 0; }});
    // Copies the installed hooks and replaces `show` alone, so the other hooks stay as they were.
    ErrorReportHooks hooks = InstalledErrorReportHooks;
    hooks.show = [](int, std::string l1, std::string l2, std::string) { g_fake->reports.push_back(l1 + "|" + l2); };
    InstalledErrorReportHooks = hooks;
  }
  void TearDown() override {
    // Runs while g_fake is still set, so a kit call made during the reset would still find the
    // fake.
    ResetProgramState();
    g_fake = nullptr;
  }
  // The table sees a signed byte: 105 stays 105, but 200 is stored as -56.
  static void SetByte(int index, int value) { GameInfo.bytes[static_cast<size_t>(index)] = static_cast<int8_t>(value); }

  TempCurrentFolder here_;
  FakeFontKit fake_;
  Game_FontTable& table_ = GameFontTable;
};

TEST_F(FontTableTest, TheRequestAfterTheHundredFirstCreationClearsEvenForAnExistingHandle) {
  SelectDefaultFont();
  // All sizes differ, so each request makes a handle. The 101st starts with 100 live handles and
  // does not clear; the next one starts with 101 and does. The -1 asks for the table's default
  // antialias, hence defaultAntialias in the lookups below.
  for (int size = 1; size <= 101; ++size) table_.GetFontHandle(0, size, 5, 0, -1);
  EXPECT_EQ(table_.liveHandleCount, 101);
  const int clearsBefore = fake_.clears;
  // Size 1 exists, yet the 102nd request clears first and makes it again.
  table_.GetFontHandle(0, 1, 5, 0, -1);
  EXPECT_EQ(fake_.clears, clearsBefore + 1);
  EXPECT_EQ(table_.liveHandleCount, 1);
  EXPECT_EQ(fake_.creations.size(), 102u);
  EXPECT_NE(table_.FindFontHandle(0, 0, table_.defaultAntialias, 1), 0);
  // Size 2 was made in the loop and is gone, so the clearing dropped the other sizes too.
  EXPECT_EQ(table_.FindFontHandle(0, 0, table_.defaultAntialias, 2), 0);
  // An existing handle below the limit is not made again.
  table_.GetFontHandle(0, 1, 5, 0, -1);
  EXPECT_EQ(fake_.creations.size(), 102u);
}

TEST_F(FontTableTest, AFailingFaceIsRetriedAfterAClearingThenReportedAndReplaced) {
  GameInfo.strings[GISTR_Font0 + 1] = "Broken Face";
  fake_.installed = {"Meiryo"};
  fake_.failing = {"Broken Face"};
  SelectDefaultFont();
  ASSERT_EQ(table_.defaultFace, "Meiryo");
  const int clearsBefore = fake_.clears;
  table_.GetFontHandle(1, 20, 5, 2, -1);
  // The fake fails by name, so the retry after the clearing fails as well: -1, clear, -1, report,
  // then the default face succeeds.
  ASSERT_EQ(fake_.creations.size(), 3u);
  EXPECT_EQ(fake_.creations[0].face, "Broken Face");
  EXPECT_EQ(fake_.creations[1].face, "Broken Face");
  EXPECT_EQ(fake_.creations[2].face, "Meiryo");
  for (const Creation& c : fake_.creations) {
    EXPECT_EQ(c.type, KIT_FONT_ANTIALIAS_8X8_EDGE) << "an edge of 2 uses the edge type in every attempt";
    EXPECT_EQ(c.edge, 2);
    EXPECT_EQ(c.size, 20);
  }
  EXPECT_EQ(fake_.clears, clearsBefore + 1);
  EXPECT_EQ(fake_.reports, std::vector<std::string>{"Broken Face|This font was not generable."});
  // The slot itself is overwritten, not just this one request.
  EXPECT_EQ(table_.gameFaces[1], "Meiryo");
  // Failed attempts are not counted: three creations leave one live handle.
  EXPECT_EQ(table_.liveHandleCount, 1);
  EXPECT_NE(table_.FindFontHandle(1, 2, 1, 20), 0);
}

TEST_F(FontTableTest, ListsGrowPastTheClearedLengthAndOutOfRangeRequestsStayInside) {
  SelectDefaultFont();
  table_.GetFontHandle(0, 199, 5, 0, 0);
  // A list is indexed by pixel size, so size 199 just fits in 200 entries and size 200 needs 201.
  EXPECT_EQ(table_.handleLists[0].size(), 200u);
  table_.GetFontHandle(0, 200, 5, 0, 0);
  EXPECT_EQ(table_.handleLists[0].size(), 201u);
  // Type 7, edge -3 and a size in the billions come from damaged texts.
  table_.GetFontHandle(7, 2000000000, 5, -3, 0);
  // Without the cap, a list indexed by size would have to grow to two billion entries. The lookup
  // below shows the other limits: type 7 became 3 and edge -3 became 0.
  EXPECT_EQ(fake_.creations.back().size, FONT_TABLE_MAX_PIXEL_SIZE);
  EXPECT_NE(table_.FindFontHandle(3, 0, 0, FONT_TABLE_MAX_PIXEL_SIZE), 0);
  // The opposite ends: size 0 is raised to 1 and edge 12 lowered to 9.
  table_.GetFontHandle(0, 0, 5, 12, 1);
  EXPECT_EQ(fake_.creations.back().size, 1);
  EXPECT_EQ(fake_.creations.back().edge, 9);
  EXPECT_EQ(fake_.creations.back().type, KIT_FONT_ANTIALIAS_8X8_EDGE);
}

struct LanguageCase {
  int byte;
  std::set<std::string> installed;
  const char* expected;
};

TEST_F(FontTableTest, DefaultFaceByLanguageIndex) {
  const LanguageCase cases[] = {
      {0, {"Yu Gothic UI", "Meiryo"}, "Yu Gothic UI"},
      {1, {"Meiryo"}, "Meiryo"},
      {1, {}, "MS Gothic"},  // the fallback even when it is not installed either
      {2, {"Gulim"}, "Gulim"},
      {3, {"新細明體"}, "新細明體"},
      {4, {"KaiTi"}, "KaiTi"},
      {5, {}, "Arial"},
      {105, {"Segoe UI", "Arial"}, "Arial"},   // 105 acts as 5
      {6, {"Times New Roman"}, "Times New Roman"},
      {7, {}, "Arial"},
      {108, {"Arial"}, "kept"},                // 8..99 leave the face as it was
      {200, {"Meiryo"}, "Meiryo"},             // -56 as a signed byte: the first row
  };
  for (const LanguageCase& c : cases) {
    // A marker no row can choose, so a language that leaves the face alone is told apart from one
    // that picks a face.
    table_.defaultFace = "kept";
    fake_.installed = c.installed;
    SetByte(GIB_Language, c.byte);
    SelectDefaultFont();
    EXPECT_EQ(table_.defaultFace, c.expected) << "byte " << c.byte;
    EXPECT_EQ(GameScreen.textEntryFace, c.expected);
    // Slot 2 has no face in the data and must follow the new default in each pass, not keep the
    // one filled in by the pass before.
    EXPECT_EQ(table_.gameFaces[2], c.expected) << "an empty game face takes the default";
  }
}

struct ModeCase {
  int byte;
  int sizeFactor, plainType, edgeType, antialias;
};

TEST_F(FontTableTest, RenderingModeBySettingByte) {
  const ModeCase cases[] = {
      {0, 100, KIT_FONT_ANTIALIAS_8X8, KIT_FONT_ANTIALIAS_8X8_EDGE, 1},
      {1, 100, KIT_FONT_PLAIN, KIT_FONT_PLAIN_EDGE, 0},
      {2, 200, KIT_FONT_PLAIN, KIT_FONT_PLAIN_EDGE, 0},  // the flag keeps the 0 of mode 1
      {0, 100, KIT_FONT_ANTIALIAS_8X8, KIT_FONT_ANTIALIAS_8X8_EDGE, 1},
      {2, 200, KIT_FONT_PLAIN, KIT_FONT_PLAIN_EDGE, 1},  // and the 1 of mode 0
      {9, 100, KIT_FONT_PLAIN, KIT_FONT_PLAIN_EDGE, 1},  // types kept from the mode before
  };
  // Nothing is reset between rows, so their order is part of the test. Byte 2 keeps the antialias
  // flag of the row before it, and byte 9 after byte 2 changes only the size factor, from 200 back
  // to 100.
  for (const ModeCase& c : cases) {
    SetByte(GIB_FontSmoothing, c.byte);
    SelectDefaultFont();
    EXPECT_EQ(table_.sizeFactor, c.sizeFactor) << c.byte;
    EXPECT_EQ(table_.plainRenderType, c.plainType) << c.byte;
    EXPECT_EQ(table_.edgeRenderType, c.edgeType) << c.byte;
    EXPECT_EQ(table_.defaultAntialias, c.antialias) << c.byte;
    EXPECT_EQ(table_.codePage, 65001);
  }
}

struct FaceCase {
  int slot;
  const char* face;
  int status;
  // Null for slot 4, which sets the text-entry face and has no game face.
  const char* gameFace;   // game face of the slot afterwards (slots 0..3)
  const char* entryFace;  // text-entry face afterwards
};

TEST_F(FontTableTest, SetGameFontFaceStatuses) {
  fake_.installed = {"Meiryo", "Gulim"};
  GameInfo.strings[GISTR_Font0 + 1] = "DataFace";
  SelectDefaultFont();
  // Status 1 is a face found, -1 one not installed and 0 an empty name. State carries over: the
  // second row must fall back to the default Meiryo, not to the Gulim set by the first.
  const FaceCase cases[] = {
      {0, "Gulim", 1, "Gulim", "Meiryo"},
      {0, "Missing", -1, "Meiryo", "Meiryo"},  // no data face: the default
      {1, "Missing", -1, "DataFace", "Meiryo"},
      {2, "", 0, "Meiryo", "Meiryo"},
      {4, "Gulim", 1, nullptr, "Gulim"},
      {4, "Missing", -1, nullptr, "Meiryo"},
  };
  for (const FaceCase& c : cases) {
    const int clears = fake_.clears;
    EXPECT_TRUE(SetGameFontFace(c.slot, c.face));
    EXPECT_EQ(GameScreen.fontSlotStatus.at(static_cast<size_t>(c.slot)), c.status) << c.slot << c.face;
    // The requested name is kept as given, even when another face is used in its place.
    EXPECT_EQ(GameScreen.fontFaces.at(static_cast<size_t>(c.slot)), c.face);
    if (c.gameFace) { EXPECT_EQ(table_.gameFaces[static_cast<size_t>(c.slot)], c.gameFace) << c.slot << c.face; }
    EXPECT_EQ(GameScreen.textEntryFace, c.entryFace);
    // Every row clears once, including the empty and missing names, so handles made with the
    // former face are not handed out again.
    EXPECT_EQ(fake_.clears, clears + 1);
  }
  // Slots outside 0..4 write nowhere.
  EXPECT_TRUE(SetGameFontFace(5, "Gulim"));
  // These calls still return true; the list staying at five entries shows that nothing was added.
  EXPECT_TRUE(SetGameFontFace(-1, "Gulim"));
  EXPECT_EQ(GameScreen.fontFaces.size(), 5u);
}

}  // namespace
