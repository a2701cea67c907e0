// The save-data commands as a script gives them their file: a slot number, or
// a file name in a string variable whose escaped and doubled backslashes
// become one; a name outside the game folder is refused with its report, and
// a parallel event may not load.
#include <filesystem>

#include "gamedata/game_paths.h"
#include "interpreter/interpreter_fixture.h"
#include "platform/regular_file.h"
#include "savedata/live_load.h"
#include "savedata/save_store.h"

namespace interp_test {
namespace {

namespace fs = std::filesystem;

std::string OutsideGameFolderText() {
  return TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
}

class SaveDataCommands : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    SetGameFolder(fs::current_path().string());
    fs::create_directories("Save");
  }
  // Runs the commands once on the main interpreter, the string variables set
  // first; returns the text of the last report ("" for none).
  std::string RunWithStrings(EventCommandList commands, const std::vector<std::string>& strings) {
    GameErrorContext.lastErrorText.clear();
    Common(0, std::move(commands));
    Begin();
    for (size_t i = 0; i < strings.size(); ++i) GameVariables.SetString(S + static_cast<int32_t>(i), strings[i]);
    GameSystem.reservedCommonEvent = 0;
    Frame();
    FlushPendingSaveFiles();
    return GameErrorContext.lastErrorText;
  }
};

TEST_F(SaveDataCommands, SaveNamesTheFileBySlotOrByCleanedName) {
  struct Case {
    int32_t nameArg;
    std::string text;  // held by string variable 0
    const char* file;
  };
  const Case cases[] = {
      {3, "", "Save/SaveData03.sav"},
      {V + 5, "", "Save/SaveData04.sav"},
      {S, "Save\\\\Doubled.sav", "Save/Doubled.sav"},
      {S, "Save\\\\\\\\Four.sav", "Save/Four.sav"},
      {S, "Save\x01\x02\x01" "Escaped.sav", "Save/Escaped.sav"},
      {S, "Save\x01\x02\x01\\Mixed.sav", "Save/Mixed.sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string report = RunWithStrings({Set(V + 5, 4), Cmd(CMD_LOAD_GAME, {0, c.nameArg})}, {c.text});
    EXPECT_EQ(report, "");
    EXPECT_TRUE(fs::is_regular_file(c.file));
  }
  // A save variable written into the file a string names, then read back from it.
  const std::string report = RunWithStrings(
      {Cmd(CMD_WRITE_SAVE_VARIABLE, {77, S, V + 2}), Cmd(CMD_READ_SAVE_VARIABLE, {V + 3, S, V + 2})},
      {"Save\x01\x02\x01\\Doubled.sav"});
  EXPECT_EQ(report, "");
  EXPECT_EQ(Var(3), 77);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(0, V + 2, "Save\\Doubled.sav"), 77);
}

TEST_F(SaveDataCommands, NamesOutsideTheGameFolderAreReportedAndNothingMoves) {
  const std::string up = "../" + fs::current_path().filename().string() + "-save.sav";
  for (const std::string& name : {up, std::string("Save/./x.sav"), std::string("C:x.sav"), std::string("%TEMP%x.sav")}) {
    SCOPED_TRACE(name);
    for (const Data_EventCommand& command :
         {Cmd(CMD_LOAD_GAME, {0, S}), Cmd(CMD_LOAD_GAME, {1, S}), Cmd(CMD_WRITE_SAVE_VARIABLE, {5, S, V}),
          Cmd(CMD_READ_SAVE_VARIABLE, {V + 1, S, V})}) {
      const std::string report = RunWithStrings({Set(V + 1, 9), command, Set(V + 2, 1)}, {name});
      EXPECT_EQ(report.rfind(OutsideGameFolderText() + "\n" + name + "\n", 0), 0u) << report;
      EXPECT_EQ(Var(1), 9);  // nothing was read
      EXPECT_EQ(Var(2), 1);  // the script goes on
    }
  }
  EXPECT_FALSE(fs::exists(fs::current_path().parent_path() / up));
  EXPECT_TRUE(fs::is_empty("Save"));
}

TEST_F(SaveDataCommands, ANameOfMillionsOfBackslashesIsCleanedInOnePass) {
  // Each doubled backslash replaced from the start again took hours for these.
  const std::string name = std::string(size_t{8} << 20, '\\') + "x.sav";
  const std::string report = RunWithStrings({Cmd(CMD_READ_SAVE_VARIABLE, {V + 1, S, V})}, {name});
  EXPECT_EQ(report.rfind(OutsideGameFolderText() + "\n\\x.sav\n", 0), 0u) << report.substr(0, 200);
}

// A name that passes the text test but leads outside through a link neither
// writes there nor loads from there.
TEST_F(SaveDataCommands, LinksOutOfTheGameFolderReachNothing) {
  const TempFolder outside;
  outside.Write("Out.sav", "not a save");
  fs::create_directory_symlink(outside.path(), "Out");
  fs::create_symlink(outside.path() / "Out.sav", "Save/Linked.sav");
  for (const char* name : {"Out/Slot.sav", "Save/Linked.sav", "Out/Out.sav"}) {
    SCOPED_TRACE(name);
    RunWithStrings({Cmd(CMD_LOAD_GAME, {0, S}), Cmd(CMD_WRITE_SAVE_VARIABLE, {5, S, V}), Cmd(CMD_LOAD_GAME, {1, S})},
                   {name});
    EXPECT_FALSE(ApplyPendingLiveLoad());
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(outside.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Out.sav"});
  EXPECT_EQ(ReadFileText(outside.path() / "Out.sav"), "not a save");
}

TEST_F(SaveDataCommands, AParallelEventMayNotLoad) {
  ASSERT_TRUE(SaveGameToFile(1, SAVE_DEFAULT_NAME));
  const std::string refusal = TranslateText("【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！");
  Common(1, {Cmd(CMD_LOAD_GAME, {1, 1}), Add(V + 0, 1)}, 0x03);  // parallel, always
  Begin();
  for (int frame = 1; frame <= 2; ++frame) {
    GameErrorContext.lastErrorText.clear();
    Frame();
    EXPECT_EQ(GameErrorContext.lastErrorText.rfind(refusal + "\n", 0), 0u) << GameErrorContext.lastErrorText;
    EXPECT_EQ(Var(0), frame);  // refused every time, and the event goes on
    EXPECT_EQ(LoadedThisFrame, 0);
    EXPECT_FALSE(ApplyPendingLiveLoad());
  }
}

}  // namespace
}  // namespace interp_test
