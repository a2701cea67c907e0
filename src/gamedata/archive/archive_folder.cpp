/*
 * Looks up one path component at a time: a direct check of the exact name first, then an
 * upper-cased index of the folder's entries. The indexes sit in a process-wide map keyed by folder
 * path, guarded by one mutex. ResolvePathNoCase adds each real name it finds to the path and
 * searches that folder for the next component.
 */
#include "gamedata/archive/archive_folder.h"
#include "gamedata/game_folder_access.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

std::string UpperAsciiText(const std::string& s) {
  std::string out = s;
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

struct Listing {
  struct timespec changed {};
  std::unordered_map<std::string, std::string> byUpperName;   // first name in listing order
};

std::mutex cacheLock;
std::unordered_map<std::string, Listing> cache;

}  // namespace

std::string FindFolderEntryNoCase(const std::string& folder, const std::string& name) {
  // These names would pass the exact check below, and ".." would let a resolved path climb out of
  // its base.
  if (name.empty() || name == "." || name == "..") return std::string();
  const std::string dir = folder.empty() ? std::string(".") : folder;
  std::string exact = dir;
  if (exact.back() != '/') exact += '/';
  exact += name;
  struct stat st;
  if (StatGameFolderEntry(exact, &st)) return name;

  struct stat dirStat;
  if (!StatGameFolderEntry(dir, &dirStat) || !S_ISDIR(dirStat.st_mode)) return std::string();
  std::lock_guard<std::mutex> lock(cacheLock);
  Listing& listing = cache[dir];
  // Seconds and nanoseconds must both match. An empty index is read again as well, which covers a
  // new cache entry and an earlier listing that failed.
  if (listing.changed.tv_sec != dirStat.st_mtim.tv_sec || listing.changed.tv_nsec != dirStat.st_mtim.tv_nsec ||
      listing.byUpperName.empty()) {
    listing.byUpperName.clear();
    listing.changed = dirStat.st_mtim;
    std::vector<std::string> names;
    // Sorted: a stable choice between names equal but for case.
    if (ListGameFolder(dir, &names))
      for (const auto& n : names) listing.byUpperName.emplace(UpperAsciiText(n), n);
  }
  auto it = listing.byUpperName.find(UpperAsciiText(name));
  return it == listing.byUpperName.end() ? std::string() : it->second;
}

bool ResolvePathNoCase(const std::string& base, const std::vector<std::string>& components, std::string* real) {
  std::string path = base;
  for (const auto& c : components) {
    std::string found = FindFolderEntryNoCase(path, c);
    if (found.empty()) return false;
    if (!path.empty() && path.back() != '/') path += '/';
    path += found;
  }
  *real = path;
  return true;
}

void ClearFolderCache() {
  std::lock_guard<std::mutex> lock(cacheLock);
  cache.clear();
}
