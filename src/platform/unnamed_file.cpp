/*
 * Creates a file without a visible final name and puts it in place once its bytes are written.
 * CreateIn tries O_TMPFILE and falls back to a random temporary name, kept in tempName_; LinkAs
 * then links or renames accordingly. An empty tempName_ means there is no temporary entry to
 * remove, so Discard only closes the descriptors. Both paths work relative to folderFd_, the
 * object's own descriptor of the folder.
 */
#include "platform/unnamed_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/atomic_file.h"

namespace {

constexpr int kNameTries = 16;

std::string UnguessableName() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != sizeof bits) bits ^= static_cast<uint64_t>(::getpid()) << 32;
  char name[40];
  std::snprintf(name, sizeof name, ".vesk-part-%016llx", static_cast<unsigned long long>(bits));
  return name;
}

bool LinkDescriptorAt(int fd, int folderFd, const std::string& leaf) {
  // The descriptor's entry in /proc gives the unnamed file its first name;
  // linking by the descriptor itself would need a privilege games lack.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // AT_SYMLINK_FOLLOW makes the new name refer to the open file; without it linkat would try to
  // link the /proc symlink itself.
  return ::linkat(AT_FDCWD, self.c_str(), folderFd, leaf.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folderFd_(std::exchange(other.folderFd_, -1)),
      tempName_(std::move(other.tempName_)) {}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    folderFd_ = std::exchange(other.folderFd_, -1);
    tempName_ = std::move(other.tempName_);
  }
  return *this;
}

UnnamedFile::~UnnamedFile() { Discard(); }

void UnnamedFile::Discard() {
  // Comes before the closes, because the name is looked up through folderFd_.
  if (!tempName_.empty()) ::unlinkat(folderFd_, tempName_.c_str(), 0);
  tempName_.clear();
  if (fd_ >= 0) ::close(fd_);
  if (folderFd_ >= 0) ::close(folderFd_);
  fd_ = folderFd_ = -1;
}

UnnamedFile UnnamedFile::CreateIn(int folderFd) {
  UnnamedFile file;
  // A duplicate, so the caller may close its own descriptor while this object still needs the
  // folder.
  file.folderFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (file.folderFd_ < 0) return file;
  if (!InstalledAtomicWriteFaults.noUnnamedFiles) {
    file.fd_ = ::openat(file.folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    // These three errors are taken to mean that unnamed files are not supported here; any other,
    // such as a full disk, is final and returns an invalid file.
    if (file.fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return file;
  }
  for (int i = 0; i < kNameTries && file.fd_ < 0; ++i) {
    std::string name = UnguessableName();
    file.fd_ = ::openat(file.folderFd_, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0644);
    if (file.fd_ >= 0) file.tempName_ = std::move(name);
    else if (errno != EEXIST) break;
  }
  return file;
}

bool UnnamedFile::LinkAs(const std::string& leaf) {
  if (fd_ < 0) return false;
  if (!tempName_.empty()) {
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, leaf.c_str()) != 0) return false;
    // The file now has its final name, and Discard must no longer unlink anything.
    tempName_.clear();
    return true;
  }
  if (LinkDescriptorAt(fd_, folderFd_, leaf)) return true;
  // linkat never replaces an existing entry, whereas renameat does so atomically, hence the detour
  // below.
  if (errno != EEXIST) return false;
  // The name is taken: the file gets a name of its own first, which then
  // replaces the old entry in one step.
  for (int i = 0; i < kNameTries; ++i) {
    const std::string name = UnguessableName();
    if (!LinkDescriptorAt(fd_, folderFd_, name)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::renameat(folderFd_, name.c_str(), folderFd_, leaf.c_str()) == 0) return true;
    ::unlinkat(folderFd_, name.c_str(), 0);
    return false;
  }
  return false;
}

int64_t FreeBytesOnVolumeOf(int fd) {
  if (InstalledAtomicWriteFaults.freeBytes) return InstalledAtomicWriteFaults.freeBytes(std::string());
  struct statvfs s;
  if (::fstatvfs(fd, &s) != 0) return -1;
  // f_bavail leaves out blocks reserved for privileged users and is counted in units of f_frsize:
  // 1000 blocks of 4096 bytes give 4096000.
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}
