#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace {

// Temporary names tried beside the destination before the copy gives up; a
// name that exists (another copy, a left-over) is never overwritten.
constexpr int kTempNameTries = 64;
constexpr size_t kChunkBytes = 64 * 1024;

bool SameFile(int sourceFd, const std::string& destination) {
  struct stat s, d;
  if (::fstat(sourceFd, &s) != 0 || ::stat(destination.c_str(), &d) != 0) return false;
  return s.st_dev == d.st_dev && s.st_ino == d.st_ino;
}

// A destination that exists as anything but a regular file (a folder, a
// FIFO) is not replaced.
bool DestinationReplaceable(const std::string& destination) {
  struct stat d;
  if (::stat(destination.c_str(), &d) != 0) return errno == ENOENT;
  return S_ISREG(d.st_mode);
}

// Creates a temporary file beside `destination` that did not exist before.
int CreateTempBeside(const std::string& destination, std::string* temp) {
  const std::string stem = destination + ".copy" + std::to_string(::getpid()) + "-";
  for (int i = 0; i < kTempNameTries; ++i) {
    *temp = stem + std::to_string(i);
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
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

FileCopyResult CopyFileReplacing(const std::string& source, const std::string& destination) {
  const int from = OpenRegularFile(source.c_str(), O_RDONLY);
  if (from < 0) return FileCopyResult::CannotRead;
  if (SameFile(from, destination)) {
    ::close(from);
    return FileCopyResult::SameFile;
  }
  std::string temp;
  const int to = DestinationReplaceable(destination) && AtomicWriteStepAllowed(AtomicWriteStep::OpenTemp)
                     ? CreateTempBeside(destination, &temp)
                     : -1;
  if (to < 0) {
    ::close(from);
    return FileCopyResult::CannotWrite;
  }
  bool readFailed = false;
  bool ok = AtomicWriteStepAllowed(AtomicWriteStep::Write) && CopyBytes(from, to, &readFailed);
  ::close(from);
  ok = ok && AtomicWriteStepAllowed(AtomicWriteStep::SyncFile) && ::fsync(to) == 0;
  const bool closeAllowed = AtomicWriteStepAllowed(AtomicWriteStep::CloseFile);
  ok = (::close(to) == 0) && closeAllowed && ok;
  ok = ok && AtomicWriteStepAllowed(AtomicWriteStep::Rename) && ::rename(temp.c_str(), destination.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return readFailed ? FileCopyResult::CannotRead : FileCopyResult::CannotWrite;
  }
  if (AtomicWriteStepAllowed(AtomicWriteStep::SyncFolder)) SyncFolder(FolderOfPath(destination));
  return FileCopyResult::Copied;
}
