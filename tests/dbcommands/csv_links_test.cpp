// CSV export and import (251) through links inside the game folder that lead
// out of it: refused with the path message, nothing written or read outside.
#include <filesystem>
#include <string>

#include "db_command_fixture.h"
#include "support/temp_folder.h"

namespace dbcmd_test {
namespace {

namespace fs = std::filesystem;

const char* const kPathMessage = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

TEST_F(DbCommands, CsvThroughLinksOutOfTheGameFolderIsRefused) {
  TempFolder outside;
  const std::string secret = "Count,Label,Slot\r\n77,stolen,1\r\n";
  outside.Write("secret.csv", secret);
  fs::create_directory_symlink(outside.path(), "away");
  fs::create_symlink(outside.path() / "secret.csv", "linked.csv");
  fs::create_directories("Save");
  fs::create_symlink(outside.path() / "new.csv", "Save/dangling.csv");  // leads to a file not made yet
  struct Case {
    const char* what;
    int32_t flags;
    const char* name;
  } const cases[] = {
      {"export into a linked folder", EXPORT, "away/bag.csv"},
      {"export over a linked file", EXPORT, "linked.csv"},
      {"export through a link to nothing yet", EXPORT, "Save/dangling.csv"},
      {"import of a linked file", IMPORT, "linked.csv"},
      {"import from a linked folder", IMPORT, "away/secret.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(CMD_DATABASE_CSV, {0, 0, 0, c.flags, 3}, {c.name});
    EXPECT_EQ(LastError().substr(0, LastError().find('\n')), kPathMessage);
    EXPECT_EQ(VariableDatabase.GetNumber(0, 0, 0), 5);
    EXPECT_EQ(VariableDatabase.GetRecordCount(0), 3);
  }
  EXPECT_FALSE(fs::exists(outside.path() / "bag.csv"));
  EXPECT_FALSE(fs::exists(outside.path() / "new.csv"));
  EXPECT_EQ(ReadFileText(outside.path() / "secret.csv"), secret);
  // A link that stays inside the game folder is the game's own business.
  fs::create_directories("data");
  fs::create_directory_symlink("data", "inside");
  Run(CMD_DATABASE_CSV, {0, 0, 0, EXPORT, 3}, {"inside/bag.csv"});
  EXPECT_EQ(LastError(), "");
  EXPECT_TRUE(fs::exists("data/bag.csv"));
}

}  // namespace
}  // namespace dbcmd_test
