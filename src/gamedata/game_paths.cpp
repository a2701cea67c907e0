#include "gamedata/game_paths.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/path_separator.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::mutex g_folderMutex;
std::string g_gameFolder;  // normal form, empty: none

// The components of `path` (split at each of `separators`: a game's paths
// take "/" and "\", a folder of this system only "/") with "." and empty ones
// dropped and ".." applied. False when a ".." finds nothing to remove;
// `clampAtRoot` lets it stay at the root instead, as an absolute path does.
bool NormalComponents(std::string_view path, bool clampAtRoot, std::vector<std::string_view>* out,
                      const char* separators = "/\\") {
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find_first_of(separators, i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out->empty()) out->pop_back();
      else if (!clampAtRoot) return false;
      continue;
    }
    out->push_back(part);
  }
  return true;
}

std::string Join(const std::vector<std::string_view>& parts, bool absolute) {
  std::string s;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (absolute || k > 0) s += '/';
    s.append(parts[k]);
  }
  return absolute && s.empty() ? std::string(1, '/') : s;
}

bool HasForbiddenCharacter(std::string_view path) {
  return path.find(':') != std::string_view::npos || path.find('\0') != std::string_view::npos;
}

std::string WorkingFolder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string("/");
}

}  // namespace

void SetGameFolder(std::string_view folder) {
  std::string normal;
  if (!folder.empty()) {
    std::string absolute(folder);
    if (absolute[0] != '/') absolute = WorkingFolder() + "/" + absolute;
    // A folder of this system, where a backslash is part of a name.
    std::vector<std::string_view> parts;
    NormalComponents(absolute, true, &parts, "/");
    normal = Join(parts, true);
  }
  OpenGameFolderRoot(normal);
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_gameFolder = std::move(normal);
}

std::string GetGameFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  return g_gameFolder;
}

std::optional<std::string> NormaliseRelativePath(std::string_view path) {
  if (HasForbiddenCharacter(path)) return std::nullopt;
  if (!path.empty() && IsPathSeparator(path[0])) return std::nullopt;
  std::vector<std::string_view> parts;
  if (!NormalComponents(path, false, &parts)) return std::nullopt;
  return Join(parts, false);
}

std::optional<std::string> ConfineToGameFolder(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  const bool absolute = !path.empty() && IsPathSeparator(path[0]);
  if (absolute && path.size() > 1 && IsPathSeparator(path[1])) return std::nullopt;  // "//server", "\\server"
  const std::string folder = GetGameFolder();

  if (!absolute) {
    std::optional<std::string> relative = NormaliseRelativePath(path);
    if (!relative || folder.empty()) return relative;
    if (relative->empty()) return folder;
    return folder == "/" ? "/" + *relative : folder + "/" + *relative;
  }
  // The game folder as it is named on this system (a backslash in it is part
  // of a name), then the game's own path below it.
  if (!folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
      (folder == "/" || path.size() == folder.size() || IsPathSeparator(path[folder.size()]))) {
    std::string_view rest = path.substr(folder.size());
    while (!rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
    if (const std::optional<std::string> below = NormaliseRelativePath(rest))
      return below->empty() ? folder : (folder == "/" ? folder : folder + "/") + *below;
  }
  std::vector<std::string_view> parts;
  NormalComponents(path, true, &parts);
  if (folder.empty()) return Join(parts, true);
  std::vector<std::string_view> game;
  NormalComponents(folder, true, &game, "/");
  if (parts.size() < game.size()) return std::nullopt;
  for (size_t k = 0; k < game.size(); ++k)
    if (parts[k] != game[k]) return std::nullopt;
  // The game folder's own name may hold a ':'; the names below it may not.
  for (size_t k = game.size(); k < parts.size(); ++k)
    if (HasForbiddenCharacter(parts[k])) return std::nullopt;
  return Join(parts, true);
}
