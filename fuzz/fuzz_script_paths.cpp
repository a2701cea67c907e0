// File names from scripts, as the file commands check them and as the game
// folder's confinement opens them, against a game folder that holds a
// folder, a file and links: absolute ones, relative ones that climb out, a
// chain that ends outside, links to nowhere and links that stay inside.
// Whatever the name, and by either resolution (the kernel's or the walk),
// everything opened, listed or handed out as a folder for writing lies
// inside the game folder, and a name the strict test accepts is accepted by
// confinement too.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands/file_command_paths.h"
#include "fuzz_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_access_for_tests.h"
#include "gamedata/game_paths.h"

namespace fs = std::filesystem;

namespace {

const fs::path& GameFolder() {
  static const fs::path* const game = [] {
    const fs::path root = FuzzFolder("fuzz_script_paths");
    std::error_code ec;
    fs::create_directories(root / "game/Data/Picture", ec);
    fs::create_directories(root / "outside/deeper", ec);
    WriteFuzzFile((root / "game/Data/a.png").string(), nullptr, 0);
    WriteFuzzFile((root / "outside/secret.txt").string(), nullptr, 0);
    fs::create_directory_symlink(root / "outside", root / "game/out", ec);
    fs::create_symlink(root / "outside/none", root / "game/dangling", ec);
    fs::create_directory_symlink(root / "game/Data", root / "game/alias", ec);
    fs::create_directory_symlink("..", root / "game/up", ec);
    fs::create_directory_symlink("up/outside", root / "game/Data/chain", ec);
    fs::create_symlink("../outside/secret.txt", root / "game/climb.txt", ec);
    fs::create_directory_symlink("Data", root / "game/inside", ec);
    fs::create_directory_symlink("../Data/Picture", root / "game/Data/pic", ec);
    fs::create_symlink("loop", root / "game/loop", ec);
    return new fs::path(fs::canonical(root / "game"));
  }();
  return *game;
}

bool LiesInside(const fs::path& real) {
  const std::string text = real.string(), game = GameFolder().string();
  return text == game || text.rfind(game + "/", 0) == 0;
}

void CheckInside(const std::string& path) {
  std::error_code ec;
  // Made absolute first: the names handed out are relative to the game
  // folder, and one with no existing part would stay relative.
  const fs::path real = fs::weakly_canonical(GameFolder() / path, ec);
  if (!ec && !LiesInside(real)) std::abort();
}

// Where an open descriptor really is.
void CheckDescriptorInside(int fd) {
  if (fd < 0) return;
  std::error_code ec;
  const fs::path real = fs::read_symlink(PathOfDescriptor(fd), ec);
  ::close(fd);
  if (!ec && !LiesInside(real)) std::abort();
}

void CheckConfinement(const std::string& name) {
  CheckDescriptorInside(OpenGameFolderFile(name));
  if (std::optional<GameFolderEntry> entry = OpenGameFolderEntry(name)) CheckDescriptorInside(entry->folder.Release());
  std::vector<std::string> names;
  // Only the game's own folders hold a file of this name.
  if (ListGameFolder(name, &names))
    for (const std::string& n : names)
      if (n == "secret.txt" || n == "deeper") std::abort();
}

// The program runs in its game folder, and so does each input here; the
// folder the fuzzer started in is entered again after each one, because the
// fuzzer reads its corpus and writes new inputs by names relative to it.
class InGameFolder {
 public:
  InGameFolder() : start_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) { fs::current_path(GameFolder()); }
  ~InGameFolder() {
    if (start_ < 0) return;
    ::fchdir(start_);
    ::close(start_);
  }
  InGameFolder(const InGameFolder&) = delete;
  InGameFolder& operator=(const InGameFolder&) = delete;

 private:
  const int start_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    SetGameFolder(GameFolder().string());
    return true;
  }();
  (void)ready;
  const InGameFolder inGame;
  const std::string name(reinterpret_cast<const char*>(data), size);
  for (const bool kernel : {true, false}) {
    UseKernelBeneathResolution(kernel);
    const auto strict = StrictScriptFilePath(name);
    const auto confined = ConfinedScriptFilePath(name);
    if (strict) CheckInside(*strict);
    if (confined) CheckInside(*confined);
    if (strict && !confined) std::abort();
    CheckConfinement(name);
  }
  return 0;
}
