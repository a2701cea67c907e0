// Which folders are taken as a game before anything is written there: only
// one whose basic data start-up would find, loose or archived.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "keyfile_writer.h"
#include "shell/game_reset.h"
#include "shell/program_start.h"
#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

// A key file that makes the runtime look for archives named ".pak".
std::string KeyFileNamingPak() {
  // The bytes go into a string because the case table holds every file's content as one. Building
  // it from the iterator pair keeps any zero byte, where a C string would end at the first. The
  // check is an EXPECT since an ASSERT cannot be used in a function that returns a value.
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BuildArchiveKeyFileBytes("key", 2, 7, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

TEST(ProgramStartFolder, OnlyAFolderWithTheBasicDataIsAGame) {
  FreshProgram();
  // Built once for the two rows that hold a key file. "Data.pak" counts with this key beside it as
  // "Game.vesk", while the same archive alone in a later row does not.
  const std::string pakKey = KeyFileNamingPak();
  const struct {
    const char* what;
    // Names are relative to the game folder. "Data/BasicData/Game.dat/" therefore makes a folder
    // called Game.dat, and its content is ignored.
    std::vector<std::pair<std::string, std::string>> files;  // a name ending in '/' is a folder
    const char* dataFolder;
    bool game;
  } cases[] = {
      {"loose basic data", {{"Data/BasicData/Game.dat", "x"}}, "Data/", true},
      {"names in another letter case", {{"data/basicdata/GAME.DAT", "x"}}, "Data/", true},
      {"the data folder's archive beside it", {{"DATA.vesk", "x"}}, "Data/", true},
      {"the basic data's archive", {{"Data/BasicData.vesk", "x"}}, "Data/", true},
      {"any archive in the data folder", {{"Data/picture.VESK", "x"}}, "Data/", true},
      {"a data folder named by -f", {{"My Data/BasicData/Game.dat", "x"}}, "My Data/", true},
      {"one below the game folder", {{"Games/One/BasicData.vesk", "x"}}, "Games/One/", true},
      {"an extension a key file names", {{"Game.vesk", pakKey}, {"Data.pak", "x"}}, "Data/", true},
      {"a key file in the data folder", {{"Data/List.res", pakKey}, {"Data/BasicData.pak", "x"}}, "Data/", true},
      // Folders that hold no game of this kind.
      {"an empty data folder", {{"Data/", ""}}, "Data/", false},
      {"an empty basic data folder", {{"Data/BasicData/", ""}, {"Data/MapData/Map000.mps", "x"}}, "Data/", false},
      {"another engine's game",
       {{"Game.ini", "[Game]\r\nScripts=Data\\Scripts.rxdata\r\n"}, {"Data/Scripts.rxdata", "x"}},
       "Data/",
       false},
      {"the data of another data folder", {{"Data/BasicData/Game.dat", "x"}}, "Other/", false},
      {"a game whose Game.dat went missing", {{"Data/BasicData/DataBase.dat", "x"}}, "Data/", true},
      {"Game.dat in the wrong place", {{"Data/Game.dat", "x"}}, "Data/", false},
      {"a basic data folder holding only a folder", {{"Data/BasicData/Game.dat/", ""}}, "Data/", false},
      {"a file of the data folder's name that is no archive", {{"Data.txt", "x"}, {"Data/", ""}}, "Data/", false},
      {"an archive extension no key file names", {{"Data.pak", "x"}}, "Data/", false},
      {"a data folder outside the game folder", {{"../Data/BasicData/Game.dat", "x"}}, "../Data/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case keeps one row's files out of the next. The game sits one level
    // down, so the "../Data/" row still writes inside the root.
    TempFolder root;
    const std::filesystem::path game = root.path() / "game";
    // Made by hand because the "../Data/" row puts nothing in it, yet it has to exist to become
    // the current folder.
    std::filesystem::create_directory(game);
    for (const auto& [name, content] : c.files) {
      if (name.back() == '/')
        std::filesystem::create_directories(game / name);
      else
        WriteFileBytes(game / name, std::vector<uint8_t>(content.begin(), content.end()));
    }
    // "./" below is resolved against this folder. Being declared after the root, it is also
    // destroyed before it.
    ScopedCurrentFolder here(game);
    // EXPECT lets the remaining rows run after a mismatch and the reset below still be reached.
    EXPECT_EQ(FolderHoldsGameData("./", c.dataFolder), c.game);
  }
  ResetProgramState();
}

}  // namespace
