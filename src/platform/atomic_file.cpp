#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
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
    if (n == 0) return false;
    done += static_cast<size_t>(n);
  }
  return done == size;  // a disk that took less is full
}

}  // namespace

bool AtomicWriteStepAllowed(AtomicWriteStep step) {
  const AtomicWriteFaults& f = InstalledAtomicWriteFaults;
  if (f.exitBeforeStep == static_cast<int>(step)) ::_exit(77);
  return f.failAtStep != static_cast<int>(step);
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

// Gives an unnamed file its name beside the target. Whatever holds that name
// (a crashed write's file, a link someone placed) is removed, never followed.
bool NameUnnamedTemp(int folderFd, const std::string& leaf, TempFile* temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(temp->fd);
  const std::string name = LinkedTempName(leaf);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp->name = name;
      return true;
    }
    if (errno != EEXIST || ::unlinkat(folderFd, name.c_str(), 0) != 0) return false;
  }
  return false;
}

bool SyncFolderAt(int folderFd) {
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

AtomicWriteResult WriteFileAtomicallyWith(int folderFd, const std::string& leaf, const AtomicFill& fill,
                                          int64_t requiredFree) {
  if (leaf.empty() || leaf.find('/') != std::string::npos || leaf == "." || leaf == "..")
    return AtomicWriteResult::CannotWrite;
  if (requiredFree > 0) {
    const int64_t free = FreeBytesOfFolder(folderFd);
    if (free >= 0 && free < requiredFree) return AtomicWriteResult::NoSpace;
  }
  if (!AtomicWriteStepAllowed(AtomicWriteStep::OpenTemp)) return AtomicWriteResult::CannotWrite;
  TempFile temp;
  if (!OpenExclusiveTemp(folderFd, leaf, &temp)) return AtomicWriteResult::CannotWrite;
  bool ok = AtomicWriteStepAllowed(AtomicWriteStep::Write) && fill(temp.fd);
  ok = ok && AtomicWriteStepAllowed(AtomicWriteStep::SyncFile) && ::fsync(temp.fd) == 0;
  // An unnamed file lives only while it is open: it is closed once it has
  // its name, in the rename step, so that a crash before that leaves nothing.
  const bool closeAllowed = AtomicWriteStepAllowed(AtomicWriteStep::CloseFile);
  if (!temp.unnamed) ok = (::close(temp.fd) == 0) && ok;
  ok = ok && closeAllowed && AtomicWriteStepAllowed(AtomicWriteStep::Rename);
  if (temp.unnamed) {
    ok = ok && NameUnnamedTemp(folderFd, leaf, &temp);
    ok = (::close(temp.fd) == 0) && ok;
  }
  ok = ok && ::renameat(folderFd, temp.name.c_str(), folderFd, leaf.c_str()) == 0;
  if (!ok) {
    if (!temp.name.empty()) ::unlinkat(folderFd, temp.name.c_str(), 0);
    return AtomicWriteResult::CannotWrite;
  }
  // The new file is in place and whole; some file systems refuse to flush a
  // folder, which leaves the rename itself to the system's own schedule.
  if (AtomicWriteStepAllowed(AtomicWriteStep::SyncFolder)) SyncFolderAt(folderFd);
  return AtomicWriteResult::Written;
}

AtomicWriteResult WriteFileAtomicallyAt(int folderFd, const std::string& leaf, const void* data, size_t size,
                                        int64_t requiredFree) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return WriteFileAtomicallyWith(
      folderFd, leaf, [bytes, size](int fd) { return WriteWhole(fd, bytes, size); }, requiredFree);
}

AtomicWriteResult WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                      int64_t requiredFree) {
  const size_t slash = path.rfind('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  const int folderFd = ::open(FolderOfPath(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return AtomicWriteResult::CannotWrite;
  const AtomicWriteResult result = WriteFileAtomicallyAt(folderFd, leaf, data, size, requiredFree);
  ::close(folderFd);
  return result;
}
