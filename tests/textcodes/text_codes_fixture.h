// A small game state for the text-code tests: variables with known values, a
// user, variable and system database with one cell of each kind, system
// variables and strings answered by fakes, and the error reports captured.
#pragma once

#include "gamedata/startup_values.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gamedata/database.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "presentation/text_codes.h"
#include "shell/error_overlay.h"
#include "support/temp_folder.h"

namespace textcodes_test {

struct Report {
  std::string line1, line2, line3;
  bool operator==(const Report&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Report& r) {
  return o << "[" << r.line1 << " | " << r.line2 << " | " << r.line3 << "]";
}

// The reports written by the overlay while a capture runs (the overlay writes
// each one as "error: " line 1, line 2, line 3 and a dashed line).
inline std::vector<Report> ParseReports(const std::string& out) {
  std::vector<Report> reports;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i + 3 < lines.size(); ++i) {
    if (lines[i].rfind("error: ", 0) != 0 || lines[i + 3] != "--------------------") continue;
    reports.push_back({lines[i].substr(7), lines[i + 1], lines[i + 2]});
    i += 3;
  }
  return reports;
}

inline std::string LocationText() {
  std::string location;
  FormatErrorLocation(location);
  return location;
}

struct FakeSystem {
  std::map<int32_t, int32_t> numbers;
  std::map<int32_t, std::string> strings;
  std::vector<std::pair<int32_t, int32_t>> writes;
};
inline FakeSystem gFakeSystem;

// The map, map event and common event every Expand() call passes.
constexpr int32_t kMap = 2;
constexpr int32_t kMapEvent = 5;
constexpr int32_t kCommonEvent = 3;

inline void FillDatabase(Data_Database& db, const std::string& typeName, const std::string& rowName, int32_t number,
                         const std::string& text) {
  db.types.assign(1, Data_DatabaseType{});
  Data_DatabaseType& type = db.types[0];
  type.itemCodes = {1000, 2000};  // item 0 a number, item 1 a string
  type.rows.resize(2);
  for (size_t r = 0; r < 2; ++r) {
    type.rows[r].numbers = {number + static_cast<int32_t>(r)};
    type.rows[r].strings = {text + std::to_string(r)};
  }
  db.definitions.assign(1, Data_DatabaseTypeDef{});
  db.definitions[0].typeName = typeName;
  db.definitions[0].dataNames = {rowName + "0", rowName + "1"};
}

class TextCodesTest : public testing::Test {
 protected:
  void SetUp() override {
    FreshProgram();
    MessageLanguage = 0;
    InstalledTextCodeHooks = TextCodeHooks{};
    ScreenPixelWidth = 640;
    TestPlayMode = 0;
    gFakeSystem = FakeSystem{};
    InstalledVariableStoreHooks = VariableStoreHooks{};
    InstalledVariableStoreHooks.readSystemVariable = [](Game_Variables&, int32_t i) {
      auto it = gFakeSystem.numbers.find(i);
      return it == gFakeSystem.numbers.end() ? 0 : it->second;
    };
    InstalledVariableStoreHooks.writeSystemVariable = [](Game_Variables&, int32_t i, int32_t v) {
      gFakeSystem.writes.emplace_back(i, v);
    };
    InstalledVariableStoreHooks.readSystemString = [](Game_Variables&, int32_t i) {
      auto it = gFakeSystem.strings.find(i);
      return it == gFakeSystem.strings.end() ? std::string() : it->second;
    };

    ResetDatabases();
    FillDatabase(UserDatabase, "UserType", "urow", 100, "utext");
    FillDatabase(VariableDatabase, "VarType", "crow", 200, "ctext");
    FillDatabase(SystemDatabase, "SysType", "srow", 300, "stext");

    GameVariables = Game_Variables(false);
    GameVariables.arrays.assign(VARIABLE_ARRAY_COUNT, std::vector<int32_t>(100, 0));
    GameVariables.strings.assign(10, std::string());
    GameVariables.commonSelfNumbers.assign(10, std::vector<int32_t>(COMMON_SELF_CELLS, 0));
    GameVariables.commonSelfStrings.assign(10, std::vector<std::string>(COMMON_SELF_STRINGS));
  }

  void TearDown() override { ResetProgramState(); }

  static std::string Expand(const std::string& text, bool valuesOnly = false) {
    return ExpandTextCodes(text, kMapEvent, kCommonEvent, kMap, valuesOnly);
  }

  // Runs `f` and returns the reports it made.
  template <class F>
  static std::vector<Report> Reports(F&& f) {
    testing::internal::CaptureStderr();
    f();
    return ParseReports(testing::internal::GetCapturedStderr());
  }

  TempCurrentFolder here_;  // reports write the error log into the current folder
};

}  // namespace textcodes_test
