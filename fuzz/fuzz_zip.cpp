// Zip archive fuzz target: any bytes unpack without a read outside the input
// and without a file landing outside the target folder.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_files.h"
#include "gamedata/game_paths.h"
#include "shellstate/game_download.h"

// Extraction targets game/out/, so an entry named "../x" would land in game and "../../x" in the
// root; the two loops below look at exactly those two levels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string root = FuzzFolder("fuzz_zip");
  const std::string game = root + "/game";
  const std::string archive = root + "/in.zip";
  fs::create_directories(game);
  SetGameFolder(game);
  WriteFuzzFile(archive, data, size);
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  const std::atomic<bool> cancel{false};
  ExtractZipArchive(fd, game + "/out/", cancel);
  ::close(fd);
  std::error_code ec;
  // The root may hold nothing but the game folder and the archive written above; another name
  // traps, which the fuzzer records as a crash.
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != "game" && name != "in.zip") __builtin_trap();
  }
  for (const auto& entry : fs::directory_iterator(game, ec)) {
    if (entry.path().filename() != "out") __builtin_trap();
  }
  // Removed so the next input starts without this one's output.
  fs::remove_all(game + "/out", ec);
  return 0;
}
