// A file that has no name until it is finished: made in a folder as an
// unnamed file (O_TMPFILE) and linked into place at the end, so a process
// killed while writing leaves nothing behind and no name can be taken by a
// link or another file while the bytes arrive. Where the file system has no
// unnamed files, a name nobody can guess is created exclusively and removed
// again unless the file is put in place.
#pragma once

#include <cstdint>
#include <string>

class UnnamedFile {
 public:
  UnnamedFile() = default;
  UnnamedFile(UnnamedFile&& other) noexcept;
  UnnamedFile& operator=(UnnamedFile&& other) noexcept;
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
  ~UnnamedFile();

  // A new empty file in the folder `folderFd` (any descriptor of it, O_PATH
  // will do), open for reading and writing; invalid when it cannot be made.
  static UnnamedFile CreateIn(int folderFd);

  explicit operator bool() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Gives the file the name `leaf` in the folder it was made in, replacing
  // whatever that name held (a link is replaced itself, never followed).
  // False when it cannot; the file then stays unnamed.
  bool LinkAs(const std::string& leaf);

 private:
  void Discard();

  int fd_ = -1;
  int folderFd_ = -1;
  std::string tempName_;  // only where the file system has no unnamed files
};

// The bytes this user may still write on the volume of the open file or
// folder `fd` (-1 when unknown); the atomic writer's free-space fault stands
// in for it when a test sets one.
int64_t FreeBytesOnVolumeOf(int fd);
