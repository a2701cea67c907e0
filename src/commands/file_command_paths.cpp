#include "commands/file_command_paths.h"

#include "gamedata/ascii_case.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"

namespace {

bool HasParentComponent(const std::string& normal) {
  size_t start = 0;
  for (;;) {
    const size_t slash = normal.find('/', start);
    if (normal.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

std::optional<std::string> Confine(const std::string& name) {
  const std::string normal = NormalizeGamePath(name);
  if ((!normal.empty() && normal[0] == '/') || normal.find(':') != std::string::npos || HasParentComponent(normal))
    return std::nullopt;
  // An empty name names the game folder itself, which no operation can use
  // as a file: the operation fails as it would on any folder.
  if (normal.empty()) return std::string(".");
  if (GameFolderNameLeadsOutside(normal)) return std::nullopt;
  return normal;
}

}  // namespace

std::optional<std::string> StrictScriptFilePath(const std::string& name) {
  if (!IsSafeRelativePath(name, true)) return std::nullopt;
  return Confine(name);
}

std::optional<std::string> ConfinedScriptFilePath(const std::string& name) { return Confine(name); }

bool IsInsideDataFolder(const std::string& name) {
  const std::optional<std::string> data = NormaliseRelativePath(DataFolder);
  const std::optional<std::string> own = NormaliseRelativePath(name);
  if (data && own && !data->empty()) {
    const std::string d = LowerAsciiText(*data), n = LowerAsciiText(*own);
    if (n == d || n.rfind(d + "/", 0) == 0) return true;
  }
  // A link inside the game folder may lead into the data folder.
  return data && GameFolderEntryIsWithin(name, *data);
}
