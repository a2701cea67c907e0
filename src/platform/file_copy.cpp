#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

bool SameFileAt(int sourceFd, int folderFd, const std::string& leaf) {
  struct stat s, d;
  if (::fstat(sourceFd, &s) != 0 || ::fstatat(folderFd, leaf.c_str(), &d, 0) != 0) return false;
  return s.st_dev == d.st_dev && s.st_ino == d.st_ino;
}

// A destination that exists as anything but a regular file (a folder, a
// FIFO) is not replaced.
bool DestinationReplaceableAt(int folderFd, const std::string& leaf) {
  struct stat d;
  if (::fstatat(folderFd, leaf.c_str(), &d, 0) != 0) return errno == ENOENT;
  return S_ISREG(d.st_mode);
}

// Streams the source into the temporary file. False on a read or write error.
bool CopyBytes(int from, int to, bool* readFailed) {
  std::vector<uint8_t> buffer(kChunkBytes);
  const int64_t limit = InstalledAtomicWriteFaults.writeLimit;
  int64_t written = 0;
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *readFailed = true;
      return false;
    }
    if (n == 0) return true;
    // A test's disk that takes only `limit` bytes is full past them.
    if (limit >= 0 && written + n > limit) return false;
    if (!WriteAllToFile(to, buffer.data(), static_cast<size_t>(n))) return false;
    written += n;
  }
}

}  // namespace

FileCopyResult CopyFileInto(int sourceFd, int folderFd, const std::string& leaf) {
  if (SameFileAt(sourceFd, folderFd, leaf)) return FileCopyResult::SameFile;
  if (!DestinationReplaceableAt(folderFd, leaf)) return FileCopyResult::CannotWrite;
  bool readFailed = false;
  const AtomicFill copy = [&](int to) { return CopyBytes(sourceFd, to, &readFailed); };
  if (WriteFileAtomicallyWith(folderFd, leaf, copy) == AtomicWriteResult::Written) return FileCopyResult::Copied;
  return readFailed ? FileCopyResult::CannotRead : FileCopyResult::CannotWrite;
}
