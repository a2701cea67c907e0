// The built vesk-game on the same builder-made game, once as loose files and
// once packed with vesk-gamebuild archive: the screenshots are the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_files.h"
#include "gamebuild.h"
#include "keyfile_writer.h"
#include "support/game_harness.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A game whose loading screen shows a background and a half-filled gauge.
void BuildLoadingGame(const fs::path& folder, bool withImages) {
  BuildGameWithSettings(folder, {{"custom_screen_size", 1},
                                 {"screen_width", 320},
                                 {"screen_height", 240},
                                 {"use_midi", 0},
                                 {"loading_fade", 0},
                                 {"gauge_x", 40},
                                 {"gauge_y", 200},
                                 {"loading_background", "Picture/Back.bmp"},
                                 {"loading_gauge", "Picture/Gauge<LIGHT>.bmp"}});
  if (!withImages) return;
  const fs::path pic = folder / "Data" / "Picture";
  fs::create_directories(pic);
  std::ofstream(pic / "Back.bmp", std::ios::binary) << SolidBmp(320, 240, 0x203040);
  std::ofstream(pic / "Gauge.bmp", std::ios::binary) << SolidBmp(200, 8, 0x605040);
}

ProcessResult RunGameIn(const fs::path& folder) {
  // No frame of the main loop: the last frame shown is the loading screen's.
  ProcessOptions o = HeadlessRunOptions(folder, "0");
  o.environment["VESK_SCREENSHOT"] = "shot.png";
  return RunProcess({VESK_GAME_EXE}, o);
}

ProcessResult Pack(const fs::path& dir, const fs::path& out, const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv{VESK_GAMEBUILD_EXE, "archive", dir.string(), out.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  return RunProcess(argv);
}

TEST(SameGameRun, LooseFilesAndArchivesGiveTheSameScreenshot) {
  TempFolder loose, single, perFolder, bare;
  BuildLoadingGame(loose.path(), true);
  BuildLoadingGame(bare.path(), false);

  // One archive named after the data folder, and nothing else.
  ProcessResult packed = Pack(loose.path() / "Data", single.path() / "Data.vesk", {"--key-kind", "11"});
  ASSERT_EQ(packed.exitCode, 0) << packed.output;
  // One archive per subfolder inside the data folder.
  fs::create_directories(perFolder.path() / "Data");
  for (const char* sub : {"BasicData", "Picture"}) {
    packed = Pack(loose.path() / "Data" / sub, perFolder.path() / "Data" / (std::string(sub) + ".vesk"),
                  {"--key-kind", "12"});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
  }

  std::string shots[4];
  const fs::path folders[4] = {loose.path(), single.path(), perFolder.path(), bare.path()};
  for (int i = 0; i < 4; ++i) {
    const ProcessResult r = RunGameIn(folders[i]);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << folders[i] << "\n" << r.output;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngSize(folders[i] / "shot.png", &w, &h)) << r.output;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    shots[i] = ReadFileText(folders[i] / "shot.png");
  }
  EXPECT_EQ(shots[1], shots[0]) << "one archive beside the game";
  EXPECT_EQ(shots[2], shots[0]) << "one archive per subfolder";
  // The screenshot shows the game's images: without them it differs.
  EXPECT_NE(shots[3], shots[0]);
}

TEST(SameGameRun, UnusableDataEndsTheRunWithAnErrorCode) {
  std::vector<uint8_t> pakKey;
  std::string error;
  ASSERT_TRUE(BuildArchiveKeyFileBytes("", 2, 1, &pakKey, &error)) << error;
  const struct {
    const char* what;
    const char* file;
    std::string bytes;
    const char* mention;
  } cases[] = {
      // (A folder with no data at all, or only a file named like the data
      // folder, is no game: see the program's arguments.)
      {"a data archive of another extension than the key file names", "Data.vesk", ArchiveHeaderBytes(8, 0),
       "The game data folder below was not found."},
      {"an archive of an old version", "Data.vesk", ArchiveHeaderBytes(6, 0), "too old a version"},
      {"mixed kinds", "Data/B.vesk", ArchiveHeaderBytes(8, 314u << 16), "of different kinds"},
  };
  for (const auto& c : cases) {
    TempFolder game;
    if (c.file) game.Write(c.file, c.bytes);
    if (std::string(c.what) == "mixed kinds") game.Write("Data/A.vesk", ArchiveHeaderBytes(8, 300u << 16));
    // The key file beside the game asks for ".pak" archives.
    if (std::string(c.what).find("key file") != std::string::npos) WriteFileBytes(game.path() / "Game.vesk", pakKey);
    const ProcessResult r = RunProcess({VESK_GAME_EXE}, HeadlessRunOptions(game.path(), "3"));
    ASSERT_TRUE(r.started);
    EXPECT_NE(r.exitCode, 0) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find("[message box] Error!"), std::string::npos) << c.what << "\n" << r.output;
    EXPECT_NE(r.output.find(c.mention), std::string::npos) << c.what << "\n" << r.output;
  }
}

}  // namespace
