#include "interpreter/commands/file_command_paths.h"

#include <filesystem>
#include <system_error>

#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"

namespace fs = std::filesystem;

namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool HasParentComponent(const std::string& normal) {
  size_t start = 0;
  for (;;) {
    const size_t slash = normal.find('/', start);
    if (normal.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

fs::path FolderWithoutLinks(const std::string& folder) {
  std::error_code ec;
  fs::path base = fs::weakly_canonical(folder.empty() ? fs::current_path(ec) : fs::path(folder), ec);
  return ec ? fs::path() : base;
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

// True when some part of the path is a link to nowhere: where it leads is
// unknown until its target appears, and a write through it would create it.
bool PassesDanglingLink(const fs::path& path) {
  std::error_code ec;
  fs::path prefix;
  for (const fs::path& part : path) {
    prefix /= part;
    if (fs::is_symlink(fs::symlink_status(prefix, ec)) && !fs::exists(prefix, ec)) return true;
  }
  return false;
}

// After every link is followed the path is still inside the game folder.
bool StaysInGameFolder(const std::string& path) {
  const fs::path base = FolderWithoutLinks(GetGameFolder());
  std::error_code ec;
  // Made absolute first: a relative path (no game folder set) whose file does
  // not exist yet would otherwise stay relative and never lie within the base.
  const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return !base.empty() && !ec && IsWithin(real, base) && !PassesDanglingLink(path);
}

// An existing file or folder is found whatever its letter case; a new name is
// put into its existing folder found the same way.
std::string ResolveForWriting(const std::string& path) {
  std::error_code ec;
  const std::string whole = ResolveGamePath(path);
  if (fs::exists(fs::symlink_status(whole, ec))) return whole;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return whole;
  return ResolveGamePath(path.substr(0, slash)) + path.substr(slash);
}

std::optional<std::string> Confine(const std::string& name) {
  const std::string normal = NormalizeGamePath(name);
  if ((!normal.empty() && normal[0] == '/') || normal.find(':') != std::string::npos || HasParentComponent(normal))
    return std::nullopt;
  const std::optional<std::string> confined = ConfineToGameFolder(normal);
  if (!confined) return std::nullopt;
  // An empty name names the game folder itself, which no operation can use
  // as a file: the operation fails as it would on any folder.
  std::string path = confined->empty() ? std::string(".") : ResolveForWriting(*confined);
  if (!StaysInGameFolder(path)) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> StrictScriptFilePath(const std::string& name) {
  if (!IsSafeRelativePath(name, true)) return std::nullopt;
  return Confine(name);
}

std::optional<std::string> ConfinedScriptFilePath(const std::string& name) { return Confine(name); }

bool IsInsideDataFolder(const std::string& name, const std::string& path) {
  const std::optional<std::string> data = NormaliseRelativePath(DataFolder);
  const std::optional<std::string> own = NormaliseRelativePath(name);
  if (data && own && !data->empty()) {
    const std::string d = LowerAscii(*data), n = LowerAscii(*own);
    if (n == d || n.rfind(d + "/", 0) == 0) return true;
  }
  // A link inside the game folder may lead into the data folder.
  const fs::path dataFolder = FolderWithoutLinks(ResolveGamePath(ExeFolder + DataFolder));
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  return !dataFolder.empty() && !ec && IsWithin(real, dataFolder);
}
