// The second root game names are confined beneath when the game folder
// cannot be written. Its own opens are of that root, a folder of the
// runtime's, never of a name a game gives.
#include "gamedata/game_folder_fallback.h"
#include "gamedata/game_folder_fallback_for_tests.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/session_notices.h"
#include "platform/user_dirs.h"

namespace {

constexpr size_t kMaxFallbackNameBytes = 200;

std::mutex g_fallbackMutex;
std::string g_fallbackPath;  // "" while the game folder is writable
int g_fallbackFd = -1;        // O_PATH, once the folder exists
std::atomic<bool> g_writable{true};  // set with the decision, read by every lookup
bool g_announced = false;
std::string g_gameFolderShown;  // the game folder's real path, for the notice
std::atomic<bool> g_forceReadOnly{false};

uint32_t ShortPathHash(std::string_view text) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string RealPathOfDescriptor(int fd) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Makes `path` and every missing folder above it, private to the player as
// the data home's folders are, each made durable with the saves that go there.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (MakeFolderDurably(AT_FDCWD, prefix, 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

void CloseFallback() {
  if (g_fallbackFd >= 0) ::close(g_fallbackFd);
  g_fallbackFd = -1;
}

}  // namespace

std::string GameFolderFallbackPath(std::string_view realPath, const std::string& dataHome) {
  if (dataHome.empty()) return {};
  std::string_view name = realPath;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
  if (name.empty()) name = "root";
  // With "-HASH" the folder name must stay within a file name's 255 bytes: a
  // long name is cut, at a character's start (the hash still tells games
  // apart).
  if (name.size() > kMaxFallbackNameBytes) {
    size_t cut = kMaxFallbackNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08" PRIx32, ShortPathHash(realPath));
  return dataHome + "/vesk-game/" + std::string(name) + "-" + hash;
}

void DecideGameFolderFallback(int rootFd) {
  // Writes into the folder itself are what saves and settings need: a folder
  // that refuses them (permissions, a read-only mount) is decided here once,
  // rather than by each write failing on its own.
  const bool writable =
      rootFd < 0 || (!g_forceReadOnly.load() && ::faccessat(rootFd, ".", W_OK, AT_EACCESS) == 0);
  const std::string real = writable ? std::string() : RealPathOfDescriptor(rootFd);
  const std::string fallback = writable ? std::string() : GameFolderFallbackPath(real, PlayerDataHome());
  std::lock_guard<std::mutex> lock(g_fallbackMutex);
  CloseFallback();
  g_writable = writable;
  // The same game folder set again (start-up sets it twice) is said once.
  if (fallback != g_fallbackPath || real != g_gameFolderShown) g_announced = false;
  g_gameFolderShown = real;
  g_fallbackPath = fallback;
  // The fallback is the runtime's own folder below the player's data home, not
  // a name a game gives: it becomes the second root that game names are
  // resolved beneath.
  if (!g_fallbackPath.empty()) g_fallbackFd = ::open(g_fallbackPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool GameFolderIsWritable() { return g_writable.load(); }

std::string GameFolderFallback() {
  std::lock_guard<std::mutex> lock(g_fallbackMutex);
  return g_fallbackPath;
}

OwnedFd DuplicateFallbackRoot() {
  std::lock_guard<std::mutex> lock(g_fallbackMutex);
  return OwnedFd(g_fallbackFd < 0 ? -1 : ::fcntl(g_fallbackFd, F_DUPFD_CLOEXEC, 0));
}

OwnedFd FallbackRootForWriting() {
  std::lock_guard<std::mutex> lock(g_fallbackMutex);
  // The runtime's own fallback root, made on the first write, not a name a
  // game gives: game names are resolved beneath it.
  int error = 0;
  if (g_fallbackFd < 0 && !g_fallbackPath.empty()) {
    if (MakeFolders(g_fallbackPath)) g_fallbackFd = ::open(g_fallbackPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (g_fallbackFd < 0) error = errno;
  }
  if (!g_announced) {
    g_announced = true;
    // Every write of the game fails with its own message without this one:
    // the player learns why once, not again after the game restarts itself.
    if (g_fallbackFd >= 0)
      SaySessionNotice("vesk-game: the game folder %s cannot be written; saves and settings go to %s\n",
                       g_gameFolderShown.c_str(), g_fallbackPath.c_str());
    else if (g_fallbackPath.empty())
      SaySessionNotice(
          "vesk-game: the game folder %s cannot be written, and neither HOME nor XDG_DATA_HOME names a folder of "
          "yours to take them instead: saves and settings are not kept\n",
          g_gameFolderShown.c_str());
    else
      SaySessionNotice(
          "vesk-game: the game folder %s cannot be written, nor can %s be made (%s): saves and settings are not "
          "kept\n",
          g_gameFolderShown.c_str(), g_fallbackPath.c_str(), std::strerror(error));
  }
  return OwnedFd(g_fallbackFd < 0 ? -1 : ::fcntl(g_fallbackFd, F_DUPFD_CLOEXEC, 0));
}

void TreatGameFolderAsReadOnly(bool on) { g_forceReadOnly = on; }

bool GameFolderTreatedAsReadOnly() { return g_forceReadOnly.load(); }
