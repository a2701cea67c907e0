// The file operation, the restart and the extended operation: screenshots
// that decode to the frame shown, folders, copies that never lose the
// destination, deletions that spare the data folder, the extra wait, and
// every path held inside the game folder.
#include <algorithm>
#include <filesystem>
#include <limits>

#include "commands/file_commands.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "interpreter/interpreter_fixture.h"
#include "platform/atomic_file.h"
#include "platform/kit_image.h"
#include "platform/regular_file.h"
#include "presentation/picture_files.h"
#include "savedata/save_store.h"

namespace interp_test {
namespace {

namespace fs = std::filesystem;

// The halves differ in red, green and blue alike (30 80 C0 against E0 E0 20), so swapped channels
// or a mirrored shot cannot pass.
constexpr uint32_t kLeftColour = 0xFF3080C0u, kRightColour = 0xFFE0E020u;
// The report of a path outside the game folder, as shown.
std::string OutsideText() {
  // Goes through the same translation as a shown message, so the comparison does not depend on the
  // language in use.
  return TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
}

// The operation number becomes args[1], after the command code; the failure messages below print
// it from there.
Data_EventCommand FileOp(int32_t op, std::vector<std::string> strings = {}, int32_t value = 0) {
  return Cmd(CMD_FILE_OPERATION, {op, value}, 0, std::move(strings));
}
Data_EventCommand ExtendedOp(int32_t code, std::vector<std::string> strings = {}) {
  return Cmd(CMD_EXTENDED_OPERATION, {code}, 0, std::move(strings));
}

// The shifts 16, 8 and 0 pick red, green and blue: Channel(0xFF3080C0, 16) is 0x30, or 48.
// Returned as a signed int so that differences can be negative.
int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

class FileCommands : public InterpreterTest {
 protected:
  // The game folder and the frame have to stand before any command runs. The screen size is stored
  // because the screenshot test compares it with the decoded image. The frame is painted straight
  // into the back screen's rows; with an odd width the extra column falls to the right half.
  void SetUp() override {
    InterpreterTest::SetUp();
    ExeFolder = Game().string() + "/";
    SetGameFolder(Game().string());
    fs::create_directories(Game() / "Data");
    GetImageSize(KIT_BACK_SCREEN, &ScreenPixelWidth, &ScreenPixelHeight);
    // The frame shown: two halves of different colours.
    KitSurface& screen = KitBackScreen();
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) screen.Row(y)[x] = x < screen.width / 2 ? kLeftColour : kRightColour;
  }
  // The working directory is the game folder and is asked for anew at each call, so a test must
  // not change it midway.
  static fs::path Game() { return fs::current_path(); }
  // Runs the commands once; returns the text of the last report ("" for none).
  std::string Run(EventCommandList commands) {
    // An earlier report would otherwise be returned for a run that reported nothing.
    GameErrorContext.lastErrorText.clear();
    Common(0, std::move(commands));
    Start(0);
    Frame();
    return GameErrorContext.lastErrorText;
  }
  static std::string Text(const fs::path& file) { return ReadFileText(file); }
  // Makes missing parent folders and writes the text byte for byte, with no line-end conversion.
  static void Put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Sorted because the iterator's order is unspecified. Folder links are listed but not entered,
  // and only names are compared, so a changed content needs its own check.
  static std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder outside_;  // a folder beside the game that nothing may reach
};

// Saves the painted frame through each command and reads the file back as an image. JPEG is lossy
// and may differ by 6 in a channel; PNG must match exactly.
TEST_F(FileCommands, ScreenshotsDecodeToTheFrameShown) {
  struct Case {
    const char* what;
    Data_EventCommand command;
    const char* file;
    const char* forgottenName;  // the picture-cache entry the shot replaces; null when none
    int tolerance;
  };
  const Case cases[] = {
      {"JPEG", FileOp(0, {"shot.jpg"}), "shot.jpg", "../shot.jpg", 6},
      {"PNG", FileOp(4, {"Data\\Picture\\shot.png"}), "Data/Picture/shot.png", "Picture/shot.png", 0},
      {"PNG named by a variable", FileOp(4, {"\\s[0].png"}), "named.png", "../named.png", 0},
      {"extended JPEG", ExtendedOp(17, {"Data\\ext.jpg"}), "Data/ext.jpg", nullptr, 6},
  };
  fs::create_directories(Game() / "Data/Picture");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Plants a cache entry for the file about to be overwritten. Entries are named from the Data
    // folder, so a shot in the game folder is "../shot.jpg" and Data\Picture\shot.png is
    // "Picture/shot.png".
    if (c.forgottenName) MutablePictureFileEntries().push_back(PictureFileEntry{c.forgottenName});
    Common(0, {c.command});
    Start(0);
    // Set after Start and before the frame, so that \s[0] expands to "named" when the command
    // runs.
    GameVariables.SetString(S + 0, "named");
    GameErrorContext.lastErrorText.clear();
    Frame();
    EXPECT_EQ(GameErrorContext.lastErrorText, "");
    std::vector<uint8_t> bytes;
    // Asserts stop the test here, as decoding and sampling need the bytes and a valid image.
    ASSERT_TRUE(ReadRegularFile((Game() / c.file).string(), &bytes));
    const int image = CreateImageFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
    ASSERT_GT(image, 0);
    int w = 0, h = 0;
    GetImageSize(image, &w, &h);
    EXPECT_EQ(w, ScreenPixelWidth);
    EXPECT_EQ(h, ScreenPixelHeight);
    // Two points in the left half and one in the right, all away from the seam, where JPEG would
    // blend the two colours.
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{w - 4, h - 4}, std::pair{w / 4, h / 2}}) {
      const uint32_t got = FindImageSurface(image)->Row(y)[x], want = KitBackScreen().Row(y)[x];
      for (int shift : {16, 8, 0}) EXPECT_NEAR(Channel(got, shift), Channel(want, shift), c.tolerance) << x;
    }
    DeleteImage(image);
    EXPECT_EQ(CountPictureFiles(), 0) << "the cache still holds the old image";
  }
}

// A folder already using the name makes the write fail for both the JPEG and the PNG operation,
// and it must still be there afterwards.
TEST_F(FileCommands, AFailedScreenshotIsReported) {
  fs::create_directories(Game() / "taken.png");  // a folder of that name
  // An empty name names the game folder: no file can be written there either.
  for (const char* name : {"taken.png", ""}) {
    for (int32_t op : {0, 4}) {
      SCOPED_TRACE(std::string(name) + " by operation " + std::to_string(op));
      const std::string report = Run({FileOp(op, {name})});
      const std::string failed = TranslateText("スクリーンショットの保存に失敗しました.");
      // rfind with position 0 matches only at the very start, so the report has to open with the
      // message, then the name as given.
      EXPECT_EQ(report.rfind(failed + "\n" + name + "\n", 0), 0u) << report;
      EXPECT_TRUE(fs::is_directory(Game() / "taken.png"));
    }
  }
  // Deleting or making the game folder itself fails without a report.
  EXPECT_EQ(Run({FileOp(3, {""}), FileOp(1, {""})}), "");
  EXPECT_TRUE(fs::is_directory(Game()));
}

// Tries each name in every role: as target, as copy source and as copy destination. The list mixes
// climbing paths with both separators, absolute, server and drive paths, and links inside the game
// folder that lead out of it.
TEST_F(FileCommands, HostilePathsNeverLeaveTheGameFolder) {
  Put(outside_.path() / "canary.txt", "canary");
  fs::create_directory_symlink(outside_.path(), Game() / "link");
  fs::create_symlink(outside_.path() / "canary.txt", Game() / "alias.txt");
  // A link whose target does not exist: an existence test through it finds nothing, yet writing
  // through it would create new.txt outside. The folder link after it is the same case for a path
  // component.
  fs::create_symlink(outside_.path() / "new.txt", Game() / "dangling.txt");
  fs::create_directory_symlink(outside_.path() / "later", Game() / "nowhere");
  // The source really exists, so a refused copy is refused for its destination and not for a
  // missing source.
  Put(Game() / "source.txt", "source");
  const std::string outside = outside_.str();
  const std::vector<std::string> names = {
      "../x.txt", "..\\x.txt", "a/../../x.txt", "a\\..\\..\\x.txt", "/tmp/x.txt", outside + "/x.txt",
      "\\\\server\\x.txt", "C:x.txt", "C:\\x.txt", "link/x.txt", "link\\canary.txt", "alias.txt", "dangling.txt",
      "nowhere/x.txt",
  };
  // Taken after the canary is written, so the later comparison covers anything added to or removed
  // from the outside folder.
  const std::vector<std::string> before = Listing(outside_.path());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The file operation refuses each with the path-test report, always.
    for (const Data_EventCommand& command :
         {FileOp(0, {name}), FileOp(1, {name}), FileOp(2, {"source.txt", name}), FileOp(2, {name, "copy.txt"}),
          FileOp(3, {name}), FileOp(4, {name})}) {
      const std::string report = Run({command});
      EXPECT_NE(report.find(OutsideText()), std::string::npos) << "operation " << command.args[1] << ": " << report;
    }
    // The extended operations refuse them too, silently outside test play.
    for (int testPlay : {0, 1}) {
      TestPlayMode = testPlay;
      for (const Data_EventCommand& command :
           {ExtendedOp(16, {name}), ExtendedOp(17, {name}), ExtendedOp(18, {"source.txt>>" + name}),
            ExtendedOp(18, {name + ">>copy.txt"})}) {
        const std::string report = Run({command});
        // A two-way check: the text must appear in test play and must be absent otherwise.
        EXPECT_EQ(report.find(OutsideText()) != std::string::npos, testPlay == 1) << "code " << command.args[1];
      }
    }
    // Back to normal play, so the next name's file operations show that they report without test
    // play.
    TestPlayMode = 0;
  }
  EXPECT_EQ(Listing(outside_.path()), before);
  EXPECT_EQ(Text(outside_.path() / "canary.txt"), "canary");
  // No copy.txt means that no outside content was read into the game folder either.
  EXPECT_FALSE(fs::exists(Game() / "copy.txt"));
  EXPECT_FALSE(fs::exists(Game().parent_path() / "x.txt"));
}

// The rows depend on their order: "saves" has to exist before "inner" can be made in it, and
// "./dot" has to be refused by the strict operation before the extended one makes it. For
// "none/deeper" the check is on "none", which shows that the parent is not created on the way.
TEST_F(FileCommands, FoldersAreMadeOneLevelAtATime) {
  struct Case {
    Data_EventCommand command;
    const char* folder;
    bool made;
    bool reported;
  };
  const Case cases[] = {
      {FileOp(1, {"saves"}), "saves", true, false},
      {FileOp(1, {"saves\\\\inner"}), "saves/inner", true, false},
      {FileOp(1, {"none/deeper"}), "none", false, false},  // a missing parent: nothing, no report
      {FileOp(1, {"./dot"}), "dot", false, true},           // the strict test refuses "./"
      {ExtendedOp(16, {"./dot"}), "dot", true, false},      // confinement alone lets it in
      {ExtendedOp(16, {"100%"}), "100%", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string report = Run({c.command});
    EXPECT_EQ(fs::is_directory(Game() / c.folder), c.made);
    EXPECT_EQ(!report.empty(), c.reported) << report;
  }
}

// Whatever goes wrong, the destination holds either its old text or the full new one. A plain copy
// reports a failure, an extended one stays silent, and copying a file onto itself leaves it as it
// was without a report.
TEST_F(FileCommands, CopiesReplaceTheDestinationWholeOrNotAtAll) {
  struct Case {
    const char* what;
    Data_EventCommand command;
    int failAtStep;          // of the writer, -1 none
    const char* expected;    // the destination's text afterwards
    bool reported;
  };
  const auto failed = TranslateText("ファイルのコピーに失敗しました。");
  const Case cases[] = {
      {"copy", FileOp(2, {"from.txt", "to.txt"}), -1, "new", false},
      {"copy into a folder by its other case", FileOp(2, {"from.txt", "SUB/to.txt"}), -1, "new", false},
      {"extended copy", ExtendedOp(18, {"from.txt>>to.txt"}), -1, "new", false},
      {"missing source", FileOp(2, {"absent.txt", "to.txt"}), -1, "old", true},
      {"extended, missing source", ExtendedOp(18, {"absent.txt>>to.txt"}), -1, "old", false},
      {"write fails", FileOp(2, {"from.txt", "to.txt"}), static_cast<int>(AtomicWriteStep::Write), "old", true},
      {"rename fails", FileOp(2, {"from.txt", "to.txt"}), static_cast<int>(AtomicWriteStep::Rename), "old", true},
      {"onto itself", FileOp(2, {"to.txt", "to.txt"}), -1, "old", false},
      {"onto itself by another case", FileOp(2, {"to.txt", "TO.TXT"}), -1, "old", false},
      {"extended, onto itself", ExtendedOp(18, {"to.txt>>to.txt"}), -1, "old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three files are written anew for each row, because a successful copy leaves "new" in the
    // destination.
    Put(Game() / "from.txt", "new");
    Put(Game() / "to.txt", "old");
    Put(Game() / "sub/to.txt", "old");
    // Set just before the run and reset right after it, so that only the copy under test meets the
    // fault; -1 lets every step pass.
    InstalledAtomicWriteFaults.failAtStep = c.failAtStep;
    const std::string report = Run({c.command});
    ResetAtomicWriteFaults();
    const bool intoSub = std::string(c.what).find("other case") != std::string::npos;
    EXPECT_EQ(Text(Game() / (intoSub ? "sub/to.txt" : "to.txt")), c.expected);
    EXPECT_EQ(report.find(failed) != std::string::npos, c.reported) << report;
    if (c.reported) { EXPECT_NE(report.find(" => "), std::string::npos) << report; }
    EXPECT_EQ(Text(Game() / "from.txt"), "new");
    // No temporary file is left beside the destination.
    for (const auto& entry : fs::directory_iterator(Game()))
      EXPECT_EQ(entry.path().filename().string().find(".copy"), std::string::npos) << entry.path();
  }
}

// A destination outside the game folder must be refused before anything there is removed or
// replaced. The file beside the folder already has content, so its loss would show.
TEST_F(FileCommands, ARefusedDestinationDeletesNothing) {
  Put(Game() / "from.txt", "new");
  // Carries the game folder's own name, which keeps it apart from other entries in the parent
  // folder.
  const std::string up = "../" + Game().filename().string() + "-up.txt";
  Put(Game() / up, "kept");
  const std::string report = Run({FileOp(2, {"from.txt", up})});
  EXPECT_NE(report.find(OutsideText() + "\n" + up + "\n"), std::string::npos) << report;
  EXPECT_EQ(Text(Game() / up), "kept");
  // Lies outside the game folder, so the test removes it itself.
  fs::remove(Game() / up);
}

// Only a double ">>" parts source and destination. A single ">", a space and an empty text all
// give the error at the start of the report, and no file is made.
TEST_F(FileCommands, ExtendedCopyNeedsItsSeparator) {
  Put(Game() / "a.txt", "a");
  for (const char* text : {"a.txt>b.txt", "a.txt b.txt", ""}) {
    SCOPED_TRACE(text);
    const std::string report = Run({ExtendedOp(18, {text})});
    EXPECT_EQ(report.rfind("[Copy Error] Not found \">>\"\n", 0), 0u) << report;
    EXPECT_FALSE(fs::exists(Game() / "b.txt"));
  }
}

// Data is recognised after case, separators, doubled slashes and links are resolved, so
// "DATA\x.txt" and "alias/x.txt" are both spared. The whole folder name counts: "Database.txt"
// only begins alike and is deleted.
TEST_F(FileCommands, DeletionsSpareTheDataFolder) {
  // The relative target is resolved from the link's own folder, so alias leads to the game's Data.
  fs::create_directory_symlink("Data", Game() / "alias");
  struct Case {
    const char* name;
    const char* file;
    bool deleted;
  };
  const Case cases[] = {
      {"data/x.txt", "Data/x.txt", false},    {"DATA\\x.txt", "Data/x.txt", false},
      {"Data//x.txt", "Data/x.txt", false},   {"Data", "Data/x.txt", false},
      {"alias/x.txt", "Data/x.txt", false},   {"other/x.txt", "other/x.txt", true},
      {"OTHER\\X.TXT", "other/x.txt", true},  {"Database.txt", "Database.txt", true},
  };
  const std::string refusal = TranslateText("Dataフォルダ内の操作、または上位フォルダ(../)や(./)の指定はできません。");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each row, since a previous one may have deleted it.
    Put(Game() / c.file, "x");
    const std::string report = Run({FileOp(3, {c.name})});
    EXPECT_EQ(fs::exists(Game() / c.file), !c.deleted);
    EXPECT_EQ(report.find(refusal) != std::string::npos, !c.deleted) << report;
  }
  EXPECT_EQ(Run({FileOp(3, {"absent.txt"})}), "");  // a failed deletion is not reported
}

// The value is added to the wait and the sum is held in range: 300 - 1000 gives 0, not -700, and
// the largest number less 5, plus 100, stays at the largest instead of wrapping round.
TEST_F(FileCommands, TheExtraWaitStaysBetweenZeroAndTheLargestNumber) {
  struct Case {
    int before;
    int32_t value;
    int after;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {300, -1000, 0}, {0, 250, 250}, {kMax - 5, 100, kMax}, {10, std::numeric_limits<int32_t>::min(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Common(0, {Cmd(CMD_FILE_OPERATION, {5, V + 0})});  // the value read from a variable
    Start(0);
    GameVariables.SetNumber(V + 0, c.value);
    // Preset after Start and before the frame, so the command is what changes it from there.
    GameSystem.frame.extraWait = c.before;
    Frame();
    EXPECT_EQ(GameSystem.frame.extraWait, c.after);
  }
}

// The numbers lie next to the known ones: 6 follows the extra wait, and 15 and 19 border the
// extended operations 16 to 18. A command without any argument is covered too.
TEST_F(FileCommands, UnknownOperationsDoNothing) {
  Put(Game() / "a.txt", "a");
  const std::vector<std::string> before = Listing(Game());
  for (const Data_EventCommand& command :
       {FileOp(6, {"a.txt", "b.txt"}), FileOp(-1, {"a.txt"}), ExtendedOp(0, {"a.txt>>b.txt"}),
        ExtendedOp(15, {"x"}), ExtendedOp(19, {"a.txt>>b.txt"}), Cmd(CMD_EXTENDED_OPERATION)}) {
    // A number other than 0, so that both adding to the wait and clearing it would be noticed.
    GameSystem.frame.extraWait = 7;
    EXPECT_EQ(Run({command, Set(V + 1, 1)}), "");
    EXPECT_EQ(Var(1), 1);  // the script went on
    EXPECT_EQ(GameSystem.frame.extraWait, 7);
  }
  EXPECT_EQ(Listing(Game()), before);
}

// What the restart saw when it was asked for.
struct RelaunchSeen {
  // Counted so that a restart asked for twice fails as well as one never asked for.
  int calls = 0;
  size_t pendingSaves = 0;
};
// Global because the routine below captures nothing and has no other place to leave its findings.
RelaunchSeen g_seen;

// Both commands have to empty the pending list before asking for the restart, since nothing could
// write those saves afterwards.
TEST_F(FileCommands, BothRestartsWritePendingSavesFirst) {
  SetRelaunchRoutine([] {
    ++g_seen.calls;
    // Read inside the routine: a look after the run could not tell whether the saves went out
    // before or after the request.
    g_seen.pendingSaves = GameSaveStore.pending.size();
  });
  for (const Data_EventCommand& command : {Cmd(CMD_RESTART_PROGRAM), ExtendedOp(14)}) {
    SCOPED_TRACE(command.Code());
    // Starts each command from zero calls, or the second would count the first one's restart.
    g_seen = RelaunchSeen{};
    GameSaveStore.MarkFilePending("Save/SaveData09.sav");
    testing::internal::CaptureStderr();  // the slot was never saved: its flush is noted there
    Run({command});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.pendingSaves, 0u);
  }
}

}  // namespace
}  // namespace interp_test
