// The built vesk-game in a game folder that holds links, hard links and
// folders where the runtime writes: test play's log never writes through a
// second name of a file, a folder at a save's temporary name does not stop
// the save, and a data folder link swapped while the game runs takes none of
// its reads or writes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using script::Command;
using script::kVariable0;
using script::SetVariable;

constexpr int32_t kLinkRunString0 = 3000000;

void PlaceTextFile(const fs::path& file, const std::string& text) { WriteFileBytes(file, {text.begin(), text.end()}); }

json TextIntoGameFile(const std::string& file, const std::string& text, int indent = 0) {
  return json::array({Command(122, {kLinkRunString0 + 34, 0, 0}, indent, {text}),
                      Command(122, {kLinkRunString0 + 34, 1536, 0}, indent, {file})});
}

json GameFileIntoString(int32_t string, const std::string& file, int indent = 0) {
  return Command(122, {string, 1280, 0}, indent, {file});
}

std::vector<json> FlattenedCommands(const std::vector<json>& commands) {
  std::vector<json> out;
  for (const json& c : commands) {
    if (c.is_array() && !c.empty() && c[0].is_array())
      for (const json& inner : c) out.push_back(inner);
    else
      out.push_back(c);
  }
  return out;
}

// A log the game folder holds as a second name of another file, or as a link
// to one of the game's own files: test play starts its log afresh in a file of
// its own, and the other file keeps its bytes.
TEST(LinksInGameFolder, TestPlayLogNeverWritesThroughAnotherName) {
  struct Layout {
    const char* what;
    std::function<void(const fs::path& root, const fs::path& log)> make;
    const char* target;  // below the root: the file the log's entry leads to
  };
  const Layout layouts[] = {
      {"a hard link to a file outside",
       [](const fs::path& root, const fs::path& log) { fs::create_hard_link(root / "letter.txt", log); },
       "letter.txt"},
      {"a link to a file of the game",
       [](const fs::path&, const fs::path& log) { fs::create_symlink("notes.txt", log); }, "game/notes.txt"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    TempFolder root;
    const fs::path game = root.path() / "game";
    BuildGameFolder(script::Game({script::AutoStartOnce({script::EndGame()})}), game);
    PlaceTextFile(root.path() / "letter.txt", "the player's letter");
    PlaceTextFile(game / "notes.txt", "the game's notes");
    layout.make(root.path(), game / "Log.txt");

    const ProcessResult r = RunProcess({VESK_GAME_EXE, "Test_Of_Main"}, HeadlessRunOptions(game));
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadFileText(root.path() / "letter.txt"), "the player's letter");
    EXPECT_EQ(ReadFileText(game / "notes.txt"), "the game's notes");
    EXPECT_FALSE(fs::is_symlink(game / "Log.txt"));
    EXPECT_EQ(fs::hard_link_count(game / "Log.txt"), 1u);
    EXPECT_EQ(ReadFileText(game / "Log.txt").rfind("Main initialization start\n", 0), 0u);
  }
}

// A folder (with something in it) where a save's temporary file would be
// named: the save is still made, every time.
TEST(LinksInGameFolder, AFolderAtASavesTemporaryNameDoesNotStopTheSave) {
  TempFolder root;
  const fs::path game = root.path() / "game";
  constexpr int32_t done = kVariable0 + 99;
  BuildGameFolder(script::Game({script::AutoStartOnce(
                      {
                          Command(221, {kVariable0, 1, kVariable0}),
                          SetVariable(kVariable0, 1, 0, 1),
                          Command(222, {kVariable0, 1, kVariable0}),
                          script::EndGame(),
                      },
                      done)}),
                  game);
  fs::create_directories(game / "Save" / ".SaveData01.sav.tmp" / "inside");
  for (const char* expected : {"1", "2"}) {
    SCOPED_TRACE(std::string("run that counts ") + expected);
    const GameRunResult r = RunGameBinary(game);
    ASSERT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    ASSERT_TRUE(r.dumpRead) << r.process.output;
    EXPECT_EQ(r.variables.at(kVariable0), expected) << r.process.output;
  }
  EXPECT_TRUE(fs::is_regular_file(game / "Save" / "SaveData01.sav"));
}

// The data folder is the player's link to a shared copy. While the game
// runs, the link is replaced by one to another folder outside: the game's
// later read and write still go to the copy it started with.
TEST(LinksInGameFolder, ADataLinkSwappedWhileTheGameRunsIsNotFollowed) {
  TempFolder root;
  const fs::path game = root.path() / "game", shared = root.path() / "shared", other = root.path() / "other";
  constexpr int32_t read = kLinkRunString0 + 35, go = kLinkRunString0 + 33;
  BuildGameFolder(
      script::Game({script::AutoStartOnce(FlattenedCommands({
          TextIntoGameFile("ready.txt", "ready"),
          Command(170, {}),
          GameFileIntoString(go, "go.txt", 1),
          Command(112, {1, go}, 1, {"<NoFile>"}),
          Command(401, {1}, 1),
          script::Wait(1, 2),
          Command(401, {0}, 1),
          Command(171, {}, 2),
          Command(499, {}, 1),
          Command(498, {}),
          GameFileIntoString(read, "Data/x.txt"),
          TextIntoGameFile("Data/w.txt", "written"),
          script::EndGame(),
      }))}),
      game);
  fs::rename(game / "Data", shared);
  fs::copy(shared, other, fs::copy_options::recursive);
  PlaceTextFile(shared / "x.txt", "shared");
  PlaceTextFile(other / "x.txt", "other");
  fs::create_directory_symlink(shared, game / "Data");

  std::atomic<bool> ended{false};
  std::thread swapper([&] {
    // Waits for the game's sign, not for a time: the swap comes after start.
    while (!ended && !fs::exists(game / "ready.txt")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended) return;
    fs::remove(game / "Data");
    fs::create_directory_symlink(other, game / "Data");
    PlaceTextFile(game / "go.txt", "go");
  });
  const GameRunResult r = RunGameBinary(game);
  ended = true;
  swapper.join();
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables.at(read), "shared") << r.process.output;
  EXPECT_EQ(ReadFileText(shared / "w.txt"), "written");
  EXPECT_FALSE(fs::exists(other / "w.txt"));
}


// A data folder link the runtime does not follow is there all the same: the
// start stops with a message that says why, not that the folder is missing.
TEST(LinksInGameFolder, ARefusedDataLinkIsReportedWithItsReason) {
  const struct {
    const char* what;
    // Makes the game folder from a built one (root/built) and returns it.
    std::function<fs::path(const fs::path& root)> make;
    const char* reason;
  } layouts[] = {
      {"a link round in a loop",
       [](const fs::path& root) {
         fs::remove_all(root / "built" / "Data");
         fs::create_directory_symlink("Data", root / "built" / "Data");
         return root / "built";
       },
       "is a link that leads round in a loop"},
      // The game folder placed inside its own data: its "Data" link leads to
      // a folder that holds the game folder.
      {"a link to a folder that holds the game folder",
       [](const fs::path& root) {
         fs::rename(root / "built" / "Data", root / "data");
         fs::create_directory(root / "data" / "game");
         fs::create_directory_symlink("..", root / "data" / "game" / "Data");
         return root / "data" / "game";
       },
       "is a link that leads outside the game folder"},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.what);
    TempFolder root;
    BuildGameFolder(script::Game({script::AutoStartOnce({script::EndGame()})}), root.path() / "built");
    const fs::path game = layout.make(root.path());
    const ProcessResult r = RunProcess({VESK_GAME_EXE}, HeadlessRunOptions(game, "30"));
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("The game data folder below " + std::string(layout.reason)), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(game.string() + "/Data/"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
  }
}

}  // namespace
