// A rich text on a 640 x 480 headless screen: window scale 1, tile size 16,
// plain fonts on the installed Japanese face, a colour table of 20 entries,
// every report and every kit draw of the text recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "presentation/rich_text.h"
#include "presentation/rich_text_draw.h"
#include "presentation/text_tokens.h"
#include "shell/game_reset.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"
#include "support/game_screen_size.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace rich_text_test {

inline std::vector<RecordedReport>& Reports() { return RecordedReports(); }

// The colour of table entry i: red i, green 100, blue 200.
inline uint32_t Entry(int i) { return PackColor(i, 100, 200); }

class RichTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    SetGameScreenAndBackScreen();
    RecordErrorReports();
    GameSystem.gameState = 1;
    ChipSize = 16;
    FramesPerTick = 1;
    GameSystem.systemVersion.platformId = 2;
    SetVersion(300);
    SetByte(GIB_ChipSize, 16);
    SetByte(GIB_FontSmoothing, 1);
    SetByte(GIB_TextSpacing1, 6);
    SelectDefaultFont();
    GameScreen.baseFontSize = 16;
    GameScreen.rubyFontSize = 8;
    GameScreen.textShadow = 0;
    SystemDatabase.kind = DB_KIND_SYSTEM;
    SystemDatabase.EnsureTypeCount(13);
    SystemDatabase.ResizeType(12, 20);
    SystemDatabase.types[12].itemCodes = {1000, 1001, 1002};
    for (int i = 0; i < 20; ++i) {
      SystemDatabase.SetNumber(12, i, 0, i);
      SystemDatabase.SetNumber(12, i, 1, 100);
      SystemDatabase.SetNumber(12, i, 2, 200);
    }
    RecordRichTextDrawsForTests(&draws_);
  }
  void TearDown() override {
    RecordRichTextDrawsForTests(nullptr);
    ResetProgramState();
  }

  static void SetByte(int index, int value) { GameInfo.bytes[static_cast<size_t>(index)] = static_cast<int8_t>(value); }
  static void SetVersion(int v) {
    GameInfo.shorts[GIS_BehaviourVersion] = static_cast<int16_t>(v);
    GameSystem.legacyTextSpacing = v <= 202 ? 1 : 0;
  }

  // Measures the text, then draws it whole; the draws of that drawing.
  std::vector<RichTextDrawCall> Show(const std::string& source, double angle = 0.0, double scale = 1.0) {
    rt_.sourceText = source;
    rt_.instant = 1;
    rt_.Measure(nullptr, nullptr);
    draws_.clear();
    rt_.Draw(1, angle, scale, scale);
    return draws_;
  }
  // The font handle the pass uses for plain text of `size` game units.
  int Handle(int size, int type = 0, int edge = 0) const {
    return GameFontTable.FindFontHandle(type, edge, GameFontTable.defaultAntialias, size * WindowScale);
  }
  static int Width(const std::string& s, int handle) {
    return MeasureTextWithFont(s.c_str(), static_cast<int>(s.size()), handle, 0);
  }

  TempCurrentFolder here_;
  Game_RichText rt_;
  std::vector<RichTextDrawCall> draws_;
};

inline std::string Ruby(const std::string& base, const std::string& annotation) {
  return std::string("\x01\x02\x09", 3) + base + "," + annotation + "]";
}
inline std::string Image(const std::string& argument) { return std::string("\x01\x02\x17", 3) + argument + "]"; }

}  // namespace rich_text_test
