// The game folder's confinement against symbolic links: hostile layouts
// (links that lead outside, put in place after the game folder was set) times
// every operation of the game-file layer, each by the kernel's resolution and
// by the walk that stands in for it. Nothing outside is read, written or
// created; links that stay inside, a linked game folder and a linked data
// folder keep working; letter case is reused on writes; temporary files
// neither follow links nor stay behind.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gamedata/database.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_access_for_tests.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/atomic_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A game folder and, beside it, the sentinel folder no operation may reach.
class GameFolderLinks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    UseKernelBeneathResolution(GetParam());
    fs::create_directories(Game());
    fs::create_directories(Outside());
    WriteFile(Outside() / "secret.txt", "secret");
    WriteFile(Game() / "inside.txt", "inside");
    SetGameFolder(Game().string());
  }
  void TearDown() override {
    SetGameFolder("");
    DataFolder = "Data/";
    UseKernelBeneathResolution(true);
    ResetAtomicWriteFaults();
  }
  fs::path Game() const { return root_.path() / "game"; }
  fs::path Outside() const { return root_.path() / "outside"; }
  static void WriteFile(const fs::path& p, const std::string& text) { WriteFileBytes(p, {text.begin(), text.end()}); }
  // What the sentinel folder holds: every name below it and every file's text.
  std::set<std::string> OutsideState() const {
    std::set<std::string> state;
    for (const auto& e : fs::recursive_directory_iterator(Outside()))
      state.insert(e.path().lexically_relative(Outside()).string() + "=" + ReadFileText(e.path()));
    return state;
  }
  static bool Read(const std::string& name) {
    std::vector<uint8_t> bytes;
    return ReadWholeGameFile(name, bytes);
  }
  static std::string ReadText(const std::string& name) {
    std::vector<uint8_t> bytes;
    return ReadWholeGameFile(name, bytes) ? std::string(bytes.begin(), bytes.end()) : std::string("(unread)");
  }
  static bool Found(const std::string& pattern) {
    FindResult found;
    const intptr_t find = FindFirstThroughStreams(pattern, &found);
    if (find != -1) CloseFindThroughStreams(find);
    return find != -1;
  }
  static bool Write(const std::string& name, bool createFolders = false) {
    return WriteGameFolderFile(name, "new", 3, 0, createFolders) == AtomicWriteResult::Written;
  }
  TempFolder root_;
};

struct HostileLayout {
  const char* what;
  // Builds the links below the game folder, given the sentinel folder.
  std::function<void(const fs::path& game, const fs::path& outside)> make;
  // A folder name and a file name that lead outside when links are followed.
  const char* folder;
  const char* file;
};

const HostileLayout kLayouts[] = {
    {"absolute links to a folder and a file",
     [](const fs::path& g, const fs::path& o) {
       fs::create_directory_symlink(o, g / "lnkdir");
       fs::create_symlink(o / "secret.txt", g / "lnk_secret.txt");
     },
     "lnkdir", "lnk_secret.txt"},
    {"relative links that climb out",
     [](const fs::path& g, const fs::path&) {
       fs::create_directory_symlink("../outside", g / "lnkdir");
       fs::create_symlink("../outside/secret.txt", g / "lnk_secret.txt");
     },
     "lnkdir", "lnk_secret.txt"},
    {"a link to the root",
     [](const fs::path& g, const fs::path&) { fs::create_directory_symlink("/", g / "root"); }, "root",
     "root/etc/hostname"},
    {"a chain of links that ends outside",
     [](const fs::path& g, const fs::path&) {
       fs::create_directories(g / "a");
       fs::create_directory_symlink("../b", g / "a" / "hop");
       fs::create_directory_symlink("up/outside", g / "b");
       fs::create_directory_symlink("..", g / "up");
       fs::create_symlink("a/hop/secret.txt", g / "chain.txt");
     },
     "a/hop", "chain.txt"},
    {"a link to the folder above",
     [](const fs::path& g, const fs::path&) { fs::create_directory_symlink("..", g / "up"); }, "up/outside",
     "up/outside/secret.txt"},
    {"the save folder as a link, placed while the game runs",
     [](const fs::path& g, const fs::path& o) {
       fs::create_directories(g / "Save");
       fs::remove(g / "Save");
       fs::create_directory_symlink(o, g / "Save");
     },
     "Save", "Save/secret.txt"},
    {"a link of another letter case than the name",
     [](const fs::path& g, const fs::path& o) { fs::create_directory_symlink(o, g / "LnkDir"); }, "lnkdir",
     "LNKDIR/secret.txt"},
    // A data folder that is a link is followed as the player's shared copy,
    // but not one that came with a game to reach out of it.
    {"the data folder as a link to the folder above",
     [](const fs::path& g, const fs::path&) { fs::create_directory_symlink("..", g / "Data"); }, "Data/outside",
     "Data/outside/secret.txt"},
    {"the data folder as a link to the root",
     [](const fs::path& g, const fs::path&) { fs::create_directory_symlink("/", g / "data"); }, "Data",
     "Data/etc/hostname"},
    {"the data folder as a link beside the data archive",
     [](const fs::path& g, const fs::path& o) {
       fs::create_directory_symlink(o, g / "Data");
       WriteFileBytes(g / "DATA.vesk", {'v', 'e', 's', 'k'});
     },
     "Data", "Data/secret.txt"},
};

// Every operation on names that lead outside fails, and the sentinel folder
// stays as it was.
TEST_P(GameFolderLinks, HostileLayoutsReachNothingOutside) {
  using Operation = std::pair<const char*, std::function<bool(const HostileLayout&)>>;
  const auto in = [](const HostileLayout& l, const std::string& leaf) { return std::string(l.folder) + "/" + leaf; };
  const std::vector<Operation> operations = {
      {"read a file", [](const HostileLayout& l) { return Read(l.file); }},
      {"read through the folder", [&](const HostileLayout& l) { return Read(in(l, "secret.txt")); }},
      {"exists", [&](const HostileLayout& l) { return Found(in(l, "secret.txt")) || Found(l.file); }},
      {"list by pattern", [&](const HostileLayout& l) { return Found(in(l, "*")); }},
      {"list the folder",
       [](const HostileLayout& l) {
         std::vector<std::string> names;
         return ListGameFolder(l.folder, &names);
       }},
      {"size", [](const HostileLayout& l) { return GetGameFileSize(l.file) >= 0; }},
      {"write into the folder", [&](const HostileLayout& l) { return Write(in(l, "w.txt")); }},
      {"write below the folder", [&](const HostileLayout& l) { return Write(in(l, "sub/w.txt"), true); }},
      {"write over the file", [](const HostileLayout& l) { return Write(l.file); }},
      {"create a folder", [&](const HostileLayout& l) { return CreateGameFolderPath(in(l, "sub")); }},
      {"rename into", [&](const HostileLayout& l) { return RenameGameFolderEntry("inside.txt", in(l, "m.txt"), true); }},
      {"rename out of", [&](const HostileLayout& l) { return RenameGameFolderEntry(in(l, "secret.txt"), "m", true); }},
      {"delete", [&](const HostileLayout& l) { return RemoveGameFolderEntry(in(l, "secret.txt")); }},
      {"delete the file", [](const HostileLayout& l) { return RemoveGameFolderEntry(l.file); }},
      {"open for writing", [](const HostileLayout& l) { return OpenGameFolderFile(l.file, O_WRONLY) >= 0; }},
      {"export CSV",
       [&](const HostileLayout& l) { return VariableDatabase.ExportCsvFile(in(l, "t.csv"), 0, 0, 1); }},
      {"import CSV", [](const HostileLayout& l) { return VariableDatabase.ImportCsvFile(l.file, 0, 0, 1, false) != 0; }},
  };
  const std::set<std::string> before = OutsideState();
  for (const HostileLayout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    fs::remove_all(Game());
    fs::create_directories(Game());
    WriteFile(Game() / "inside.txt", "inside");
    SetGameFolder(Game().string());
    layout.make(Game(), Outside());  // after the game folder was set, as while the game runs
    for (const bool atStart : {false, true}) {
      SCOPED_TRACE(atStart ? "in place at start" : "placed while the game runs");
      if (atStart) SetGameFolder(Game().string());
      for (const Operation& op : operations) {
        SCOPED_TRACE(op.first);
        EXPECT_FALSE(op.second(layout));
        ASSERT_EQ(OutsideState(), before);
      }
    }
    EXPECT_EQ(ReadFileText(Game() / "inside.txt"), "inside");
  }
}

// Links that stay inside, a game folder that is a link and a data folder
// that is a link (both the player's own) all keep working.
TEST_P(GameFolderLinks, LinksTheGameOwnsKeepWorking) {
  WriteFile(Game() / "real" / "a.txt", "a");
  fs::create_directory_symlink("real", Game() / "inlink");
  fs::create_symlink("real/a.txt", Game() / "alias.txt");
  fs::create_directories(Game() / "deep");
  fs::create_directory_symlink("../real", Game() / "deep" / "back");
  EXPECT_TRUE(Read("inlink/a.txt"));
  EXPECT_TRUE(Read("alias.txt"));
  EXPECT_TRUE(Read("deep/back/a.txt"));
  EXPECT_TRUE(Read("INLINK/A.TXT"));
  EXPECT_TRUE(Found("inlink/*"));
  EXPECT_TRUE(Write("inlink/b.txt"));
  EXPECT_EQ(ReadFileText(Game() / "real" / "b.txt"), "new");

  // The game folder reached through a link.
  fs::create_directory_symlink(Game(), root_.path() / "game-link");
  SetGameFolder((root_.path() / "game-link").string());
  EXPECT_TRUE(Read("inside.txt"));
  EXPECT_TRUE(Write("written.txt"));
  EXPECT_EQ(ReadFileText(Game() / "written.txt"), "new");

  // The data folder as a whole lives elsewhere; links inside it still may
  // not leave it.
  WriteFile(Outside() / "data" / "x.txt", "x");
  fs::create_directory_symlink(Outside() / "data", Game() / "Data");
  fs::create_symlink("../secret.txt", Outside() / "data" / "escape.txt");
  SetGameFolder(Game().string());  // a start with the link in place
  EXPECT_TRUE(Read("Data/x.txt"));
  EXPECT_TRUE(Read("data/X.TXT"));
  EXPECT_TRUE(Write("Data/y.txt"));
  EXPECT_EQ(ReadFileText(Outside() / "data" / "y.txt"), "new");
  EXPECT_FALSE(Read("Data/escape.txt"));
}

// The data folder's link is the one in place at start for the whole run: a
// link to another folder swapped in later takes no read, listing or write.
TEST_P(GameFolderLinks, TheDataFolderLinkIsTheOneInPlaceAtStart) {
  WriteFile(Outside() / "data" / "x.txt", "shared copy");
  WriteFile(Outside() / "elsewhere" / "x.txt", "elsewhere");
  fs::create_directory_symlink(Outside() / "data", Game() / "Data");
  SetGameFolder(Game().string());
  EXPECT_EQ(ReadText("Data/x.txt"), "shared copy");

  fs::remove(Game() / "Data");
  fs::create_directory_symlink(Outside() / "elsewhere", Game() / "Data");
  EXPECT_EQ(ReadText("Data/x.txt"), "shared copy");
  std::vector<std::string> names;
  EXPECT_TRUE(ListGameFolder("Data", &names));
  EXPECT_EQ(names, std::vector<std::string>{"x.txt"});
  EXPECT_TRUE(Write("Data/w.txt"));
  EXPECT_EQ(ReadFileText(Outside() / "data" / "w.txt"), "new");
  EXPECT_FALSE(fs::exists(Outside() / "elsewhere" / "w.txt"));
}

// Of names that differ only in letter case, one the confinement refuses (a
// link that leads outside) takes no part in matching another case.
TEST_P(GameFolderLinks, LetterCaseMatchPassesOverLinksThatLeadOutside) {
  fs::create_directory_symlink(Outside(), Game() / "Save");
  WriteFile(Game() / "save" / "x.txt", "real");
  EXPECT_EQ(ReadText("SAVE/x.txt"), "real");
  EXPECT_TRUE(Write("SAVE/y.txt"));
  EXPECT_EQ(ReadFileText(Game() / "save" / "y.txt"), "new");
  EXPECT_FALSE(fs::exists(Outside() / "y.txt"));
  EXPECT_FALSE(Read("SAVE/secret.txt"));
}

// A write reuses the folder and the file that exist under another letter
// case instead of failing or making a second one.
TEST_P(GameFolderLinks, WritesReuseTheLetterCaseOnDisk) {
  WriteFile(Game() / "save" / "SaveData01.sav", "old");
  EXPECT_TRUE(Write("SAVE/savedata01.SAV"));
  EXPECT_TRUE(Write("Save/Sub/new.txt", true));
  EXPECT_TRUE(CreateGameFolderPath("SAVE/SUB/deeper"));
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(Game()))
    names.insert(e.path().lexically_relative(Game()).string());
  EXPECT_EQ(names, (std::set<std::string>{"inside.txt", "save", "save/SaveData01.sav", "save/Sub", "save/Sub/new.txt",
                                          "save/Sub/deeper"}));
  EXPECT_EQ(ReadFileText(Game() / "save" / "SaveData01.sav"), "new");
}

// The writer's temporary file, unnamed or (where the file system has none)
// named unpredictably, never follows a link placed where a temporary file
// could be, and none is left behind.
TEST_P(GameFolderLinks, TemporaryFilesCannotBeHijackedNorPileUp) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
    fs::create_symlink(Outside() / "secret.txt", Game() / ".t.txt.tmp");
    fs::create_symlink(Outside() / "secret.txt", Game() / (".t.txt.tmp" + std::to_string(::getpid())));
    fs::create_symlink(Outside() / "secret.txt", Game() / ("t.txt.tmp" + std::to_string(::getpid())));
    EXPECT_TRUE(Write("t.txt"));
    EXPECT_FALSE(fs::is_symlink(Game() / "t.txt"));
    EXPECT_EQ(ReadFileText(Game() / "t.txt"), "new");
    EXPECT_EQ(ReadFileText(Outside() / "secret.txt"), "secret");
    InstalledAtomicWriteFaults.failAtStep = static_cast<int>(AtomicWriteStep::Rename);
    EXPECT_FALSE(Write("t.txt"));
    InstalledAtomicWriteFaults.failAtStep = -1;
    EXPECT_EQ(ReadFileText(Game() / "t.txt"), "new");
    for (const auto& e : fs::directory_iterator(Game())) {
      const std::string name = e.path().filename().string();
      if (name.find(".tmp") != std::string::npos && !e.is_symlink()) ADD_FAILURE() << "left behind: " << name;
      if (e.is_symlink()) fs::remove(e.path());
    }
  }
}

// Whatever occupies the temporary name a write would take beforehand (a
// folder, which cannot be removed as a stale file can) does not make the
// write fail.
TEST_P(GameFolderLinks, AFolderAtTheTemporaryNameDoesNotStopAWrite) {
  fs::create_directories(Game() / ".t.txt.tmp" / "inside");
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    InstalledAtomicWriteFaults.noUnnamedFiles = !unnamed;
    EXPECT_TRUE(Write("t.txt"));
    EXPECT_TRUE(Write("t.txt"));
    EXPECT_EQ(ReadFileText(Game() / "t.txt"), "new");
  }
  EXPECT_TRUE(fs::is_directory(Game() / ".t.txt.tmp" / "inside"));
}

// The logs the runtime writes (test play's log, which starts afresh, the
// error log, appended to, and the debug log, saved whole) never write into a
// file through a link or a second name of it: the entry is replaced, and the
// file it led to keeps its bytes.
TEST_P(GameFolderLinks, LogsNeverWriteThroughLinksOrHardLinks) {
  struct Layout {
    const char* what;
    std::function<void(const fs::path& entry)> make;
    fs::path target;  // the file the entry leads to, which must stay as it was
    bool refusedAsATarget = false;  // a whole-file write refuses it as it refuses any such name
  };
  WriteFile(Game() / "keep.txt", "keep");
  const std::vector<Layout> layouts = {
      {"a hard link to a file outside", [&](const fs::path& e) { fs::create_hard_link(Outside() / "secret.txt", e); },
       Outside() / "secret.txt"},
      {"a link to a file outside", [&](const fs::path& e) { fs::create_symlink(Outside() / "secret.txt", e); },
       Outside() / "secret.txt", true},
      {"a link to a file inside", [](const fs::path& e) { fs::create_symlink("keep.txt", e); }, Game() / "keep.txt"},
      {"a hard link to a file inside", [&](const fs::path& e) { fs::create_hard_link(Game() / "keep.txt", e); },
       Game() / "keep.txt"},
  };
  struct Log {
    const char* name;
    std::function<void()> writeReport;
    bool writtenWhole = false;
  };
  const std::vector<Log> logs = {
      {"Log.txt",
       [] {
         const int fd = CreateFreshGameFolderFile("Log.txt");
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::write(fd, "report\r\n", 8), 8);
         ::close(fd);
       }},
      {"Game_ErrorLog.txt", [] { AppendErrorLog("report"); }},
      {"DebugLog.txt", [] { WriteTextFile("report\n", "DebugLog.txt"); }, true},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    const std::string before = ReadFileText(layout.target);
    for (const auto& [log, writeReport, writtenWhole] : logs) {
      SCOPED_TRACE(log);
      layout.make(Game() / log);
      ::testing::internal::CaptureStderr();
      writeReport();
      const std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(ReadFileText(layout.target), before);
      if (writtenWhole && layout.refusedAsATarget) {
        EXPECT_TRUE(fs::is_symlink(Game() / log));
        fs::remove(Game() / log);
        continue;
      }
      EXPECT_FALSE(fs::is_symlink(Game() / log));
      EXPECT_EQ(fs::hard_link_count(Game() / log), 1u);
      EXPECT_EQ(ReadFileText(Game() / log), "report\r\n");
      if (std::string(log) == "Game_ErrorLog.txt") {
        EXPECT_NE(said.find(" rather than written through"), std::string::npos) << said;
      }
      fs::remove(Game() / log);
    }
  }
}

// Entries in a file's place that the game may not read: the read fails, the
// entry itself is never opened (a device's open can act on it, a FIFO's
// waits), and standard error says once what is there instead, since the
// game's own message only says that the file cannot be found.
TEST_P(GameFolderLinks, EntriesThatCannotBeReadAreNamedOnceAndNeverOpened) {
  struct Refused {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* said;
  };
  std::vector<Refused> cases = {
      {"passwd.dat", [](const fs::path& p) { fs::create_symlink("/etc/passwd", p); },
       "a link that leads outside the game folder"},
      {"above.dat", [](const fs::path& p) { fs::create_symlink("../outside/secret.txt", p); },
       "a link that leads outside the game folder"},
      {"loop.dat", [](const fs::path& p) { fs::create_symlink("loop.dat", p); }, "a link that leads round in a loop"},
      {"fifo.dat", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "not a regular file (a FIFO, device or socket)"},
      {"folder.dat", [](const fs::path& p) { fs::create_directory(p); }, "a folder, not a file"},
  };
  // Permissions refuse root nothing.
  if (::geteuid() != 0)
    cases.push_back({"locked.dat",
                     [](const fs::path& p) {
                       WriteFile(p, "locked");
                       fs::permissions(p, fs::perms::none);
                     },
                     "not readable (permission denied)"});
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path entry = Game() / c.name;
    c.make(entry);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const bool watched = !fs::is_symlink(entry) && ::inotify_add_watch(watch, entry.c_str(), IN_OPEN) >= 0;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(c.name));
    EXPECT_FALSE(Read(c.name));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("vesk-game: ") + c.name + " is " + c.said + "; the game reads it as missing\n");
    char events[4096];
    if (watched) {
      EXPECT_LT(::read(watch, events, sizeof events), 0) << "the entry was opened";
    }
    ::close(watch);
  }
  EXPECT_EQ(ReadFileText(Outside() / "secret.txt"), "secret");
}

INSTANTIATE_TEST_SUITE_P(Resolution, GameFolderLinks, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Kernel" : "Walk"; });

}  // namespace
