#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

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

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string AtomicTempPath(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

int64_t FreeBytesOnVolume(const std::string& folder) {
  if (InstalledAtomicWriteFaults.freeBytes) return InstalledAtomicWriteFaults.freeBytes(folder);
  struct statvfs s;
  if (::statvfs(folder.c_str(), &s) != 0) return -1;
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}

AtomicWriteResult WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                      int64_t requiredFree) {
  const std::string folder = FolderOfPath(path);
  if (requiredFree > 0) {
    const int64_t free = FreeBytesOnVolume(folder);
    if (free >= 0 && free < requiredFree) return AtomicWriteResult::NoSpace;
  }
  const std::string temp = AtomicTempPath(path);
  if (!AtomicWriteStepAllowed(AtomicWriteStep::OpenTemp)) return AtomicWriteResult::CannotWrite;
  // A left-over temporary file is overwritten; anything but a regular file
  // there (a FIFO would block) fails the write.
  const int fd = OpenRegularFile(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return AtomicWriteResult::CannotWrite;
  const auto* bytes = static_cast<const uint8_t*>(data);
  bool ok = AtomicWriteStepAllowed(AtomicWriteStep::Write) && WriteWhole(fd, bytes, size);
  ok = ok && AtomicWriteStepAllowed(AtomicWriteStep::SyncFile) && ::fsync(fd) == 0;
  const bool closeAllowed = AtomicWriteStepAllowed(AtomicWriteStep::CloseFile);
  ok = (::close(fd) == 0) && closeAllowed && ok;
  ok = ok && AtomicWriteStepAllowed(AtomicWriteStep::Rename) && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return AtomicWriteResult::CannotWrite;
  }
  // The new file is in place and whole; some file systems refuse to flush a
  // folder, which leaves the rename itself to the system's own schedule.
  if (AtomicWriteStepAllowed(AtomicWriteStep::SyncFolder)) SyncFolder(folder);
  return AtomicWriteResult::Written;
}
