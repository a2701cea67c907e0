/*
 * Maps game paths to files inside archives: a folder prefix of the path plus the archive extension
 * names the archive, and the rest is the path inside it. One shared ArchivePathLayer keeps a fixed
 * table of reference-counted open archives, the last prefix that matched and the running searches.
 * Opening a file or starting a search takes a reference on a slot, and closing gives it back. An
 * archive without references stays open until unused slots are released, so that further files
 * from it need no new opening.
 */
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_paths_for_tests.h"
#include "gamedata/game_folder_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "gamedata/archive/archive_folder.h"
#include "gamedata/archive/archive_format.h"
#include "gamedata/game_paths.h"
#include "platform/session_notices.h"

namespace {

std::string UpperAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// Falls back to the root when the folder cannot be read, so that callers still get an absolute
// path.
std::string CurrentFolder() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return "/";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Components of an absolute form of `path`: '\' and '/' separate, "." is
// dropped, ".." removes the component before it (never past the root).
std::vector<std::string> FullComponents(const std::string& path) {
  // With the current folder /home/g, the path Data\..\a//b gives home, g, a, b: ".." takes Data
  // back and the empty component between the doubled slashes is dropped. This works on the text
  // alone, without looking at the disk.
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p[0] != '/') p = CurrentFolder() + "/" + p;
  std::vector<std::string> parts;
  size_t i = 0;
  // The loop also runs with i equal to the size, where it sees an empty component and drops it. It
  // ends because the last j is the size, which puts i one past it.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string c = p.substr(i, j - i);
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = j + 1;
  }
  return parts;
}

// Appends parts from `from` up to but not including `to`. An empty base still gets a slash: ""
// with A and B gives /A/B, which is why MapPath strips the first character of an inner path.
std::string JoinFrom(const std::string& base, const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string s = base;
  for (size_t i = from; i < to; ++i) {
    if (s.empty() || s.back() != '/') s += '/';
    s += parts[i];
  }
  return s;
}

// A slot is in use while `archive` is set, even at a count of zero. The count covers open files,
// running searches and preloads.
struct Slot {
  int refCount = 0;
  std::unique_ptr<Archive> archive;
  std::string upperPath;
  bool inMemory = false;
};

// A slot of -1 marks a record that is free for reuse. `inner` is the handle given by the archive's
// own FindFirst.
struct FindRecord {
  int slot = -1;
  int inner = -1;
};

// Where a path sits: the real folder the prefix walk starts from, and the
// components below it.
struct Located {
  std::string base;                   // real, absolute
  std::vector<std::string> parts;     // below base, as given
};

// The whole path of `at` in upper case: the key the archive slots are kept by.
std::string UpperPath(const Located& at) {
  std::vector<std::string> upper;
  for (const auto& p : at.parts) upper.push_back(UpperAscii(p));
  return JoinFrom(UpperAscii(at.base), upper, 0, upper.size());
}

// The state behind the functions below. The methods take no lock themselves and rely on the caller
// holding `lock`.
class ArchivePathLayer {
 public:
  std::recursive_mutex lock;
  std::string extension;              // empty: "DXA"
  bool hasKeyText = false;
  std::string keyText;
  int priority = 0;
  std::array<Slot, ARCHIVE_SLOT_LIMIT> slots;
  int liveSlots = 0;
  // This path, the prefix and the slot record the last successful walk in MapPath, and mean
  // something only while lastSlot is not negative.
  std::string lastArchivePath;        // upper case, full
  std::string lastPrefix;             // upper case, full, no trailing '/'
  int lastSlot = -1;
  std::vector<FindRecord> finds;
  // Archives already reported as unreadable. Each lookup below such an archive tries to open it
  // again, and this set keeps the notice from repeating. It outlives Shutdown;
  // ResetArchivePathLayer empties it.
  std::set<std::string> unreadableSaid;  // upper case, full

  // Splits a path at the game folder, comparing whole components with case. For the game folder
  // /opt/game, /opt/game/Data/a.png gives that base with Data and a.png, while /opt/game2/x gives
  // the base "/" and all three components. The game folder itself also takes the second branch, as
  // nothing lies below it.
  Located Locate(const std::string& path) {
    std::string gameFolder = GetGameFolder();
    if (gameFolder.empty()) gameFolder = CurrentFolder();
    std::vector<std::string> parts = FullComponents(path);
    std::vector<std::string> game = FullComponents(gameFolder);
    Located at;
    if (parts.size() > game.size() && std::equal(game.begin(), game.end(), parts.begin())) {
      // The game folder as it is named on this system, where a backslash in
      // it is part of a name, not a separator.
      at.base = gameFolder == "/" ? std::string() : gameFolder;
      at.parts.assign(parts.begin() + ptrdiff_t(game.size()), parts.end());
    } else {
      at.base.assign(1, '/');
      at.parts = parts;
    }
    return at;
  }

  std::string Extension() const { return extension.empty() ? std::string("DXA") : extension; }

  // A slot holding the archive at `upperPath` (found on disk from `base` and
  // `parts` without regard to case), with one more reference; -1 when it
  // cannot be opened.
  int OpenSlot(const std::string& upperPath, const std::string& base, const std::vector<std::string>& parts,
               int hint, bool intoMemory) {
    // The hint saves the scan, but counts only if its slot still holds this very path.
    if (hint >= 0 && hint < ARCHIVE_SLOT_LIMIT && slots[size_t(hint)].archive &&
        slots[size_t(hint)].upperPath == upperPath) {
      ++slots[size_t(hint)].refCount;
      return hint;
    }
    // An archive that is already open is shared however it was opened, so a preload request does
    // not move a file-backed one into memory. This scan also keeps a path from occupying two
    // slots.
    for (int i = 0; i < ARCHIVE_SLOT_LIMIT; ++i) {
      if (slots[size_t(i)].archive && slots[size_t(i)].upperPath == upperPath) {
        ++slots[size_t(i)].refCount;
        return i;
      }
    }
    // Unused archives are closed only when the table is full, and then all of them at once. If
    // every slot is still referenced, the open fails.
    if (liveSlots >= ARCHIVE_SLOT_LIMIT) ReleaseUnusedSlots(false);
    if (liveSlots >= ARCHIVE_SLOT_LIMIT) return -1;
    std::string real;
    if (!ResolvePathNoCase(base, parts, &real)) return -1;
    struct stat st;
    // A folder or device with the archive's name is passed over without a notice.
    if (!StatGameFolderEntry(real, &st) || !S_ISREG(st.st_mode)) return -1;
    int free = -1;
    for (int i = 0; i < ARCHIVE_SLOT_LIMIT && free < 0; ++i)
      if (!slots[size_t(i)].archive) free = i;
    if (free < 0) return -1;
    auto archive = std::make_unique<Archive>();
    const char* key = hasKeyText ? keyText.c_str() : nullptr;
    const int result = intoMemory ? archive->OpenIntoMemory(real.c_str(), key, 0) : archive->OpenFromFile(real.c_str(), key);
    if (result != 0) {
      SayUnreadableOnce(upperPath, real);
      return -1;
    }
    // The slot is filled only after the archive has opened, so a failure leaves no half-filled
    // slot and liveSlots keeps matching the number of open archives.
    Slot& s = slots[size_t(free)];
    s.archive = std::move(archive);
    s.refCount = 1;
    s.upperPath = upperPath;
    s.inMemory = intoMemory;
    ++liveSlots;
    return free;
  }

  // The game's own messages name the files it looked for in the archive, as
  // missing: the player is told once which archive could not be read.
  void SayUnreadableOnce(const std::string& upperPath, const std::string& real) {
    if (!unreadableSaid.insert(upperPath).second) return;
    SaySessionNotice(
        "vesk-game: %s cannot be read as an archive (damaged, cut short or enciphered with another key); the files "
        "in it read as missing\n",
        real.c_str());
  }

  void ReleaseUnusedSlots(bool force) {
    for (int i = 0; i < ARCHIVE_SLOT_LIMIT; ++i) {
      Slot& s = slots[size_t(i)];
      if (!s.archive || (!force && s.refCount > 0)) continue;
      s.archive.reset();
      s.refCount = 0;
      s.upperPath.clear();
      s.inMemory = false;
      --liveSlots;
      // The remembered prefix goes with its slot, so that MapPath walks the prefixes again.
      if (lastSlot == i) {
        lastSlot = -1;
        lastPrefix.clear();
        lastArchivePath.clear();
      }
    }
  }

  // The count stops at zero, and reaching zero does not close the archive; ReleaseUnusedSlots does
  // that.
  void DropReference(int slot) {
    if (slot >= 0 && slot < ARCHIVE_SLOT_LIMIT && slots[size_t(slot)].refCount > 0) --slots[size_t(slot)].refCount;
  }

  // The slot of the archive holding `path` (one reference taken) and the path
  // inside it; -1 when no prefix has an archive. The file name itself is never
  // tried as a prefix.
  int MapPath(const std::string& path, std::string* inner) {
    Located at = Locate(path);
    if (at.parts.empty()) return -1;
    const std::string upperBase = UpperAscii(at.base);
    std::vector<std::string> upper;
    for (const auto& p : at.parts) upper.push_back(UpperAscii(p));
    const std::string upperFull = JoinFrom(upperBase, upper, 0, upper.size());

    // Fast path for another file below the last matched prefix. The next character must be a
    // slash, or a remembered /G/DATA would also catch /G/DATA2/A.PNG.
    if (lastSlot >= 0 && !lastPrefix.empty() && upperFull.size() > lastPrefix.size() &&
        upperFull.compare(0, lastPrefix.size(), lastPrefix) == 0 && upperFull[lastPrefix.size()] == '/') {
      // No disk location is passed, because the archive is expected to be in its slot already. A
      // result of -1 falls through to the full walk.
      int slot = OpenSlot(lastArchivePath, "", {}, lastSlot, false);
      if (slot >= 0) {
        *inner = upperFull.substr(lastPrefix.size() + 1);
        return slot;
      }
    }
    const std::string ext = Extension();
    // Tries the shortest prefix first. With the extension DXA, Data/Img/a.png tries Data.DXA with
    // the inner path IMG/A.PNG, then Data/Img.DXA with A.PNG. The first archive that opens wins,
    // whether or not it contains the file. Inner paths are always handed on in upper case.
    for (size_t i = 0; i + 1 < upper.size(); ++i) {
      const std::string prefix = JoinFrom(upperBase, upper, 0, i + 1);
      const std::string archivePath = UpperAscii(prefix + "." + ext);
      // The slot key is in upper case, but the disk path keeps the caller's spelling, and OpenSlot
      // resolves it to the real names.
      std::vector<std::string> onDisk(at.parts.begin(), at.parts.begin() + ptrdiff_t(i));
      onDisk.push_back(at.parts[i] + "." + ext);
      int slot = OpenSlot(archivePath, at.base, onDisk, -1, false);
      if (slot < 0) continue;
      lastArchivePath = archivePath;
      lastPrefix = prefix;
      lastSlot = slot;
      *inner = JoinFrom("", upper, i + 1, upper.size());
      if (!inner->empty() && (*inner)[0] == '/') inner->erase(0, 1);
      return slot;
    }
    return -1;
  }

  // Searches are closed while their archives still exist, then all slots are emptied whatever
  // their counts. The extension, key text and priority stay as they are.
  void Shutdown() {
    for (auto& f : finds)
      if (f.slot >= 0 && slots[size_t(f.slot)].archive) slots[size_t(f.slot)].archive->FindClose(f.inner);
    finds.clear();
    ReleaseUnusedSlots(true);
    lastSlot = -1;
    lastPrefix.clear();
    lastArchivePath.clear();
  }
};

ArchivePathLayer& Layer() {
  static ArchivePathLayer layer;
  return layer;
}

}  // namespace

int SetArchiveExtension(const char* text) {
  std::lock_guard<std::recursive_mutex> g(Layer().lock);
  // Null, empty and more than 63 bytes all select the default extension. Archives already open
  // stay in their slots.
  std::string t = text ? text : "";
  Layer().extension = (!t.empty() && t.size() <= 63) ? t : std::string();
  // The last match named an archive of the old extension.
  Layer().lastSlot = -1;
  Layer().lastPrefix.clear();
  return 0;
}

std::vector<std::string> ArchivesThatMayHold(const std::string& relativePath, const std::string& extension) {
  // The prefixes MapPath walks; the file name itself is never one.
  std::vector<std::string> archives;
  // For a/b/c.png and DXA this gives a.DXA, then a/b.DXA, outermost first as in MapPath. A leading
  // slash is skipped, as it would name an archive with nothing before the dot.
  for (size_t slash = relativePath.find('/'); slash != std::string::npos; slash = relativePath.find('/', slash + 1))
    if (slash > 0) archives.push_back(relativePath.substr(0, slash) + "." + extension);
  return archives;
}

int SetArchiveKeyText(const char* text) {
  std::lock_guard<std::recursive_mutex> g(Layer().lock);
  // Null and empty differ: after null, archives are opened with a null key, while an empty text is
  // passed on as the key. The setting reaches only archives opened afterwards.
  Layer().hasKeyText = text != nullptr;
  Layer().keyText = text ? std::string(text).substr(0, ARCHIVE_KEY_TEXT_MAX) : std::string();
  return 0;
}

int SetArchivePriority(int flag) {
  Layer().priority = flag;
  return 0;
}

int GetArchivePriority() { return Layer().priority; }

int SetArchiveGameFolder(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> g(Layer().lock);
  SetGameFolder(folder);
  // The remembered prefix is a full path, made under the old game folder.
  Layer().lastSlot = -1;
  Layer().lastPrefix.clear();
  return 0;
}

// The caller owns the result and must hand it to CloseArchivedFile, which also returns the slot
// reference. Null covers a path that ConfineToGameFolder refuses, a path with no archive, and a
// file that cannot be opened inside its archive.
ArchiveOpenFile* OpenArchivedFile(const char* path) {
  if (!path) return nullptr;
  const std::optional<std::string> confined = ConfineToGameFolder(path);
  if (!confined) return nullptr;
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  std::string inner;
  const int slot = l.MapPath(*confined, &inner);
  if (slot < 0) return nullptr;
  auto file = std::make_unique<ArchiveOpenFile>();
  // The stream is given the slot's archive by pointer, so the reference taken by MapPath is kept
  // for as long as the stream is open and dropped here only on failure.
  if (file->stream.Init(l.slots[size_t(slot)].archive.get(), inner.c_str(), 0) != 0) {
    l.DropReference(slot);
    return nullptr;
  }
  file->slot = slot;
  return file.release();
}

void CloseArchivedFile(ArchiveOpenFile* file) {
  if (!file) return;
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  // The stream ends before the reference is dropped, because at a count of zero the archive may be
  // closed.
  file->stream.End();
  l.DropReference(file->slot);
  delete file;
}

// Returns a handle of 0 or more. -2 means a null argument or no archive for the path; -1 means
// that the path was refused or that the archive's own search gave no handle.
int FindFirstInArchives(const char* pattern, ArchiveFindResult* out) {
  if (!pattern || !out) return -2;
  const std::optional<std::string> confined = ConfineToGameFolder(pattern);
  if (!confined) return -1;
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  std::string inner;
  const int slot = l.MapPath(*confined, &inner);
  if (slot < 0) return -2;
  const int h = l.slots[size_t(slot)].archive->FindFirst(inner.c_str(), out);
  if (h < 0) {
    l.DropReference(slot);
    return -1;
  }
  // A handle is an index into `finds`, so closed records are reused in place; erasing one would
  // shift the handles after it.
  for (size_t i = 0; i < l.finds.size(); ++i) {
    if (l.finds[i].slot < 0) {
      l.finds[i] = {slot, h};
      return int(i);
    }
  }
  l.finds.push_back({slot, h});
  return int(l.finds.size() - 1);
}

int FindNextInArchives(int find, ArchiveFindResult* out) {
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  // A closed record has slot -1, so a late call with its handle fails until that index is handed
  // out again.
  if (find < 0 || size_t(find) >= l.finds.size() || l.finds[size_t(find)].slot < 0) return -1;
  const FindRecord& f = l.finds[size_t(find)];
  return l.slots[size_t(f.slot)].archive->FindNext(f.inner, out);
}

int FindCloseInArchives(int find) {
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  if (find < 0 || size_t(find) >= l.finds.size() || l.finds[size_t(find)].slot < 0) return -1;
  FindRecord& f = l.finds[size_t(find)];
  l.slots[size_t(f.slot)].archive->FindClose(f.inner);
  l.DropReference(f.slot);
  // Cleared last, since the two calls above still need its slot and inner handle.
  f = FindRecord();
  return 0;
}

// Here `path` names the archive file itself, extension included. The reference taken is kept on
// success, so the archive stays open until ReleasePreloadedArchive; preloading it twice takes two
// releases.
int PreloadArchive(const char* path, int background) {
  if (!path) return -1;
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Located at = l.Locate(path);
  if (at.parts.empty()) return -1;
  const std::string upperPath = UpperPath(at);
  return l.OpenSlot(upperPath, at.base, at.parts, -1, true) >= 0 ? 0 : -1;
}

int ReleasePreloadedArchive(const char* path) {
  if (!path) return 0;
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Located at = l.Locate(path);
  const std::string upperPath = UpperPath(at);
  for (int i = 0; i < ARCHIVE_SLOT_LIMIT; ++i) {
    if (l.slots[size_t(i)].archive && l.slots[size_t(i)].upperPath == upperPath) {
      l.DropReference(i);
      break;
    }
  }
  // Closes every archive that has no references, not just the one named. An archive with files or
  // searches still open stays.
  l.ReleaseUnusedSlots(false);
  return 0;
}

uint64_t ComputePreloadBudget(uint64_t available) {
  // Sixty percent, rounded down: 1001 available bytes give 600, subject to the fixed limit.
  const uint64_t budget = uint64_t(static_cast<long double>(available) * 0.6L);
  return std::min<uint64_t>(budget, ARCHIVE_PRELOAD_BUDGET_LIMIT);
}

namespace {

// Both bounds are strict: a budget of 100 admits 99 bytes but not 100. Empty files are refused.
bool PreloadFits(uint64_t size, uint64_t budget) {
  return budget > size && size < ARCHIVE_PRELOAD_SIZE_LIMIT && size != 0;
}

std::string JoinFolder(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

}  // namespace

// A single archive named after the data folder takes precedence: if that file exists the folder is
// not searched, even when the archive is too large or fails to open. The result lists the paths
// that were really preloaded.
std::vector<std::string> PreloadGameArchives(const std::string& exeFolder, const std::string& dataFolder,
                                             uint64_t budget, const std::function<void()>& between) {
  std::vector<std::string> preloaded;
  // "Data/" names the archive "Data.vesk"; the preload always uses ".vesk".
  std::string name;
  for (char c : dataFolder) name += c == '/' ? std::string(".vesk") : std::string(1, c);
  const std::string single = JoinFolder(exeFolder, name);
  std::string real;
  struct stat st;
  // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the folder part is empty
  // and the file part is the whole name.
  std::string folderPart = single.substr(0, single.find_last_of('/') + 1);
  std::string filePart = single.substr(single.find_last_of('/') + 1);
  std::string found = FindFolderEntryNoCase(folderPart.empty() ? "." : folderPart, filePart);
  if (!found.empty() && StatGameFolderEntry(folderPart + found, &st) && S_ISREG(st.st_mode)) {
    if (PreloadFits(uint64_t(st.st_size), budget) && PreloadArchive(single.c_str(), 0) == 0) preloaded.push_back(single);
    return preloaded;
  }
  const std::string folder = JoinFolder(exeFolder, dataFolder);
  std::vector<std::string> names;
  ListGameFolder(folder, &names);
  // The length test drops a file called just ".vesk", which has no name before the extension.
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) {
                const std::string u = UpperAscii(n);
                return u.size() <= 5 || u.compare(u.size() - 5, 5, ".VESK") != 0;
              }),
              names.end());
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return UpperAscii(a) < UpperAscii(b);
  });
  // Order matters when the budget cannot cover everything. With 100 bytes and sizes 60, 50 and 30,
  // the first leaves 40, the second is skipped and the third still fits.
  for (const auto& n : names) {
    const std::string path = JoinFolder(folder, n);
    if (!StatGameFolderEntry(path, &st) || !S_ISREG(st.st_mode)) continue;
    const uint64_t size = uint64_t(st.st_size);
    if (PreloadFits(size, budget)) {
      budget -= size;
      if (PreloadArchive(path.c_str(), 0) == 0) preloaded.push_back(path);
      // Runs after each attempt, successful or not, but not for skipped files. This function holds
      // no lock at that point.
      if (between) between();
    }
  }
  return preloaded;
}

void ShutDownArchivePathLayer() {
  std::lock_guard<std::recursive_mutex> g(Layer().lock);
  Layer().Shutdown();
  // The game folder came with the archive settings at start-up and goes with them.
  SetGameFolder("");
}

// Goes further than ShutDownArchivePathLayer: the settings, the reported archives and the cached
// folder listings are cleared too.
void ResetArchivePathLayer() {
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  l.Shutdown();
  l.extension.clear();
  l.hasKeyText = false;
  l.keyText.clear();
  l.priority = 0;
  l.unreadableSaid.clear();
  SetGameFolder("");
  ClearFolderCache();
}

// Includes archives that are open without any reference.
int CountLiveArchiveSlots() {
  std::lock_guard<std::recursive_mutex> g(Layer().lock);
  return Layer().liveSlots;
}

// `path` names the archive itself. The answer is false when it is not open, and also when it was
// first opened from the file and preloaded later, since OpenSlot shares the existing slot.
bool IsArchiveHeldInMemory(const char* path) {
  ArchivePathLayer& l = Layer();
  std::lock_guard<std::recursive_mutex> g(l.lock);
  Located at = l.Locate(path);
  const std::string upperPath = UpperPath(at);
  for (const auto& s : l.slots)
    if (s.archive && s.upperPath == upperPath) return s.inMemory;
  return false;
}
