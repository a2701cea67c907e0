// Game paths stay inside the game folder: names that climb out of it, name a
// drive, a network share or any absolute place outside read as missing, loose
// or in an archive, even where a real file lies at that place; a ".." that
// stays inside still reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/game_files.h"
#include "gamedata/game_paths.h"
#include "support/temp_folder.h"
#include "archive_layer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void PackArchive(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<ArchiveInputFile> in;
  for (const auto& [path, content] : files) {
    ArchiveInputFile f;
    f.path = path;
    f.data = Bytes(content.begin(), content.end());
    in.push_back(f);
  }
  ArchiveWriteOptions options;
  ASSERT_TRUE(SetArchiveKeyKind(&options, 10));
  Bytes image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage(in, options, &image, &error)) << error;
  WriteFileBytes(archive, image);
}

// A game folder "game" inside a temporary folder, made current and set as the
// game folder the way start-up does it. Beside it lie files a hostile name
// could reach: "secret.txt", a sibling folder "game2" and an archive
// "Outside.vesk".
class GamePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(temp_.path()).string();
    game_ = root_ + "/game";
    temp_.Write("secret.txt", "secret");
    temp_.Write("game2/secret.txt", "sibling");
    PackArchive(temp_.path() / "Outside.vesk", {{"x.txt", "outside archive"}});
    temp_.Write("game/Data/Sound/se.ogg", "loose");
    temp_.Write("game/C:/x", "drive");
    temp_.Write("game/Data/Sound/se.ogg:stream", "stream");
    PackArchive(temp_.path() / "game/Data.vesk", {{"BasicData/Game.dat", "game"}, {"Picture/a.png", "png"}});
    here_.emplace(game_);

    UseFreshArchiveLayer(true);
    SetArchiveGameFolder(game_ + "/");
  }
  void TearDown() override {
    ShutDownFileLayer();
    SetArchiveSwitch(false);
    SetStreamTable(nullptr);
    ResetArchivePathLayer();
    here_.reset();
  }
  // The whole content read through the game-file layer, or nullopt when the
  // file reads as missing (checked through every way in; a search inside an
  // archive does not see loose files, so only a missing file is checked there).
  static std::optional<std::string> Read(const std::string& path) {
    Bytes bytes;
    const bool read = ReadWholeGameFile(path, bytes);
    const int64_t size = GetGameFileSize(path);
    const FileHandle h = OpenGameFile(path);
    FindResult found;
    const intptr_t find = FindFirstThroughStreams(path, &found);
    if (h) CloseGameFile(h);
    if (find != -1) CloseFindThroughStreams(find);
    EXPECT_EQ(read, size >= 0) << path;
    EXPECT_EQ(read, h != 0) << path;
    if (!read) {
      EXPECT_EQ(find, -1) << path;
    }
    if (!read) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
  }

  TempFolder temp_;
  std::string root_, game_;
  std::optional<ScopedCurrentFolder> here_;
};

TEST_F(GamePaths, NamesThatLeaveTheGameFolderReadAsMissing) {
  const std::string hostile[] = {
      "../secret.txt",
      "..\\secret.txt",
      "Data/../../secret.txt",
      "Data\\Picture\\..\\..\\..\\secret.txt",
      "./Data/./Sound/../../../secret.txt",
      "../game2/secret.txt",            // a sibling whose name begins like the game folder's
      root_ + "/game2/secret.txt",
      root_ + "/secret.txt",
      game_ + "/../secret.txt",
      game_ + "/Data/../../secret.txt",
      "/etc/passwd",
      "\\etc\\passwd",
      "//etc/passwd",                   // a network path ("\\server\share"); here the root
      "\\\\server\\share\\x",
      "C:\\x",                          // a drive, even with a folder "C:" in the game folder
      "C:x",
      "Data/Sound/se.ogg:stream",       // an alternate stream
      "../Outside/x.txt",               // an archive outside the game folder
      root_ + "/Outside/x.txt",
  };
  for (const bool archives : {true, false}) {
    SetArchiveSwitch(archives);
    for (const std::string& path : hostile) EXPECT_FALSE(Read(path).has_value()) << path << " archives " << archives;
  }
}

TEST_F(GamePaths, NamesInsideTheGameFolderRead) {
  struct Case {
    std::string path;
    std::optional<std::string> archived;  // with archives on
    std::optional<std::string> loose;     // with archives off
  } cases[] = {
      {"Data/BasicData/Game.dat", "game", std::nullopt},
      {"Data/Picture/../BasicData/Game.dat", "game", std::nullopt},
      {"Data\\Picture\\..\\BasicData\\Game.dat", "game", std::nullopt},
      {"data/picture/../basicdata/GAME.DAT", "game", std::nullopt},
      {game_ + "/Data/../Data/Picture/a.png", "png", std::nullopt},
      {"Data/Sound/se.ogg", "loose", "loose"},
      {"./Data//Sound/./x/../se.ogg", "loose", "loose"},
      {game_ + "/Data/Sound/se.ogg", "loose", "loose"},
      {game_ + "\\Data\\Sound\\se.ogg", "loose", "loose"},
  };
  for (const bool archives : {true, false}) {
    SetArchiveSwitch(archives);
    for (const Case& c : cases)
      EXPECT_EQ(Read(c.path), archives ? c.archived : c.loose) << c.path << " archives " << archives;
  }
}

TEST_F(GamePaths, WithoutAGameFolderOnlyClimbingOutOfTheCurrentFolderIsRefused) {
  // Tools and tests name files anywhere by absolute paths; names from game
  // data are relative and still cannot climb out.
  SetArchiveGameFolder("");
  EXPECT_EQ(Read("../secret.txt"), std::nullopt);
  EXPECT_EQ(Read("Data/../../secret.txt"), std::nullopt);
  EXPECT_EQ(Read("C:\\x"), std::nullopt);
  EXPECT_EQ(Read("//etc/passwd"), std::nullopt);
  EXPECT_EQ(Read("Data/Picture/../BasicData/Game.dat"), "game");
  EXPECT_EQ(Read(root_ + "/game/../secret.txt"), "secret");
}

TEST(GamePathForms, ConfinedPathsAreGivenInTheirNormalForm) {
  const struct {
    std::string folder, path;
    std::optional<std::string> want;
  } cases[] = {
      {"/g/", "Data\\Picture\\a.png", "/g/Data/Picture/a.png"},
      {"/g", "./Data//Picture/../x.png", "/g/Data/x.png"},
      {"/g", "", "/g"},
      {"/g", "Data/..", "/g"},
      {"/g", "Data/../..", std::nullopt},
      {"/g", "/g/Data/../Data/x", "/g/Data/x"},
      {"/g", "/g", "/g"},
      {"/g", "/gx/secret", std::nullopt},
      {"/g", "/g/../gx/secret", std::nullopt},
      {"/g", "/", std::nullopt},
      {"/a:b", "/a:b/x", "/a:b/x"},  // the game folder's own name may hold a ':'
      {"/a:b", "/a:b/x:y", std::nullopt},
      // A backslash in the game folder's own name is part of that name (a
      // folder of this system); below it, it separates as in every game path.
      {"/g\\h", "x\\y", "/g\\h/x/y"},
      {"/g\\h", "/g\\h\\Data\\x", "/g\\h/Data/x"},
      {"/g\\h", "/g/h/x", std::nullopt},
      {"/", "x/y", "/x/y"},
      {"/", "/x/../y", "/y"},
      {"", "Data\\x", "Data/x"},
      {"", "/tmp/../etc/x", "/etc/x"},
      {"", "/../x", "/x"},
      {"", "../x", std::nullopt},
      {"", "\\\\server\\x", std::nullopt},
      {"", "C:/x", std::nullopt},
      {"", std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    SetGameFolder(c.folder);
    EXPECT_EQ(ConfineToGameFolder(c.path), c.want) << "folder " << c.folder << " path " << c.path;
  }
  SetGameFolder("");

  // The relative form alone, for names that are joined to some other folder.
  EXPECT_EQ(NormaliseRelativePath("a\\.\\b//c/"), "a/b/c");
  EXPECT_EQ(NormaliseRelativePath("a/../b"), "b");
  EXPECT_EQ(NormaliseRelativePath("a/../../b"), std::nullopt);
  EXPECT_EQ(NormaliseRelativePath("/a"), std::nullopt);
  EXPECT_EQ(NormaliseRelativePath("..."), "...");  // a name, not a climb
}

}  // namespace
