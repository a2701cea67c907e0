// A game folder that cannot be written: every write lands in the fallback
// below the data home, reads prefer the fallback's file, listings show both
// folders, changes never reach the game folder, links in the fallback are
// confined as in the game folder, and a writable game folder never uses (nor
// makes, nor reads) a fallback.
//
// Tests may run as root, whom permissions refuse nothing: there the game
// folder is still made read-only, and the layer is also told to count it as
// such (its test switch), so the same checks run either way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_access_for_tests.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/game_folder_fallback_for_tests.h"
#include "gamedata/game_paths.h"
#include "platform/atomic_file.h"
#include "platform/user_dirs.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set while the object lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Every name below a folder with its file's text ("" for folders); empty
// when the folder does not exist.
std::map<std::string, std::string> FolderState(const fs::path& folder) {
  std::map<std::string, std::string> state;
  if (!fs::exists(folder)) return state;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    state[e.path().lexically_relative(folder).string()] = e.is_regular_file() ? ReadFileText(e.path()) : "";
  return state;
}

bool Write(const std::string& name, const std::string& text, bool createFolders = false) {
  return WriteGameFolderFile(name, text.data(), text.size(), 0, createFolders) == AtomicWriteResult::Written;
}

std::string Read(const std::string& name) {
  std::vector<uint8_t> bytes;
  return ReadWholeGameFile(name, bytes) ? std::string(bytes.begin(), bytes.end()) : "<missing>";
}

// A game folder with a save, settings and data, made read-only, and the data
// home the fallback goes below. Parameter: the kernel's resolution or the walk.
class ReadOnlyGameFolder : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    UseKernelBeneathResolution(GetParam());
    root_.Write("game/Save/SaveData01.sav", "game save");
    root_.Write("game/Game.ini", "game ini");
    root_.Write("game/Data/BasicData/Game.dat", "data");
    root_.Write("game/only_game.txt", "only game");
    root_.Write("outside/secret.txt", "secret");
    for (const char* folder : {"game/Save", "game"}) fs::permissions(root_.path() / folder, fs::perms(0555));
    if (::access(Game().c_str(), W_OK) == 0) TreatGameFolderAsReadOnly(true);
    SetGameFolder(Game().string());
    gameBefore_ = FolderState(Game());
  }
  void TearDown() override {
    SetGameFolder("");
    TreatGameFolderAsReadOnly(false);
    UseKernelBeneathResolution(true);
    for (const char* folder : {"game", "game/Save"}) fs::permissions(root_.path() / folder, fs::perms(0755));
  }
  fs::path Game() const { return root_.path() / "game"; }
  fs::path Fallback() const { return GameFolderFallback(); }
  fs::path Outside() const { return root_.path() / "outside"; }

  TempFolder root_;
  ScopedVariable dataHome_{"XDG_DATA_HOME", (root_.path() / "data-home").string()};
  std::map<std::string, std::string> gameBefore_;
};

// Each way of writing puts the file under its game-relative name in the
// fallback, whose place names the game folder; the first write says so once.
TEST_P(ReadOnlyGameFolder, WritesLandInTheFallbackUnderTheSameNames) {
  EXPECT_FALSE(GameFolderIsWritable());
  EXPECT_EQ(Fallback(), fs::path(GameFolderFallbackPath(fs::canonical(Game()).string(), root_ / "data-home")));
  EXPECT_EQ(Fallback().parent_path(), root_.path() / "data-home" / "vesk-game");
  EXPECT_EQ(Fallback().filename().string().rfind("game-", 0), 0u);
  EXPECT_FALSE(fs::exists(Fallback())) << "made before the first write";

  struct WriteCase {
    const char* what;
    std::function<bool()> write;
    const char* file;  // what the write leaves below the fallback
  };
  const WriteCase cases[] = {
      {"a save into a new folder", [] { return Write("Save/SaveData02.sav", "save 2", true); }, "Save/SaveData02.sav"},
      {"settings at the top", [] { return Write("Game.ini", "new ini"); }, "Game.ini"},
      {"into a folder only the game folder has", [] { return Write("Data/export.csv", "csv"); }, "Data/export.csv"},
      {"an appended log",
       [] {
         const OwnedFd fd(OpenGameFolderFile("log.txt", O_WRONLY | O_CREAT | O_APPEND));
         return fd && ::write(fd.Get(), "log", 3) == 3;
       },
       "log.txt"},
      {"a folder", [] { return CreateGameFolderPath("New/Sub"); }, "New/Sub"},
      {"a name in another letter case", [] { return Write("save/savedata02.SAV", "save 2b"); }, "Save/SaveData02.sav"},
  };
  ::testing::internal::CaptureStderr();
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.write());
    EXPECT_TRUE(fs::exists(Fallback() / c.file));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "vesk-game: the game folder " + fs::canonical(Game()).string() +
                      " cannot be written; saves and settings go to " + Fallback().string() + "\n");
  EXPECT_EQ(ReadFileText(Fallback() / "Save/SaveData02.sav"), "save 2b");
  EXPECT_EQ(FolderState(Game()), gameBefore_);
}

// The first save made here creates the fallback's folders: each is flushed
// into the folder above it, so that the save is not lost with them.
TEST_P(ReadOnlyGameFolder, FoldersMadeForTheFirstSaveAreFlushed) {
  static std::set<std::pair<dev_t, ino_t>> s_flushed;
  s_flushed.clear();
  InstalledAtomicWriteFaults.folderSynced = [](int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0) s_flushed.emplace(st.st_dev, st.st_ino);
  };
  const bool written = Write("Save/SaveData02.sav", "save 2", true);
  ResetAtomicWriteFaults();
  ASSERT_TRUE(written);
  const fs::path dataHome = root_.path() / "data-home";
  for (const fs::path& folder : {root_.path(), dataHome, dataHome / "vesk-game", Fallback(), Fallback() / "Save"}) {
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(s_flushed.count({st.st_dev, st.st_ino}), 1u) << folder << " not flushed";
  }
}

// A save made here is read back from the fallback in place of the game
// folder's older one; the game folder's own files still read; a listing and
// a pattern search show both folders once each, the fallback's entry winning.
TEST_P(ReadOnlyGameFolder, ReadsAndListingsJoinBothFolders) {
  ASSERT_TRUE(Write("Save/SaveData01.sav", "newer save"));
  ASSERT_TRUE(Write("Save/SaveData03.sav", "save 3"));
  EXPECT_EQ(Read("Save/SaveData01.sav"), "newer save");
  EXPECT_EQ(Read("SAVE/savedata01.sav"), "newer save");
  EXPECT_EQ(Read("only_game.txt"), "only game");
  EXPECT_EQ(GetGameFileSize("Save/SaveData01.sav"), 10);

  std::vector<std::string> names;
  ASSERT_TRUE(ListGameFolder("Save", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"SaveData01.sav", "SaveData03.sav"}));
  ASSERT_TRUE(ListGameFolder("", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"Data", "Game.ini", "Save", "only_game.txt"}));

  std::map<std::string, int64_t> found;
  FindResult r;
  const intptr_t find = FindFirstThroughStreams("Save/*.sav", &r);
  ASSERT_NE(find, -1);
  do found[r.name] = r.size;
  while (FindNextThroughStreams(find, &r) == 0);
  CloseFindThroughStreams(find);
  EXPECT_EQ(found, (std::map<std::string, int64_t>{{"SaveData01.sav", 10}, {"SaveData03.sav", 6}}));
}

// Deletes, renames and moves aside change only what the fallback holds: a
// name only the game folder has stays, and a deleted fallback copy lets the
// game folder's show again.
TEST_P(ReadOnlyGameFolder, ChangesReachOnlyTheFallback) {
  ASSERT_TRUE(Write("Save/SaveData01.sav", "newer save"));
  ASSERT_TRUE(Write("mine.txt", "mine"));
  struct ChangeCase {
    const char* what;
    std::function<bool()> change;
    bool succeeds;
  };
  const ChangeCase cases[] = {
      {"delete a game folder file", [] { return RemoveGameFolderEntry("only_game.txt"); }, false},
      {"rename a game folder file", [] { return RenameGameFolderEntry("only_game.txt", "x.txt", true); }, false},
      {"move a game folder file aside",
       [] { return MoveGameFolderEntryAside("Data/BasicData/Game.dat", ".broken", 3).has_value(); }, false},
      {"open a game folder file for writing", [] { return OpenGameFolderFile("only_game.txt", O_WRONLY) >= 0; }, false},
      {"rename a file of the fallback", [] { return RenameGameFolderEntry("mine.txt", "Save/moved.txt", false); }, true},
      {"delete the fallback's copy", [] { return RemoveGameFolderEntry("Save/SaveData01.sav"); }, true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.change(), c.succeeds);
  }
  EXPECT_EQ(FolderState(Game()), gameBefore_);
  EXPECT_EQ(Read("Save/moved.txt"), "mine");
  EXPECT_EQ(Read("Save/SaveData01.sav"), "game save");
}

// Links put into the fallback (it lies in the player's home, where other
// programs write) lead nowhere outside it, as in the game folder.
// No fallback can be made: the writes fail (each with the game's own
// message), and standard error says once why none of them is kept.
TEST_P(ReadOnlyGameFolder, AFallbackThatCannotBeMadeIsSaidOnce) {
  root_.Write("data-home-file", "a file where a folder should be");
  const struct {
    const char* what;
    std::string dataHome, home;
    std::string said;
  } cases[] = {
      {"the data home is a file", (root_.path() / "data-home-file").string(), "/nowhere",
       " cannot be written, nor can " + (root_.path() / "data-home-file").string() + "/vesk-game/game-"},
      {"no data home is known", "", "", " cannot be written, and neither HOME nor XDG_DATA_HOME names a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome), home("HOME", c.home);
    SetGameFolder(Game().string());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Write("Game.ini", "new ini"));
    EXPECT_FALSE(Write("Save/SaveData01.sav", "new save", true));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("vesk-game: the game folder " + fs::canonical(Game()).string() + c.said, 0), 0u) << said;
    EXPECT_NE(said.find("saves and settings are not kept\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(FolderState(Game()), gameBefore_);
  }
}

TEST_P(ReadOnlyGameFolder, LinksInTheFallbackReachNothingOutside) {
  ASSERT_TRUE(Write("made.txt", "x"));
  fs::create_directory_symlink(Outside(), Fallback() / "Save");
  fs::create_symlink(Outside() / "secret.txt", Fallback() / "only_game.txt");
  fs::create_directory_symlink("..", Fallback() / "up");
  const std::map<std::string, std::string> outsideBefore = FolderState(Outside());
  std::vector<std::string> names;
  EXPECT_EQ(Read("Save/secret.txt"), "<missing>");
  EXPECT_EQ(Read("only_game.txt"), "only game");  // the refused link hides nothing
  EXPECT_EQ(Read("up/game/only_game.txt"), "<missing>");
  EXPECT_FALSE(ListGameFolder("up", &names));
  EXPECT_TRUE(GameFolderNameLeadsOutside("Save/secret.txt"));
  EXPECT_FALSE(Write("Save/SaveData01.sav", "x", true));
  EXPECT_FALSE(Write("only_game.txt", "x"));
  EXPECT_FALSE(CreateGameFolderPath("up/escaped"));
  EXPECT_FALSE(RemoveGameFolderEntry("Save/secret.txt"));
  EXPECT_FALSE(RenameGameFolderEntry("made.txt", "Save/made.txt", true));
  EXPECT_EQ(FolderState(Outside()), outsideBefore);
  EXPECT_EQ(FolderState(Game()), gameBefore_);
}

INSTANTIATE_TEST_SUITE_P(Resolution, ReadOnlyGameFolder, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Kernel" : "Walk"; });

// A writable game folder writes into itself, makes no fallback, and reads
// nothing from a fallback left by an earlier read-only time.
TEST(WritableGameFolder, UsesNoFallbackAtAll) {
  TempFolder root;
  const ScopedVariable dataHome("XDG_DATA_HOME", (root.path() / "data-home").string());
  root.Write("game/Game.ini", "game ini");
  const std::string left = GameFolderFallbackPath(fs::canonical(root.path() / "game").string(), root / "data-home");
  WriteFileBytes(fs::path(left) / "Game.ini", {'o', 'l', 'd'});
  SetGameFolder((root.path() / "game").string());
  EXPECT_TRUE(GameFolderIsWritable());
  EXPECT_EQ(GameFolderFallback(), "");
  EXPECT_EQ(Read("Game.ini"), "game ini");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Write("Save/SaveData01.sav", "save", true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadFileText(root.path() / "game/Save/SaveData01.sav"), "save");
  EXPECT_EQ(FolderState(root.path() / "data-home"),
            (std::map<std::string, std::string>{{"vesk-game", ""},
                                                {fs::path(left).lexically_relative(root.path() / "data-home").string(), ""},
                                                {fs::path(left).lexically_relative(root.path() / "data-home").string() + "/Game.ini", "old"}}));
  SetGameFolder("");
}

// The fallback's place: the game folder's name and a hash of its whole path
// below the data home; an unusable XDG_DATA_HOME gives ~/.local/share.
TEST(GameFolderFallbackPath, NamesTheGameAndTellsSameNamedGamesApart) {
  const std::string a = GameFolderFallbackPath("/opt/games/My Game", "/home/p/.local/share");
  EXPECT_EQ(a.rfind("/home/p/.local/share/vesk-game/My Game-", 0), 0u) << a;
  EXPECT_EQ(a.size(), std::string("/home/p/.local/share/vesk-game/My Game-").size() + 8);
  EXPECT_EQ(a, GameFolderFallbackPath("/opt/games/My Game", "/home/p/.local/share"));
  EXPECT_NE(a, GameFolderFallbackPath("/media/disc/My Game", "/home/p/.local/share"));
  EXPECT_EQ(GameFolderFallbackPath("/opt/games/My Game", ""), "");
  // A name near the file-name limit is cut to leave room for the hash, never
  // inside a character; two such names still differ by their hash.
  const std::string longName = std::string(199, 'g') + "\xE3\x81\x82" + std::string(60, 'x');
  const std::string cut = GameFolderFallbackPath("/opt/" + longName, "/d");
  const std::string leaf = cut.substr(cut.rfind('/') + 1);
  EXPECT_LE(leaf.size(), 255u);
  EXPECT_EQ(leaf.substr(0, leaf.size() - 9), std::string(199, 'g')) << leaf;
  EXPECT_NE(cut, GameFolderFallbackPath("/opt/" + longName + "y", "/d"));
  const ScopedVariable home("HOME", "/home/p");
  for (const char* value : {"", "relative/data"}) {
    const ScopedVariable data("XDG_DATA_HOME", value);
    EXPECT_EQ(PlayerDataHome(), "/home/p/.local/share") << value;
  }
  const ScopedVariable data("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(PlayerDataHome(), "/xdg/data");
}

}  // namespace
