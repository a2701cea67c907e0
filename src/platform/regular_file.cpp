/*
 * Opens, reads and writes files through raw descriptors. ReadRegularFile gets its descriptor from
 * OpenRegularFile, while WriteAllToFile takes one the caller opened. Both loops retry calls that a
 * signal interrupted.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

int OpenRegularFile(const char* path, int flags, mode_t mode) {
  if (!path) return -1;
  // O_NONBLOCK makes the open of a FIFO return at once (a FIFO opened for
  // writing with no reader fails); O_NOCTTY keeps a terminal from becoming
  // ours. Regular files ignore both.
  const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  // The check is made on the open descriptor, not the path, so it describes the very file that is
  // used afterwards.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  if (!(flags & O_NONBLOCK)) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxBytes) {
  bytes->clear();
  const int fd = OpenRegularFile(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = true;
  uint8_t piece[65536];
  while (bytes->size() < maxBytes) {
    // With maxBytes 100000, full reads of a larger file take 65536 and then 34464 bytes; the rest
    // is left unread and the result is still true.
    const size_t want = std::min(sizeof piece, maxBytes - bytes->size());
    const ssize_t got = ::read(fd, piece, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes->insert(bytes->end(), piece, piece + got);
  }
  ::close(fd);
  if (!ok) bytes->clear();
  return ok;
}

bool WriteAllToFile(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After a short write of 4 out of 10 bytes, the next one starts at byte 4 and asks for 6.
    done += static_cast<size_t>(n);
  }
  return true;
}
