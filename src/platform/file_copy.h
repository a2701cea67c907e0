// Copying a file over another without ever losing the destination: the bytes
// go to a new temporary file beside it, are flushed, and the temporary file is
// renamed over the destination. A copy that fails at any point (a missing or
// unreadable source, a full disk) leaves the destination as it was.
#pragma once

#include <string>

enum class FileCopyResult {
  Copied,
  SameFile,     // source and destination are one file: nothing was changed
  CannotRead,   // the source is missing, no regular file, or a read failed
  CannotWrite,  // the temporary file or the rename failed; the destination is as it was
};

// Replaces the entry `leaf` of the open folder `folderFd` by a copy of the
// open source, through the atomic writer. The faults of the atomic writer
// (InstalledAtomicWriteFaults) apply to its steps, so tests can fail any of
// them.
FileCopyResult CopyFileInto(int sourceFd, int folderFd, const std::string& leaf);
