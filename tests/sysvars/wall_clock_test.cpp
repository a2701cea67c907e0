#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "platform/kit_clock.h"
#include "platform/kit_clock_for_tests.h"
#include "platform/kit_core.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_window.h"
#include "gamedata/startup_values.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"
#include "support/temp_folder.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
    tzset();
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
    tzset();
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class WallClock : public testing::Test {
 protected:
  void SetUp() override { FreshProgram(); }
  void TearDown() override { ResetProgramState(); }

  static int32_t Read(int32_t index) { return GameVariables.GetNumber(VARID_SYSTEM_BASE + index); }
  static void Write(int32_t index, int32_t v) { GameVariables.SetNumber(VARID_SYSTEM_BASE + index, v); }
  // year, month, day, hour, minute, second as the game reads them
  static std::array<int32_t, 6> Calendar() {
    return {Read(77), Read(78), Read(79), Read(80), Read(81), Read(82)};
  }

  TempCurrentFolder here;
};

struct ClockCase {
  const char* start;   // VESK_CLOCK
  const char* tz;
  int32_t utcMode;     // 75
  int32_t offset;      // 83, seconds
  int64_t waitedMs;    // virtual time passed before reading
  std::array<int32_t, 6> expected;
};

// 1700000000 is 2023-11-14 22:13:20 UTC.
TEST_F(WallClock, FixedStartGivesTheSameCalendarInEveryZoneAndMode) {
  const ClockCase cases[] = {
      {"1700000000", "UTC0", 1, 0, 0, {2023, 11, 14, 22, 13, 20}},
      {"1700000000", "JST-9", 1, 0, 0, {2023, 11, 14, 22, 13, 20}},
      {"1700000000", "JST-9", 0, 0, 0, {2023, 11, 15, 7, 13, 20}},
      {"1700000000", "UTC0", 0, 0, 0, {2023, 11, 14, 22, 13, 20}},
      {"1700000000", "UTC0", 1, 2 * 3600, 0, {2023, 11, 15, 0, 13, 20}},
      {"1700000000", "UTC0", 1, -22 * 3600, 0, {2023, 11, 14, 0, 13, 20}},
      {"1700000000", "UTC0", 1, 0, 45'999, {2023, 11, 14, 22, 14, 5}},
      {"-1", "UTC0", 1, 0, 0, {1969, 12, 31, 23, 59, 59}},
      {"0", "JST-9", 0, 0, 0, {1970, 1, 1, 9, 0, 0}},
  };
  for (const auto& c : cases) {
    FreshProgram();
    ScopedEnv clock("VESK_CLOCK", c.start);
    ScopedEnv zone("TZ", c.tz);
    AdvanceVirtualClock(c.waitedMs * 1000);
    Write(75, c.utcMode);
    Write(83, c.offset);
    EXPECT_EQ(Calendar(), c.expected) << c.start << " " << c.tz << " utc " << c.utcMode << " offset " << c.offset;
  }
}

// Daylight saving is read at the fixed clock too: summer and winter in Berlin.
TEST_F(WallClock, DaylightSavingFollowsTheFixedClock) {
  ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  for (const auto& [start, dst] : {std::pair{"1688169600", 1}, std::pair{"1700000000", 0}}) {
    FreshProgram();
    ScopedEnv clock("VESK_CLOCK", start);
    EXPECT_EQ(Read(76), dst) << start;
  }
}

// A value that is not a whole number leaves the clock on the real time.
TEST_F(WallClock, UnreadableStartIsIgnored) {
  for (const char* start : {"", "12abc", "soon", "99999999999999999999999"}) {
    FreshProgram();
    ScopedEnv clock("VESK_CLOCK", start);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const int64_t read = GetWallClockSeconds();
    EXPECT_GE(read, now) << start;
    EXPECT_LE(read, now + 5) << start;
  }
}

struct DisplayCase {
  int width, height;  // the virtual display
  int32_t written;    // 137, percent
  double scale;
};

// A 640 x 480 game on displays of several sizes; a display of unknown size
// sets no upper limit, and never a window of size 0.
TEST_F(WallClock, WindowScaleFitsTheVirtualDisplaySetByTheTest) {
  const DisplayCase cases[] = {
      {1920, 1080, 400, 2.25}, {1280, 960, 400, 2.0}, {640, 480, 150, 1.0},
      {0, 0, 300, 3.0},        {0, 1080, 300, 3.0},   {320, 240, 100, 0.5},
  };
  for (const auto& c : cases) {
    FreshProgram();
    SetGameScreenSize();
    SetVirtualDisplaySize(c.width, c.height);
    Write(137, c.written);
    EXPECT_DOUBLE_EQ(GetWindowScale(), c.scale) << c.width << "x" << c.height << " " << c.written;
    EXPECT_GT(GetWindowScale(), 0.0);
  }
}

TEST_F(WallClock, TheVirtualDisplayReportsItsSetSizeUntilTheKitIsReset) {
  SetVirtualDisplaySize(800, 600);
  KitRect r;
  ASSERT_TRUE(GetDisplayRect(0, &r));
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  ASSERT_TRUE(GetWindowDisplayUsableRect(&r));
  EXPECT_EQ(r.right, 800);
  FreshProgram();
  ASSERT_TRUE(GetDisplayRect(0, &r));
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1080);
}

}  // namespace
