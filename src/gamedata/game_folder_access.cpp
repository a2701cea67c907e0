// The confinement itself: every name a game gives is resolved here beneath
// the game folder's descriptor. The few plain opens below are of the roots
// and of components this file has already confined, each saying why.
#include "gamedata/game_folder_access.h"
#include "gamedata/game_folder_access_for_tests.h"

#include <dirent.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "gamedata/ascii_case.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_fallback.h"
#include "gamedata/game_paths.h"
#include "gamedata/path_separator.h"
#include "gamedata/startup_values.h"
#include "platform/session_notices.h"

namespace {

constexpr int kMaxLinksFollowed = 40;  // as the kernel's own limit

std::mutex g_rootMutex;
int g_rootFd = -1;  // the game folder's real path (O_PATH), -1: none set
std::atomic<bool> g_kernelBeneath{true};


// A queue: a link met on the way puts its own components in front.
std::deque<std::string> SplitNameComponents(std::string_view path) {
  std::vector<std::string> parts = SplitSlashComponents(path);
  return {std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end())};
}

std::string JoinRelative(const std::string& folder, const std::string& leaf) {
  return folder.empty() ? leaf : folder + "/" + leaf;
}

// ---- resolution beneath a descriptor ------------------------------------------------------

// The kernel's resolution done in user space: each component opened with
// O_NOFOLLOW from the descriptor of the folder before it; a link is read and
// its target walked in its place, refused when absolute; ".." never goes
// above the base.
int WalkBeneath(int base, const std::string& rel, int flags, mode_t mode) {
  std::vector<OwnedFd> folders;
  folders.emplace_back(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (!folders.back()) return -1;
  std::deque<std::string> parts = SplitNameComponents(rel);
  if (parts.empty()) parts.emplace_back(".");
  int linksFollowed = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part == "." || part == "..") {
      if (part == ".." && folders.size() == 1) {
        errno = EXDEV;
        return -1;
      }
      if (part == "..") folders.pop_back();
      // The walk is the confinement itself: every open below is relative to a
      // folder it has already confined, one component at a time.
      if (last) return ::openat(folders.back().Get(), ".", flags | O_CLOEXEC, mode);
      continue;
    }
    const int dir = folders.back().Get();
    struct stat st;
    if (::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      if (++linksFollowed > kMaxLinksFollowed) {
        errno = ELOOP;
        return -1;
      }
      char target[4096];
      const ssize_t n = ::readlinkat(dir, part.c_str(), target, sizeof target - 1);
      if (n <= 0) return -1;
      if (target[0] == '/') {
        errno = EXDEV;
        return -1;
      }
      std::deque<std::string> inner = SplitNameComponents(std::string_view(target, static_cast<size_t>(n)));
      parts.insert(parts.begin(), inner.begin(), inner.end());
      if (parts.empty()) parts.emplace_back(".");
      continue;
    }
    // One plain component beneath a confined folder, never through a link
    // (the file itself, or the next folder of the walk).
    if (last) return ::openat(dir, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    OwnedFd next(::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return -1;
    folders.push_back(std::move(next));
  }
  errno = ENOENT;
  return -1;
}

int OpenBeneath(int base, const std::string& rel, int flags, mode_t mode = 0) {
  const std::string path = rel.empty() ? std::string(".") : rel;
  if (g_kernelBeneath.load()) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, base, path.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  }
  return WalkBeneath(base, path, flags, mode);
}

// ---- letter case ---------------------------------------------------------------------------

struct CachedListing {
  struct timespec changed{};
  // lower-case name -> the stored names of that letter case, in byte order
  std::unordered_map<std::string, std::vector<std::string>> byLowerName;
};

std::mutex g_caseListingMutex;
std::map<std::pair<dev_t, ino_t>, CachedListing> g_caseListings;

// The stored names in `folder` (relative to `base`) that match `name`
// ignoring case, in byte order. Listings are kept per folder and read again
// when the folder changed since.
std::vector<std::string> CaseVariantsIn(int base, const std::string& folder, const std::string& name) {
  OwnedFd dir(OpenBeneath(base, folder, O_RDONLY | O_DIRECTORY));
  struct stat st;
  if (!dir || ::fstat(dir.Get(), &st) != 0) return {};
  std::lock_guard<std::mutex> lock(g_caseListingMutex);
  CachedListing& listing = g_caseListings[{st.st_dev, st.st_ino}];
  if (listing.byLowerName.empty() || listing.changed.tv_sec != st.st_mtim.tv_sec ||
      listing.changed.tv_nsec != st.st_mtim.tv_nsec) {
    listing = CachedListing{};
    listing.changed = st.st_mtim;
    DIR* d = ::fdopendir(dir.Release());
    if (!d) return {};
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
      if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (std::string& n : names) listing.byLowerName[LowerAsciiText(n)].push_back(std::move(n));
  }
  const auto hit = listing.byLowerName.find(LowerAsciiText(name));
  return hit == listing.byLowerName.end() ? std::vector<std::string>() : hit->second;
}

// The stored name in `folder` that matches `name` ignoring case; empty when
// none. Of names that differ only in case the first in byte order wins, every
// time, leaving out those the confinement refuses (a link that leads
// outside): a real "save/" is found for "SAVE" beside a link "Save" that
// leads outside. When all are refused the first stands, and is refused.
std::string MatchIgnoringCase(int base, const std::string& folder, const std::string& name) {
  const std::vector<std::string> variants = CaseVariantsIn(base, folder, name);
  if (variants.size() > 1) {
    for (const std::string& variant : variants) {
      const OwnedFd fd(OpenBeneath(base, JoinRelative(folder, variant), O_PATH));
      if (fd || (errno != EXDEV && errno != ELOOP)) return variant;
    }
  }
  return variants.empty() ? std::string() : variants.front();
}

bool ExistsBeneath(int base, const std::string& rel) {
  OwnedFd fd(OpenBeneath(base, rel, O_PATH));
  return static_cast<bool>(fd);
}

// `rel` with each component that does not exist as given replaced by the one
// its folder holds under another letter case; the rest as given once a
// component matches nothing.
std::string MatchCase(int base, const std::string& rel) {
  if (rel.empty() || ExistsBeneath(base, rel)) return rel;
  std::string resolved;
  std::deque<std::string> parts = SplitNameComponents(rel);
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    std::string next = JoinRelative(resolved, part);
    if (!ExistsBeneath(base, next)) {
      const std::string stored = MatchIgnoringCase(base, resolved, part);
      if (stored.empty()) {
        for (const std::string& rest : parts) next += "/" + rest;
        return next;
      }
      next = JoinRelative(resolved, stored);
    }
    resolved = std::move(next);
  }
  return resolved;
}

// ---- names -----------------------------------------------------------------------------------

// Where a name is resolved: a descriptor and the normal form below it.
struct NameBelowBase {
  OwnedFd base;
  std::string rel;  // "" is the base folder itself
  bool inFallback = false;
};

// The two folders a name may live in: the game folder, and the fallback that
// takes the writes of a game folder that cannot be written.
enum class GameRoot { Game, Fallback };

bool StartsWithFolder(const std::string& rel, const std::string& folder) {
  if (folder.empty() || rel.size() < folder.size()) return false;
  if (LowerAsciiText(rel.substr(0, folder.size())) != LowerAsciiText(folder)) return false;
  return rel.size() == folder.size() || rel[folder.size()] == '/';
}

// Climbs from the folder `from` by "..", which the system resolves from the
// folder itself: true when the climb meets `target` (`from` included)
// before `stop` (when given) or the top of the file system, false when it
// does not, nothing when a step cannot be taken.
std::optional<bool> ClimbMeets(OwnedFd from, const struct stat& target, const struct stat* stop) {
  OwnedFd at = std::move(from);
  for (int depth = 0; at && depth < 4096; ++depth) {
    struct stat st;
    if (::fstat(at.Get(), &st) != 0) return std::nullopt;
    if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
    if (stop && st.st_dev == stop->st_dev && st.st_ino == stop->st_ino) return false;
    // Climbing from an already resolved folder to test where it lies; nothing
    // is read or written through these descriptors.
    OwnedFd up(::openat(at.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above;
    if (!up || ::fstat(up.Get(), &above) != 0) return std::nullopt;
    if (above.st_dev == st.st_dev && above.st_ino == st.st_ino) return false;  // the top
    at = std::move(up);
  }
  return std::nullopt;
}

// Whether the folder `target` lies above the folder `folder` (holds it, at
// any depth up to the file-system root); true as well when that cannot be told.
bool IsAboveFolder(int target, int folder) {
  struct stat t;
  if (::fstat(target, &t) != 0) return true;
  // The climb starts one above `folder`: the folder itself is not above it.
  // Only a test of where a resolved folder lies; nothing is read through it.
  return ClimbMeets(OwnedFd(::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)), t, nullptr).value_or(true);
}

// Whether the game's data comes from the archive named after the data
// folder, beside it ("Data.vesk" for "Data/"): a data folder is then no
// shared copy of the data.
bool DataArchiveBeside(int base, const std::string& data) {
  const std::string name = MatchCase(base, data + ArchiveExtension);
  struct stat st;
  return ::fstatat(base, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

// A data folder that is itself a link is the player's: names inside it
// resolve beneath where it leads. Not so for a link that came with the game
// (a game unpacked from an archive brings its links): one that leads above
// the game folder, or one beside a data archive, which holds no data
// the game reads, would let the game's scripts read and write outside the
// game folder. Such a link stays a link inside the game folder that leads
// outside: what lies beyond it reads as missing and cannot be written.
// The folder the link leads to, or nothing when it is no link to enter.
OwnedFd ResolveDataLink(int base, const std::string& data, bool confined) {
  const std::string dataOnDisk = MatchCase(base, data);
  struct stat st;
  if (::fstatat(base, dataOnDisk.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return {};
  // The data folder as a whole may be a link the player made (a shared data
  // copy): its target becomes the base that the rest of the name is confined to.
  OwnedFd real(::openat(base, dataOnDisk.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!real) return {};
  if (confined && (IsAboveFolder(real.Get(), base) || DataArchiveBeside(base, data))) return {};
  return real;
}

// The game folder's data link as resolved when the game folder was set, for
// the whole run: a link put in its place later (to an outside folder) is
// never followed, and one that was no link to enter then is not entered
// later. Decided again only for another game folder, data folder name or
// archive extension, which start-up alone sets.
struct DataLinkAtStart {
  bool decided = false;
  std::pair<dev_t, ino_t> root{};
  std::string data;
  std::string extension;
  OwnedFd target;  // where the link led; empty: names stay beneath the game folder
};

std::mutex g_dataLinkMutex;
DataLinkAtStart g_dataLink;

void ForgetDataLink() {
  std::lock_guard<std::mutex> lock(g_dataLinkMutex);
  g_dataLink = DataLinkAtStart{};
}

OwnedFd DataLinkOfGameFolder(int root, const std::string& data) {
  struct stat st;
  if (::fstat(root, &st) != 0) return {};
  const std::pair<dev_t, ino_t> rootId{st.st_dev, st.st_ino};
  std::lock_guard<std::mutex> lock(g_dataLinkMutex);
  if (!g_dataLink.decided || g_dataLink.root != rootId || g_dataLink.data != data ||
      g_dataLink.extension != ArchiveExtension)
    g_dataLink = DataLinkAtStart{true, rootId, data, ArchiveExtension, ResolveDataLink(root, data, true)};
  return g_dataLink.target ? OwnedFd(::fcntl(g_dataLink.target.Get(), F_DUPFD_CLOEXEC, 0)) : OwnedFd();
}

// With no game folder set (tools, tests) the base differs between names and
// nothing was resolved at start: the link is looked at for each name.
void EnterLinkedDataFolder(NameBelowBase* at, bool gameFolderSet) {
  const std::optional<std::string> data = NormaliseRelativePath(DataFolder);
  if (!data || data->empty() || !StartsWithFolder(at->rel, *data)) return;
  OwnedFd target = gameFolderSet ? DataLinkOfGameFolder(at->base.Get(), *data)
                                 : ResolveDataLink(at->base.Get(), *data, false);
  if (!target) return;
  at->base = std::move(target);
  at->rel = at->rel.size() > data->size() ? at->rel.substr(data->size() + 1) : std::string();
}

// The name beneath one of the roots; nothing when refused or when that root
// is not there (no fallback in use, or not made yet). `fallback` is the
// fallback's descriptor when the caller has one already.
std::optional<NameBelowBase> LocateName(std::string_view name, GameRoot root = GameRoot::Game,
                                        OwnedFd fallback = OwnedFd()) {
  // A writable game folder (the common case) reads as it always did.
  if (root == GameRoot::Fallback && !fallback && GameFolderIsWritable()) return std::nullopt;
  const std::optional<std::string> confined = ConfineToGameFolder(name);
  if (!confined) return std::nullopt;
  NameBelowBase at;
  at.inFallback = root == GameRoot::Fallback;
  const std::string folder = GetGameFolder();
  if (folder.empty()) {
    if (at.inFallback) return std::nullopt;
    // No game folder (tools, and tests that read files they placed): a
    // relative name is taken from the current folder, an absolute one from "/".
    const bool absolute = !confined->empty() && (*confined)[0] == '/';
    // The base to resolve beneath, not the file: the name itself still goes
    // through the confined resolution below.
    at.base = OwnedFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    at.rel = absolute ? confined->substr(1) : *confined;
  } else {
    if (at.inFallback) {
      at.base = fallback ? std::move(fallback) : DuplicateFallbackRoot();
    } else {
      std::lock_guard<std::mutex> lock(g_rootMutex);
      if (g_rootFd >= 0) at.base = OwnedFd(::fcntl(g_rootFd, F_DUPFD_CLOEXEC, 0));
    }
    const size_t below = folder == "/" ? 1 : folder.size() + 1;
    at.rel = confined->size() > below ? confined->substr(below) : std::string();
  }
  if (!at.base) return std::nullopt;
  // Only the game folder's data folder may be the player's link; the
  // fallback holds what this program made, and no link of its own.
  if (!at.inFallback) EnterLinkedDataFolder(&at, !folder.empty());
  return at;
}

bool UsesFallback() { return !GetGameFolder().empty() && !GameFolderIsWritable(); }

// Where a name is written or created: the fallback (made now) when the game
// folder cannot be written.
std::optional<NameBelowBase> LocateForWriting(std::string_view name) {
  if (!UsesFallback()) return LocateName(name);
  OwnedFd fallback = FallbackRootForWriting();
  if (!fallback) return std::nullopt;
  return LocateName(name, GameRoot::Fallback, std::move(fallback));
}

// Where an existing entry is renamed or deleted: only what the game wrote
// can be, so with a fallback in use only the fallback's entries.
std::optional<NameBelowBase> LocateForChanging(std::string_view name) {
  return LocateName(name, UsesFallback() ? GameRoot::Fallback : GameRoot::Game);
}

bool OpensForWriting(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)); }

// A name opened beneath its root: a file that may be created takes the
// letter case of one already there, and a missing name is matched ignoring
// case.
int OpenIn(NameBelowBase& at, int flags, mode_t mode) {
  if (flags & O_CREAT) at.rel = MatchCase(at.base.Get(), at.rel);
  int fd = OpenBeneath(at.base.Get(), at.rel, flags, mode);
  if (fd < 0 && errno == ENOENT) {
    const std::string stored = MatchCase(at.base.Get(), at.rel);
    if (stored != at.rel) fd = OpenBeneath(at.base.Get(), stored, flags, mode);
  }
  return fd;
}

void SplitLeaf(const std::string& rel, std::string* folder, std::string* leaf) {
  const size_t slash = rel.rfind('/');
  *folder = slash == std::string::npos ? std::string() : rel.substr(0, slash);
  *leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// Makes every missing folder of `rel` below `base`, each through the
// descriptor of the one before it, and durably: a save written into a new
// "Save/" is not lost after a crash with the folder's entry.
bool CreateFoldersBeneath(int base, const std::string& rel) {
  std::string done;
  for (const std::string& part : SplitNameComponents(rel)) {
    const std::string next = JoinRelative(done, part);
    OwnedFd existing(OpenBeneath(base, next, O_PATH | O_DIRECTORY));
    if (!existing) {
      if (errno != ENOENT) return false;
      OwnedFd parent(OpenBeneath(base, done, O_PATH | O_DIRECTORY));
      if (!parent || (MakeFolderDurably(parent.Get(), part, 0777) != 0 && errno != EEXIST)) return false;
    }
    done = next;
  }
  return true;
}

// The fallback mirrors the game folder's layout: a write into a folder the
// game folder has (Save/, Data/) makes that folder in the fallback.
void MirrorGameFolders(std::string_view name, const NameBelowBase& at) {
  if (!at.inFallback) return;
  const std::optional<NameBelowBase> game = LocateName(name);
  if (!game || game->rel.empty()) return;
  std::string folder, leaf;
  SplitLeaf(MatchCase(game->base.Get(), game->rel), &folder, &leaf);
  const OwnedFd there(OpenBeneath(game->base.Get(), folder, O_PATH | O_DIRECTORY));
  if (!there) return;
  std::string ownFolder, ownLeaf;
  SplitLeaf(at.rel, &ownFolder, &ownLeaf);
  CreateFoldersBeneath(at.base.Get(), MatchCase(at.base.Get(), ownFolder));
}

// A regular file opened without opening anything else in its place first:
// the open of a device can act on it (a tape rewinds, a watchdog starts) and
// a FIFO's would wait. The entry is looked up with O_PATH, which opens
// nothing, and the file is then opened through that very descriptor, so
// nothing swapped in between is opened instead. -1 with errno EISDIR for a
// folder, ENXIO for any other entry that is no regular file.
int OpenRegularIn(NameBelowBase& at, int flags, mode_t mode) {
  const OwnedFd entry(OpenIn(at, O_PATH, 0));
  if (!entry) return (errno == ENOENT && (flags & O_CREAT)) ? OpenIn(at, flags, mode) : -1;
  struct stat st;
  if (::fstat(entry.Get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    errno = EEXIST;
    return -1;
  }
  // The descriptor's own entry in /proc leads to the file already confined.
  const int fd = ::open(PathOfDescriptor(entry.Get()).c_str(), (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  return OpenIn(at, flags, mode);  // no /proc: the caller checks what it opened
}

// Reads look in the fallback first, then in the game folder; writes go where
// LocateForWriting says. With `regularOnly`, what is opened is a regular file
// (see OpenRegularIn). A name that is refused as text reads as missing.
int OpenLocated(std::string_view name, int flags, mode_t mode, bool regularOnly = false) {
  const auto open = [&](NameBelowBase& at) {
    return regularOnly ? OpenRegularIn(at, flags, mode) : OpenIn(at, flags, mode);
  };
  if (OpensForWriting(flags)) {
    std::optional<NameBelowBase> at = LocateForWriting(name);
    if (!at) {
      errno = ENOENT;
      return -1;
    }
    if (flags & O_CREAT) MirrorGameFolders(name, *at);
    return open(*at);
  }
  if (std::optional<NameBelowBase> fallback = LocateName(name, GameRoot::Fallback)) {
    const int fd = open(*fallback);
    if (fd >= 0) return fd;
  }
  std::optional<NameBelowBase> at = LocateName(name);
  if (!at) {
    errno = ENOENT;
    return -1;
  }
  return open(*at);
}

// Why an entry that is there cannot be read as a game file; empty for a
// missing one, whose absence the game reports itself.
const char* RefusalReason(int error) {
  switch (error) {
    case EXDEV: return "a link that leads outside the game folder";
    case ELOOP: return "a link that leads round in a loop";
    case EACCES:
    case EPERM: return "not readable (permission denied)";
    case EISDIR: return "a folder, not a file";
    case ENXIO: return "not a regular file (a FIFO, device or socket)";
    default: return "";
  }
}

std::mutex g_refusalMutex;
std::set<std::string> g_refusalsSaid;

void ForgetRefusalsSaid() {
  std::lock_guard<std::mutex> lock(g_refusalMutex);
  g_refusalsSaid.clear();
}

// The game's own message only says that it cannot find the file: the player
// is told once on standard error what is in its place instead.
void SayRefusedOnce(std::string_view name, int error) {
  const char* reason = RefusalReason(error);
  if (!*reason) return;
  {
    std::lock_guard<std::mutex> lock(g_refusalMutex);
    if (!g_refusalsSaid.emplace(name).second) return;
  }
  SaySessionNotice("vesk-game: %.*s is %s; the game reads it as missing\n", static_cast<int>(name.size()),
                   name.data(), reason);
}

// The folder descriptor and on-disk leaf of a located name; its missing
// folders are made first with `createFolders`. With `leafReplaced` the caller
// replaces the leaf whatever it is, so a link there is not refused.
std::optional<GameFolderEntry> EntryBeneath(const NameBelowBase& at, bool createFolders, bool leafReplaced = false) {
  if (at.rel.empty()) return std::nullopt;
  const std::string stored = MatchCase(at.base.Get(), at.rel);
  std::string folder, leaf;
  SplitLeaf(stored, &folder, &leaf);
  if (createFolders && !CreateFoldersBeneath(at.base.Get(), folder)) return std::nullopt;
  GameFolderEntry entry{OwnedFd(OpenBeneath(at.base.Get(), folder, O_PATH | O_DIRECTORY)), leaf};
  if (!entry.folder) return std::nullopt;
  // A link in the leaf's place that leads outside is refused as a target as
  // it is for reading, though the *at calls would only touch the link.
  struct stat st;
  if (!leafReplaced && ::fstatat(entry.folder.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode)) {
    OwnedFd through(OpenBeneath(at.base.Get(), stored, O_PATH));
    if (!through && errno != ENOENT) return std::nullopt;
  }
  return entry;
}

std::optional<GameFolderEntry> EntryForChanging(std::string_view name) {
  const std::optional<NameBelowBase> at = LocateForChanging(name);
  return at ? EntryBeneath(*at, false) : std::nullopt;
}

bool LeadsOutsideBeneath(const NameBelowBase& at) {
  std::string prefix;
  for (const std::string& part : SplitNameComponents(MatchCase(at.base.Get(), at.rel))) {
    prefix = JoinRelative(prefix, part);
    const OwnedFd fd(OpenBeneath(at.base.Get(), prefix, O_PATH));
    if (!fd) return errno == EXDEV || errno == ELOOP;
  }
  return false;
}

// Whether the folder holding `name`'s entry is `folder` or below it, both
// looked up beneath one root: up from the entry's folder by "..", which the
// system resolves from the folder itself, to that root (or the top of the
// file system).
bool EntryIsWithinBeneath(std::string_view name, std::string_view folder, GameRoot root) {
  std::optional<NameBelowBase> folderAt = LocateName(folder, root);
  const std::optional<NameBelowBase> nameAt = LocateName(name, root);
  if (!folderAt || !nameAt) return false;
  struct stat within;
  const OwnedFd withinFd(OpenIn(*folderAt, O_PATH, 0));
  if (!withinFd || ::fstat(withinFd.Get(), &within) != 0 || !S_ISDIR(within.st_mode)) return false;
  struct stat top{};
  if (root == GameRoot::Fallback) {
    const OwnedFd fallback = DuplicateFallbackRoot();
    if (!fallback || ::fstat(fallback.Get(), &top) != 0) return false;
  } else {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (g_rootFd >= 0 && ::fstat(g_rootFd, &top) != 0) return false;
  }
  std::optional<GameFolderEntry> entry = EntryBeneath(*nameAt, false);
  if (!entry) return false;
  return ClimbMeets(std::move(entry->folder), within, &top).value_or(false);
}

bool ListBeneath(NameBelowBase& at, std::vector<std::string>* names) {
  OwnedFd fd(OpenIn(at, O_RDONLY | O_DIRECTORY, 0));
  if (!fd) return false;
  DIR* dir = ::fdopendir(fd.Release());
  if (!dir) return false;
  while (dirent* e = ::readdir(dir))
    if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") names->emplace_back(e->d_name);
  ::closedir(dir);
  return true;
}

bool RenameAt(int fromFolder, const std::string& fromLeaf, int toFolder, const std::string& toLeaf, bool replace) {
  if (::renameat2(fromFolder, fromLeaf.c_str(), toFolder, toLeaf.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0)
    return true;
  if (replace || (errno != EINVAL && errno != ENOSYS)) return false;
  // File systems without the no-replace rename: a hard link never replaces
  // an existing name.
  if (::linkat(fromFolder, fromLeaf.c_str(), toFolder, toLeaf.c_str(), 0) != 0) return false;
  ::unlinkat(fromFolder, fromLeaf.c_str(), 0);
  return true;
}

}  // namespace

// ---- descriptors --------------------------------------------------------------------------------

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

int OwnedFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// ---- the confinement ---------------------------------------------------------------------------

void OpenGameFolderRoot(const std::string& folder) {
  // Following links here is deliberate: the game folder may be a link the
  // player made. Everything below it is resolved beneath what it leads to.
  const int fd = folder.empty() ? -1 : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  DecideGameFolderFallback(fd);
  ForgetRefusalsSaid();  // names are said once for each game folder
  ForgetDataLink();
  if (const std::optional<std::string> data = NormaliseRelativePath(DataFolder); fd >= 0 && data && !data->empty())
    DataLinkOfGameFolder(fd, *data);
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (g_rootFd >= 0) ::close(g_rootFd);
  g_rootFd = fd;
}

void UseKernelBeneathResolution(bool on) { g_kernelBeneath = on; }

void ResetGamePathCache() {
  {
    std::lock_guard<std::mutex> lock(g_caseListingMutex);
    g_caseListings.clear();
  }
  ForgetRefusalsSaid();
}

int OpenGameFolderFile(std::string_view name, int flags, mode_t mode) {
  // O_NONBLOCK and O_NOCTTY: should a FIFO or terminal be swapped in after
  // the look-up, its open still returns at once and does not make it ours.
  OwnedFd fd(OpenLocated(name, flags | O_NONBLOCK | O_NOCTTY, mode, true));
  if (!fd) {
    if (!OpensForWriting(flags)) SayRefusedOnce(name, errno);
    errno = ENXIO;
    return -1;
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = ENXIO;
    return -1;
  }
  if (!(flags & O_NONBLOCK)) {
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status == -1 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) == -1) return -1;
  }
  return fd.Release();
}

bool ReadGameFolderFileBytes(std::string_view name, std::vector<uint8_t>* bytes, size_t maxBytes) {
  bytes->clear();
  const OwnedFd fd(OpenGameFolderFile(name, O_RDONLY));
  if (!fd) return false;
  uint8_t piece[65536];
  while (bytes->size() < maxBytes) {
    const ssize_t got = ::read(fd.Get(), piece, std::min(sizeof piece, maxBytes - bytes->size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      bytes->clear();
      return false;
    }
    if (got == 0) break;
    bytes->insert(bytes->end(), piece, piece + got);
  }
  return true;
}

bool StatGameFolderEntry(std::string_view name, struct stat* st) {
  OwnedFd fd(OpenLocated(name, O_PATH, 0));
  return fd && ::fstat(fd.Get(), st) == 0;
}

int OpenGameFolderDirectory(std::string_view name) { return OpenLocated(name, O_RDONLY | O_DIRECTORY, 0); }

bool ListGameFolder(std::string_view name, std::vector<std::string>* names) {
  names->clear();
  std::optional<NameBelowBase> fallback = LocateName(name, GameRoot::Fallback);
  const bool inFallback = fallback && ListBeneath(*fallback, names);
  std::optional<NameBelowBase> game = LocateName(name);
  std::vector<std::string> gameNames;
  const bool inGame = game && ListBeneath(*game, &gameNames);
  if (!inFallback && !inGame) return false;
  // Both folders as one: a name the fallback holds (in any letter case)
  // hides the game folder's.
  std::unordered_map<std::string, bool> shadowed;
  for (const std::string& n : *names) shadowed.emplace(LowerAsciiText(n), true);
  for (std::string& n : gameNames)
    if (!shadowed.count(LowerAsciiText(n))) names->push_back(std::move(n));
  std::sort(names->begin(), names->end());
  return true;
}

std::optional<GameFolderEntry> OpenGameFolderEntry(std::string_view name, bool createFolders) {
  const std::optional<NameBelowBase> at = LocateForWriting(name);
  if (!at) return std::nullopt;
  if (!createFolders) MirrorGameFolders(name, *at);
  return EntryBeneath(*at, createFolders);
}

bool GameFolderNameLeadsOutside(std::string_view name) {
  const std::optional<NameBelowBase> at = LocateName(name);
  if (!at || LeadsOutsideBeneath(*at)) return true;
  const std::optional<NameBelowBase> fallback = LocateName(name, GameRoot::Fallback);
  return fallback && LeadsOutsideBeneath(*fallback);
}

bool GameFolderEntryIsWithin(std::string_view name, std::string_view folder) {
  return EntryIsWithinBeneath(name, folder, GameRoot::Game) || EntryIsWithinBeneath(name, folder, GameRoot::Fallback);
}

bool CreateGameFolderPath(std::string_view name) {
  std::optional<NameBelowBase> at = LocateForWriting(name);
  if (!at) return false;
  if (!CreateFoldersBeneath(at->base.Get(), MatchCase(at->base.Get(), at->rel))) return false;
  struct stat st;
  return StatGameFolderEntry(name, &st) && S_ISDIR(st.st_mode);
}

bool RemoveGameFolderEntry(std::string_view name, bool folder) {
  const std::optional<GameFolderEntry> entry = EntryForChanging(name);
  return entry && ::unlinkat(entry->folder.Get(), entry->leaf.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

bool RenameGameFolderEntry(std::string_view from, std::string_view to, bool replace) {
  const std::optional<GameFolderEntry> source = EntryForChanging(from);
  const std::optional<GameFolderEntry> target = source ? OpenGameFolderEntry(to) : std::nullopt;
  if (!target) return false;
  return RenameAt(source->folder.Get(), source->leaf, target->folder.Get(), target->leaf, replace);
}

std::optional<std::string> MoveGameFolderEntryAside(std::string_view name, const std::string& suffix, int attempts) {
  const std::optional<GameFolderEntry> entry = EntryForChanging(name);
  if (!entry) return std::nullopt;
  const int folder = entry->folder.Get();
  std::string aside = entry->leaf + suffix;
  for (int i = 0; i < attempts; ++i, aside += 'x') {
    if (!RenameAt(folder, entry->leaf, folder, aside, false)) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const std::string normal = NormalizeGamePath(name);
    const size_t slash = normal.rfind('/');
    return (slash == std::string::npos ? std::string() : normal.substr(0, slash + 1)) + aside;
  }
  return std::nullopt;
}

AtomicWriteResult WriteGameFolderFile(std::string_view name, const void* data, size_t size, int64_t requiredFree,
                                      bool createFolders) {
  const std::optional<GameFolderEntry> entry = OpenGameFolderEntry(name, createFolders);
  if (!entry) return AtomicWriteResult::CannotWrite;
  return WriteFileAtomicallyAt(entry->folder.Get(), entry->leaf, data, size, requiredFree);
}

AtomicWriteResult WriteGameFolderFileWith(std::string_view name, const AtomicFill& fill, int64_t requiredFree,
                                          bool createFolders) {
  const std::optional<GameFolderEntry> entry = OpenGameFolderEntry(name, createFolders);
  if (!entry) return AtomicWriteResult::CannotWrite;
  return WriteFileAtomicallyWith(entry->folder.Get(), entry->leaf, fill, requiredFree);
}

namespace {

// Where a log is written: as OpenGameFolderEntry, but a link in the log's
// place, even one that leads outside, is replaced rather than refused (the
// name is the runtime's own, and the replacement touches only the link).
std::optional<GameFolderEntry> LogEntry(std::string_view name) {
  const std::optional<NameBelowBase> at = LocateForWriting(name);
  if (!at) return std::nullopt;
  MirrorGameFolders(name, *at);
  return EntryBeneath(*at, false, true);
}

}  // namespace

int CreateFreshGameFolderFile(std::string_view name) {
  const std::optional<GameFolderEntry> entry = LogEntry(name);
  return entry ? ReplaceWithNewFileAt(entry->folder.Get(), entry->leaf) : -1;
}

int OpenGameFolderFileToAppend(std::string_view name) {
  const std::optional<GameFolderEntry> entry = LogEntry(name);
  if (!entry) return -1;
  // The leaf itself, beneath its confined folder: a link is looked at, not followed.
  const OwnedFd there(::openat(entry->folder.Get(), entry->leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st{};
  if (there && ::fstat(there.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
    // The very file just looked at, through its descriptor's entry in /proc.
    const int fd = ::open(PathOfDescriptor(there.Get()).c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  if (there && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)))
    SaySessionNotice("vesk-game: %.*s is %s; it is replaced by a file of its own rather than written through\n",
                     static_cast<int>(name.size()), name.data(),
                     S_ISLNK(st.st_mode) ? "a symbolic link" : "a file with another name too (a hard link)");
  return ReplaceWithNewFileAt(entry->folder.Get(), entry->leaf);
}

FolderHold::Outcome TryLockGameFolder(FolderHold* held) {
  int root;
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (g_rootFd < 0) return FolderHold::Outcome::Unavailable;
    // The root's own descriptor is O_PATH, which cannot be locked: the same
    // folder is opened again through it.
    root = ::open(PathOfDescriptor(g_rootFd).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (root < 0) return FolderHold::Outcome::Unavailable;
  return held->TryTake(root);
}

std::string PathOfDescriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
