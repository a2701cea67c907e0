// Arbitrary bytes through the control-code expansion (every mode) and the
// token conversions. The first byte picks the options; a small game state
// gives the value escapes something to read, including texts that hold
// escapes and damaged tokens themselves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"

#include "fuzz_files.h"

namespace {

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  // Reports would be written for nearly every input; keep the output quiet.
  MessageLanguage = 2;
  QuietErrorReports();
  GameVariables = Game_Variables(false);
  GameVariables.arrays.assign(VARIABLE_ARRAY_COUNT, std::vector<int32_t>(16, 3));
  GameVariables.strings = {"\\c[2]", std::string("\x01\x7f", 2), "\\udb[0:0:1]", "\\v[\\v[1]]", ""};
  GameVariables.commonSelfNumbers.assign(4, std::vector<int32_t>(COMMON_SELF_CELLS, 1));
  GameVariables.commonSelfStrings.assign(4, std::vector<std::string>(COMMON_SELF_STRINGS, "\\s[0]"));
  ScreenPixelWidth = 1 << 20;
  TestPlayMode = 1;
  InstalledTextCodeHooks.pictureText = [](int32_t id) { return id == 1 ? std::string("\\pic[1]\\s[1]") : std::string(); };
  for (Data_Database* db : {&UserDatabase, &VariableDatabase, &SystemDatabase}) {
    db->types.assign(1, Data_DatabaseType{});
    db->types[0].itemCodes = {1000, 2000};
    db->types[0].rows.resize(1);
    db->types[0].rows[0].numbers = {7};
    db->types[0].rows[0].strings = {"\\udb[0:0]\\s[2]"};
    db->definitions.assign(1, Data_DatabaseTypeDef{});
    db->definitions[0].typeName = "\\sdb[0:0:1]";
    db->definitions[0].dataNames = {"\\cdb[0]"};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string prefix = "@1\n\\v[0]", suffix = "\\c[1";

  const std::string expanded = ExpandTextCodes(text, 1, options & 3, (options >> 2) & 3, options & 0x10,
                                               options & 0x20, &prefix, &suffix, options & 0x40);
  TokensToEscapeText(expanded);
  TokensToEditText(expanded);
  RestoreLiteralBackslashes(expanded);
  ScanTextCodes(text, options & 0x80);

  const std::string upgraded = UpgradeOldTextTokens(text);
  TokensToEscapeText(upgraded);
  TokensToEditText(text);
  RestoreLiteralBackslashes(text);
  return 0;
}
