/*
 * Drives the system variables through two stores, the running game's GameVariables and a save
 * slot's store, by writing a number to an index and reading it back. The fixture starts from a
 * fresh program with a 640 x 480 screen and gives the slot its own copy of the screen record, so a
 * test can tell a write to the copy from one that reaches the live game. Tests with several
 * starting states call SetUp again or set the globals between cases, because the state is shared
 * by the whole process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "presentation/font_table.h"
#include "presentation/font_table_for_tests.h"
#include "presentation/game_screen.h"
#include "presentation/screen_record_handle.h"
#include "shell/game_reset.h"
#include "shellstate/game_download.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"
#include "support/temp_folder.h"

namespace {

class SystemVariables : public testing::Test {
 protected:
  // FreshProgram comes first and the copy last, so the slot's record starts equal to the live one,
  // sizes included. Some tests call this again in a loop to drop what the previous case wrote.
  void SetUp() override {
    FreshProgram();
    ChipSize = 32;
    SetGameScreenSize(640, 480, 2);
    slotScreen = GameScreen;
    slot.systemRecord = ScreenRecordHandle(slotScreen);
  }
  void TearDown() override { ResetProgramState(); }

  static int32_t Read(Game_Variables& store, int32_t index) { return store.GetNumber(VARID_SYSTEM_BASE + index); }
  static void Write(Game_Variables& store, int32_t index, int32_t v) { store.SetNumber(VARID_SYSTEM_BASE + index, v); }

  TempCurrentFolder here;
  // Declared before slot, so it is destroyed after the store whose systemRecord is made from it.
  Game_Screen slotScreen;
  Game_Variables slot{false};
};

// The index counts from VARID_SYSTEM_BASE, which Read and Write add.
struct WriteCase {
  int32_t index;
  int32_t written;
  int32_t readBack;
};

// Widths, clamps, defaults put in by -1, stored and ignored values on the live store.
TEST_F(SystemVariables, WritesStoreClampOrIgnoreAsTheTableSays) {
  // Narrow fields keep the low bits: 70000 in index 5 wraps at 16 bits to 70000 - 65536 = 4464,
  // and 0x1FF in index 14 keeps the byte 0xFF, read as -1. Indexes 116 to 119 ignore the write and
  // still give the 640, 480, 32 and 2 set by SetUp.
  const WriteCase cases[] = {
      {0, 12, 12},           {1, -1, 16},          {2, -1, 304},         {3, -1, 320},
      {4, -1, 85},           {1, 7, 7},            {5, 70000, 4464},     {6, -1, -1},
      {14, 0x1FF, -1},       {14, 300, 44},        {15, 0, 1},           {16, -9, 1},
      {22, 5, 3},            {22, -2, 0},          {23, -7, 0},          {24, 1, 0},
      {25, 3, 3},            {36, 65536 + 5, 5},   {37, -2, -2},         {42, 9, 3},
      {43, 5, 0},            {48, 1, -1},          {51, 200, 0},        {65, 300, 300},
      {74, 5, 1},            {74, 0, 0},           {100, -20, 0},        {113, 4, 0},
      {115, 1, 319},         {116, 0, 640},        {117, 0, 480},        {118, 0, 32},
      {119, 0, 2},           {120, 5, 2},          {120, -3, 0},         {122, 9, 1},
      {123, -9, 0},          {125, 11, 10},        {125, 0, 1},          {127, 2, 1},
      {129, 20000, 10000},   {130, -5, 0},         {131, -200000, -99999}, {132, 200000, 99999},
      {134, 7, 1},           {135, -7, 0},         {139, 3, 1},          {34, 5, -1},
      {58, 5, -1},           {142, 5, -1},         {138, 7, 0},          {138, 2, 2},
      {138, 1, 1},           {138, 0, 0},          {39, 1, 0},           {39, -1, 0},
  };
  for (const auto& c : cases) {
    // Several indexes appear more than once, so each case needs a fresh state.
    SetUp();
    GameInfo.bytes[GIB_ChipSize] = 32;
    Write(GameVariables, c.index, c.written);
    EXPECT_EQ(Read(GameVariables, c.index), c.readBack) << "index " << c.index << " written " << c.written;
  }
  // These calls take the bare index, as adding the base to the extremes could overflow.
  for (int32_t index : {INT_MIN, -1, 142, INT_MAX}) {
    GameVariables.WriteSystemVariable(index, 1);
    EXPECT_EQ(GameVariables.ReadSystemVariable(index), -1) << index;
  }
}

TEST_F(SystemVariables, ChoiceMarginsFollowTheBehaviourVersion) {
  // 229 and 230 sit on both sides of the limit: below 230 the write is dropped and the starting
  // value stays.
  for (int version : {229, 230}) {
    SetUp();
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(version);
    const int32_t x = Read(GameVariables, 26), y = Read(GameVariables, 27);
    Write(GameVariables, 26, x + 9);
    Write(GameVariables, 27, y + 8);
    EXPECT_EQ(Read(GameVariables, 26), version >= 230 ? x + 9 : x) << version;
    EXPECT_EQ(Read(GameVariables, 27), version >= 230 ? y + 8 : y) << version;
  }
}

// A save slot's store writes its own copy of the screen record; live rows
// reach the running game whichever store asks.
TEST_F(SystemVariables, ScreenRecordRowsUseTheStoresCopyAndLiveRowsTheLiveOwner) {
  struct Case {
    int32_t index;
    bool live;
  };
  for (const Case c : {Case{0, false}, Case{25, false}, Case{52, false}, Case{129, false}, Case{21, true},
                       Case{23, true}, Case{87, true}, Case{75, true}, Case{83, true}}) {
    const int32_t before = Read(GameVariables, c.index);
    // Index 52 holds a key code, so it gets 150 in place of 77.
    const int32_t value = c.index == 52 ? 150 : 77;
    Write(slot, c.index, value);
    EXPECT_EQ(Read(slot, c.index), value) << c.index;
    EXPECT_EQ(Read(GameVariables, c.index), c.live ? value : before) << c.index;
  }
}

// The same reads on the live store give other values, such as 319 for index 115 and -1 for 142, so
// the zeros come from the absent record.
TEST_F(SystemVariables, AStoreWithoutScreenRecordReadsZeroAndKeepsNothing) {
  Game_Variables bare{false};
  for (int32_t index : {0, 13, 34, 115, 142}) EXPECT_EQ(Read(bare, index), 0) << index;
  Write(bare, 0, 5);
  EXPECT_EQ(Read(GameVariables, 0), 0);
}

TEST_F(SystemVariables, KeyConfigurationSwapsSlotsAndReadsBack) {
  Write(GameVariables, 52, 145);  // the cancel key's code: the two swap
  EXPECT_EQ(Read(GameVariables, 52), 145);
  EXPECT_EQ(Read(GameVariables, 53), 144);
  Write(GameVariables, 55, 302);
  EXPECT_EQ(Read(GameVariables, 55), 302);
  EXPECT_EQ(Read(GameVariables, 56), 301);
}

TEST_F(SystemVariables, DownloadValuesAreTheJobsAndOnlyMinusOneStopsIt) {
  PublishedDownload.received = 1234;
  PublishedDownload.total = -1;
  PublishedDownload.result = 0;
  EXPECT_EQ(Read(GameVariables, 43), 1234);
  EXPECT_EQ(Read(GameVariables, 44), -1);
  Write(GameVariables, 48, 1);
  EXPECT_EQ(Read(GameVariables, 48), 0);
  Write(GameVariables, 43, 9);
  EXPECT_EQ(Read(GameVariables, 43), 1234);
}

int g_fontDeletes = 0;

TEST_F(SystemVariables, FontThicknessClearsHandlesWhenTheWrittenValueDiffers) {
  FontTableKitCalls calls = KitFontTableCalls();
  // The lambda captures nothing, hence the global counter; the comma expression counts the call
  // and returns 0.
  calls.deleteAllFonts = [] { return ++g_fontDeletes, 0; };
  SetFontTableKitCalls(calls);
  struct Case {
    int32_t held, written, stored;
    bool cleared;
  };
  // The written value is compared before it is clamped: 11 over a held 10 is stored as 10 again,
  // yet the handles are cleared.
  for (const Case c : {Case{10, 11, 10, true}, Case{10, 10, 10, false}, Case{5, 7, 7, true}, Case{1, -4, 1, true}}) {
    GameScreen.fontThickness = c.held;
    g_fontDeletes = 0;
    Write(GameVariables, 125, c.written);
    EXPECT_EQ(GameScreen.fontThickness, c.stored) << c.written;
    EXPECT_EQ(g_fontDeletes > 0, c.cleared) << c.written;
  }
}

// Scroll in pixels: the clamps of looping and plain maps, and the read's wrap.
TEST_F(SystemVariables, MapScrollClampsByLoopingAndReadsInPixels) {
  struct Case {
    int32_t w, h;
    bool loopX, loopY;
    int32_t index, written, displayAfter, readBack;
  };
  // The display fields hold four units per pixel. A plain map 30 chips wide is 960 pixels, so x
  // stops at 960 - 640 = 320, stored as 1280. Vertically 640 - 480 = 160, and the limit lies one
  // pixel further at 161. Looping maps may go below zero, and a y of 401 reads back one map height
  // lower, as -239.
  const Case cases[] = {
      {30, 20, false, false, 104, 5000, 1280, 320},
      {30, 20, false, false, 104, -50, 0, 0},
      {30, 20, true, false, 104, -5000, 4 * (1 - 320), 1 - 320},
      {30, 20, true, false, 104, 5000, 4 * 640, 640},
      {30, 20, false, false, 105, 9999, 4 * (5 * 32 + 1), 161},
      {30, 20, false, true, 105, -9999, 4 * -241, -241},
      {30, 20, false, true, 105, 9999, 4 * 401, 401 - 640},
      {0, 0, false, false, 104, 100, 0, 0},  // no map: nothing to scroll, nothing to divide by
      {0, 0, true, true, 105, 100, 0, 0},
  };
  for (const auto& c : cases) {
    GameMap.width = c.w;
    GameMap.height = c.h;
    GameMap.loopX = c.loopX;
    GameMap.loopY = c.loopY;
    GameMap.displayX = GameMap.displayY = 0;
    Write(GameVariables, c.index, c.written);
    EXPECT_EQ(c.index == 104 ? GameMap.displayX : GameMap.displayY, c.displayAfter) << c.index << " " << c.written;
    EXPECT_EQ(Read(GameVariables, c.index), c.readBack) << c.index << " " << c.written;
  }
  // A save slot's store never moves the running map.
  GameMap.width = 30;
  // The last case left a map of 0 x 0, where even a live write stays at 0. With the width back at
  // 30, a live write of 100 would give 400.
  GameMap.displayX = 0;
  Write(slot, 104, 100);
  EXPECT_EQ(GameMap.displayX, 0);
}

// The headless display is 1920 x 1080; a 640 x 480 game fits it up to 225 %.
TEST_F(SystemVariables, WindowScaleIsLimitedByTheDisplayAndAtLeastAQuarter) {
  SetGameScreenSize();
  // The height decides the upper limit: 1080 / 480 = 2.25, while 1920 / 640 would allow 3. These
  // scales are exact in binary, so the cast to percent below loses nothing.
  for (const auto& [written, scale] : {std::pair{10, 0.25}, std::pair{150, 1.5}, std::pair{400, 2.25}}) {
    Write(GameVariables, 137, written);
    EXPECT_DOUBLE_EQ(GetWindowScale(), scale) << written;
    EXPECT_EQ(Read(GameVariables, 137), static_cast<int32_t>(scale * 100)) << written;
  }
}

TEST_F(SystemVariables, LanguageMinusOneTakesTheBasicDataSetting) {
  GameInfo.bytes[GIB_MessageLanguage] = 1;
  // Each row gives the written value, the language read back and the stored choice. Only -1 keeps
  // the two apart: the choice stays -1 while the read gives the basic data's 1.
  for (const auto& [written, inForce, choice] : {std::tuple{0, 0, 0}, std::tuple{7, 1, 1}, std::tuple{-5, 0, 0},
                                                 std::tuple{-1, 1, -1}}) {
    Write(GameVariables, 141, written);
    EXPECT_EQ(Read(GameVariables, 141), inForce) << written;
    EXPECT_EQ(GameScreen.languageSetting, choice) << written;
  }
  // A setting the catalogue has no texts for is taken as it stands, as at load.
  GameInfo.bytes[GIB_MessageLanguage] = 2;
  Write(GameVariables, 141, -1);
  EXPECT_EQ(Read(GameVariables, 141), 2);
  MessageLanguage = 1;
}

// The clock follows the UTC switch and the offset; TZ is set to a zone nine
// hours east of UTC so the two readings differ.
TEST_F(SystemVariables, ClockReadsUtcOrLocalTimePlusTheOffset) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; old is only tested for null
  // afterwards.
  const std::string saved = old ? old : "";
  // POSIX counts offsets westward, so -9 means nine hours ahead of UTC.
  setenv("TZ", "JST-9", 1);
  tzset();
  Write(GameVariables, 75, 1);
  const int32_t utcHour = Read(GameVariables, 80);
  Write(GameVariables, 75, 0);
  const int32_t localHour = Read(GameVariables, 80);
  // Adding 24 keeps the difference positive past midnight: 20 UTC is 5 local, and (5 - 20 + 24) %
  // 24 = 9.
  EXPECT_EQ((localHour - utcHour + 24) % 24, 9);
  Write(GameVariables, 75, 1);
  Write(GameVariables, 83, 2 * 3600);
  EXPECT_EQ(Read(GameVariables, 80), (utcHour + 2) % 24);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The offset goes back to 0 first, since two extra hours could reach into the next day, month or
  // year.
  Write(GameVariables, 83, 0);
  EXPECT_EQ(Read(GameVariables, 77), utc.tm_year + 1900);
  EXPECT_EQ(Read(GameVariables, 78), utc.tm_mon + 1);
  // The zone belongs to the whole process. The checks above are EXPECTs, which do not leave the
  // test on failure, so the restore is still reached.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(SystemVariables, MillisecondsIntoTheSecondStayBelowTwoThousand) {
  for (int mark : {0, 1000000, -5, INT_MAX}) {
    GameSystem.frame.secondMark = mark;
    const int32_t v = Read(GameVariables, 30);
    EXPECT_GE(v, 0) << mark;
    EXPECT_LE(v, 1999) << mark;
  }
}

// Every index written with the extremes: nothing but the row's own effect
// (the sanitizer build catches overflow on the way).
TEST_F(SystemVariables, ExtremeValuesAreTakenByEveryIndex) {
  // With a map of size 0 the scroll writes would stop at 0 and skip the arithmetic under test.
  GameMap.width = 30;
  GameMap.height = 20;
  for (int32_t value : {INT_MIN, INT_MAX, -1, 0}) {
    // Runs past 142, so indexes that read as -1 are written too.
    for (int32_t index = 0; index <= 150; ++index) {
      Write(GameVariables, index, value);
      Write(slot, index, value);
      (void)Read(GameVariables, index);
      (void)Read(slot, index);
    }
  }
  EXPECT_EQ(Read(GameVariables, 115), 319);
}

}  // namespace
