// File names from scripts, as the file commands check them, against a game
// folder that holds a folder, a file and links leading out of it: whatever
// the name, an accepted path lies inside the game folder after every link is
// followed, and a name the strict test accepts is accepted by confinement too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_files.h"
#include "gamedata/game_paths.h"
#include "interpreter/commands/file_command_paths.h"

namespace fs = std::filesystem;

namespace {

const fs::path& GameFolder() {
  static const fs::path* const game = [] {
    const fs::path root = FuzzFolder("fuzz_script_paths");
    std::error_code ec;
    fs::create_directories(root / "game/Data/Picture", ec);
    fs::create_directories(root / "outside", ec);
    WriteFuzzFile((root / "game/Data/a.png").string(), nullptr, 0);
    fs::create_directory_symlink(root / "outside", root / "game/out", ec);
    fs::create_symlink(root / "outside/none", root / "game/dangling", ec);
    fs::create_directory_symlink(root / "game/Data", root / "game/alias", ec);
    return new fs::path(fs::canonical(root / "game"));
  }();
  return *game;
}

void CheckInside(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return;
  const std::string text = real.string(), game = GameFolder().string();
  if (text != game && text.rfind(game + "/", 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    SetGameFolder(GameFolder().string());
    fs::current_path(GameFolder());
    return true;
  }();
  (void)ready;
  const std::string name(reinterpret_cast<const char*>(data), size);
  const auto strict = StrictScriptFilePath(name);
  const auto confined = ConfinedScriptFilePath(name);
  if (strict) CheckInside(*strict);
  if (confined) CheckInside(*confined);
  if (strict && !confined) std::abort();
  return 0;
}
