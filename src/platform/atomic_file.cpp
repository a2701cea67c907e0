#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/regular_file.h"

AtomicWriteFaults InstalledAtomicWriteFaults;

void ResetAtomicWriteFaults() { InstalledAtomicWriteFaults = AtomicWriteFaults{}; }

namespace {

bool WriteWhole(int fd, const uint8_t* data, size_t size) {
  size_t limit = size;
  const int64_t cap = InstalledAtomicWriteFaults.writeLimit;
  if (cap >= 0 && static_cast<uint64_t>(cap) < size) limit = static_cast<size_t>(cap);
  size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::write(fd, data + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done == size) return true;
  errno = ENOSPC;  // a disk that took less is full
  return false;
}

}  // namespace

bool AtomicWriteStepAllowed(AtomicWriteStep step) {
  const AtomicWriteFaults& f = InstalledAtomicWriteFaults;
  if (f.exitBeforeStep == static_cast<int>(step)) ::_exit(77);
  if (f.failAtStep != static_cast<int>(step)) return true;
  errno = f.failError;
  return false;
}

bool SyncFolder(int folderFd) {
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  if (ok && InstalledAtomicWriteFaults.folderSynced) InstalledAtomicWriteFaults.folderSynced(fd);
  ::close(fd);
  return ok;
}

int MakeFolderDurably(int parentFd, const std::string& name, mode_t mode) {
  if (::mkdirat(parentFd, name.c_str(), mode) != 0) return -1;
  if (parentFd != AT_FDCWD) {
    SyncFolder(parentFd);
    return 0;
  }
  const int parent = ::open(FolderOfPath(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent >= 0) {
    SyncFolder(parent);
    ::close(parent);
  }
  return 0;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// True for a name the writer gives its temporary files beside `leaf`.
bool IsAtomicTempNameOf(const std::string& name, const std::string& leaf) {
  const std::string prefix = "." + leaf + ".tmp";
  return name.compare(0, prefix.size(), prefix) == 0;
}

int64_t FreeBytesOfFolder(int folderFd) {
  if (InstalledAtomicWriteFaults.freeBytes) return InstalledAtomicWriteFaults.freeBytes(std::string());
  struct statvfs s;
  if (::fstatvfs(folderFd, &s) != 0) return -1;
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

// The name an unnamed temporary file gets just before its rename.
std::string LinkedTempName(const std::string& leaf) { return "." + leaf + ".tmp"; }

std::string UnpredictableTempName(const std::string& leaf) {
  uint8_t random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const uint64_t mixed = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::clock());
    std::memcpy(random, &mixed, sizeof random);
  }
  char hex[2 * sizeof random + 1];
  for (size_t i = 0; i < sizeof random; ++i) std::snprintf(hex + 2 * i, 3, "%02x", random[i]);
  return LinkedTempName(leaf) + hex;
}

// Named temporary files a crashed write of the same target left behind.
void SweepTempFiles(int folderFd, const std::string& leaf) {
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(dir))
    if (IsAtomicTempNameOf(e->d_name, leaf)) stale.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(folderFd, name.c_str(), 0);
}

// An open temporary file: unnamed until Publish, or named from the start.
struct TempFile {
  int fd = -1;
  std::string name;  // empty while unnamed
  bool unnamed = false;
};

bool OpenExclusiveTemp(int folderFd, const std::string& leaf, TempFile* temp) {
  // An unnamed file gets its name through its entry in /proc; without /proc
  // the named kind is used from the start.
  static const bool s_procFds = ::access("/proc/self/fd", X_OK) == 0;
  if (s_procFds && !InstalledAtomicWriteFaults.noUnnamedFiles) {
    temp->fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (temp->fd >= 0) {
      temp->unnamed = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  SweepTempFiles(folderFd, leaf);
  for (int attempt = 0; attempt < 4 && temp->fd < 0; ++attempt) {
    temp->name = UnpredictableTempName(leaf);
    temp->fd = ::openat(folderFd, temp->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (temp->fd < 0 && errno != EEXIST) break;
  }
  if (temp->fd < 0) temp->name.clear();
  return temp->fd >= 0;
}

// The new file takes the permissions of the one it replaces: a player who
// made a save readable only to themselves must not find the next save
// readable to everyone. A link or anything but a plain file lends nothing.
void KeepPermissionsOf(int folderFd, const std::string& leaf, int fd) {
  struct stat st;
  if (::fstatat(folderFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
    ::fchmod(fd, st.st_mode & 0777);
}

// Gives an unnamed file its name beside the target. Whatever holds that name
// (a crashed write's file, a link someone placed) is removed, never followed,
// so that a crash's leftover is replaced by the next write. What cannot be
// removed there (a folder) does not stop the write: the file takes an
// unpredictable name instead, which nothing could have taken in advance.
bool NameUnnamedTemp(int folderFd, const std::string& leaf, TempFile* temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(temp->fd);
  const auto linkAs = [&](const std::string& name) {
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    temp->name = name;
    return true;
  };
  const std::string usual = LinkedTempName(leaf);
  if (linkAs(usual)) return true;
  if (errno != EEXIST) return false;
  if (::unlinkat(folderFd, usual.c_str(), 0) == 0 && linkAs(usual)) return true;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (linkAs(UnpredictableTempName(leaf))) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

using FolderId = std::pair<dev_t, ino_t>;

bool FolderIdOf(int fd, FolderId* id) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  *id = {st.st_dev, st.st_ino};
  return true;
}

// Folders whose turn this thread holds.
thread_local std::vector<FolderId> g_foldersInTurn;

// Folders this process holds locked through a FolderHold.
std::mutex g_heldMutex;
std::vector<FolderId> g_foldersHeld;

bool HeldByThisProcess(const FolderId& id) {
  std::lock_guard<std::mutex> lock(g_heldMutex);
  return std::find(g_foldersHeld.begin(), g_foldersHeld.end(), id) != g_foldersHeld.end();
}

// A writer's turn in its folder: an exclusive lock on the folder itself
// (flock, held by an open description, so it orders two threads of this
// process as well as two processes, and a crashed holder lets go with its
// process). A write nested in another write of the same folder on this thread
// goes ahead inside the outer turn, and so does a write in a folder this
// process holds (FolderHold). Where the folder cannot be opened for
// reading or locked, writers go ahead without turns, as they can; so does a
// writer whose turn does not come within the installed wait (the holder
// stopped mid-write, with Ctrl+Z or in a debugger): the game must not freeze
// on another program.
class FolderTurn {
 public:
  explicit FolderTurn(int folderFd) : fd_(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0 || !FolderIdOf(fd_, &id_)) return;
    if (std::find(g_foldersInTurn.begin(), g_foldersInTurn.end(), id_) != g_foldersInTurn.end()) return;
    if (HeldByThisProcess(id_)) return;
    if (!LockWithin(InstalledAtomicWriteFaults.turnWaitMilliseconds)) return;
    g_foldersInTurn.push_back(id_);
    held_ = true;
  }
  ~FolderTurn() {
    if (held_) g_foldersInTurn.erase(std::find(g_foldersInTurn.begin(), g_foldersInTurn.end(), id_));
    if (fd_ >= 0) ::close(fd_);
  }
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

 private:
  // Asks for the lock every millisecond: flock has no timed wait.
  bool LockWithin(int milliseconds) const {
    for (int waited = 0;; ++waited) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK || waited >= milliseconds) return false;
      const timespec millisecond{0, 1000000};
      ::nanosleep(&millisecond, nullptr);
    }
  }

  int fd_;
  FolderId id_{};
  bool held_ = false;
};

// A failed replacement by the error of its first failed step.
AtomicWriteResult FailureOf(int error) {
  return error == ENOSPC || error == EDQUOT ? AtomicWriteResult::NoSpace : AtomicWriteResult::CannotWrite;
}

}  // namespace

FolderHold::Outcome FolderHold::TryTake(int folderFd) {
  Release();
  FolderId id;
  if (!FolderIdOf(folderFd, &id)) {
    ::close(folderFd);
    return Outcome::Unavailable;
  }
  if (::flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
    const Outcome outcome = errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
    ::close(folderFd);
    return outcome;
  }
  fd_ = folderFd;
  {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_foldersHeld.push_back(id);
  }
  return Outcome::Taken;
}

void FolderHold::Release() {
  if (fd_ < 0) return;
  FolderId id;
  if (FolderIdOf(fd_, &id)) {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    const auto it = std::find(g_foldersHeld.begin(), g_foldersHeld.end(), id);
    if (it != g_foldersHeld.end()) g_foldersHeld.erase(it);
  }
  ::close(fd_);
  fd_ = -1;
}

AtomicWriteResult WriteFileAtomicallyWith(int folderFd, const std::string& leaf, const AtomicFill& fill,
                                          int64_t requiredFree) {
  if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..")
    return AtomicWriteResult::CannotWrite;
  if (requiredFree > 0) {
    const int64_t free = FreeBytesOfFolder(folderFd);
    if (free >= 0 && free < requiredFree) return AtomicWriteResult::NoSpace;
  }
  const FolderTurn turn(folderFd);
  if (!AtomicWriteStepAllowed(AtomicWriteStep::OpenTemp)) return FailureOf(errno);
  TempFile temp;
  if (!OpenExclusiveTemp(folderFd, leaf, &temp)) return FailureOf(errno);
  KeepPermissionsOf(folderFd, leaf, temp.fd);
  // The error of the first step that fails tells a full disk from other
  // failures; the steps after it (closing, removing) must not replace it.
  int error = 0;
  const auto step = [&error](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
  };
  errno = 0;
  bool ok = step(AtomicWriteStepAllowed(AtomicWriteStep::Write) && fill(temp.fd));
  ok = ok && step(AtomicWriteStepAllowed(AtomicWriteStep::SyncFile) && ::fsync(temp.fd) == 0);
  // An unnamed file lives only while it is open: it is closed once it has
  // its name, in the rename step, so that a crash before that leaves nothing.
  const bool closeAllowed = ok && step(AtomicWriteStepAllowed(AtomicWriteStep::CloseFile));
  if (!temp.unnamed) ok = step(::close(temp.fd) == 0) && ok;
  ok = ok && closeAllowed && step(AtomicWriteStepAllowed(AtomicWriteStep::Rename));
  if (temp.unnamed) {
    ok = ok && step(NameUnnamedTemp(folderFd, leaf, &temp));
    ok = step(::close(temp.fd) == 0) && ok;
  }
  ok = ok && step(::renameat(folderFd, temp.name.c_str(), folderFd, leaf.c_str()) == 0);
  if (!ok) {
    if (!temp.name.empty()) ::unlinkat(folderFd, temp.name.c_str(), 0);
    return FailureOf(error);
  }
  // The new file is in place and whole; some file systems refuse to flush a
  // folder, which leaves the rename itself to the system's own schedule.
  if (AtomicWriteStepAllowed(AtomicWriteStep::SyncFolder)) SyncFolder(folderFd);
  return AtomicWriteResult::Written;
}

int ReplaceWithNewFileAt(int folderFd, const std::string& leaf) {
  if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..") return -1;
  const FolderTurn turn(folderFd);
  TempFile temp;
  if (!OpenExclusiveTemp(folderFd, leaf, &temp)) return -1;
  KeepPermissionsOf(folderFd, leaf, temp.fd);
  bool ok = !temp.unnamed || NameUnnamedTemp(folderFd, leaf, &temp);
  ok = ok && ::renameat(folderFd, temp.name.c_str(), folderFd, leaf.c_str()) == 0;
  if (ok) return temp.fd;
  const int error = errno;
  if (!temp.name.empty()) ::unlinkat(folderFd, temp.name.c_str(), 0);
  ::close(temp.fd);
  errno = error;
  return -1;
}

AtomicWriteResult WriteFileAtomicallyAt(int folderFd, const std::string& leaf, const void* data, size_t size,
                                        int64_t requiredFree) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return WriteFileAtomicallyWith(
      folderFd, leaf, [bytes, size](int fd) { return WriteWhole(fd, bytes, size); }, requiredFree);
}

AtomicWriteResult WriteFileAtomicallyWith(const std::string& path, const AtomicFill& fill, int64_t requiredFree) {
  const size_t slash = path.rfind('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  const int folderFd = ::open(FolderOfPath(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return AtomicWriteResult::CannotWrite;
  const AtomicWriteResult result = WriteFileAtomicallyWith(folderFd, leaf, fill, requiredFree);
  const int error = errno;
  ::close(folderFd);
  errno = error;  // the caller may name the cause
  return result;
}

AtomicWriteResult WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                      int64_t requiredFree) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return WriteFileAtomicallyWith(
      path, [bytes, size](int fd) { return WriteWhole(fd, bytes, size); }, requiredFree);
}
