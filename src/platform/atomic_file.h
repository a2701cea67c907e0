// The one way the program replaces a file it writes: the bytes go to a
// temporary file beside the target, are flushed to the disk, and the temporary
// file is renamed over the target; then the folder itself is flushed. A crash
// or a full disk at any point leaves either the old file or the new one whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The steps of a replacement, in order.
enum class AtomicWriteStep { OpenTemp = 0, Write, SyncFile, CloseFile, Rename, SyncFolder, Count };

enum class AtomicWriteResult {
  Written,
  NoSpace,      // the volume has fewer free bytes than asked for; nothing written
  CannotWrite,  // a step failed; the target is as it was, the temporary file gone
};

// Replaces `path` by `size` bytes of `data`. With `requiredFree` above 0 the
// write starts only when the volume holding the file has at least that many
// bytes free for this user.
AtomicWriteResult WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                      int64_t requiredFree = 0);

// Free bytes for this user on the volume that holds `folder`; -1 when unknown.
int64_t FreeBytesOnVolume(const std::string& folder);

// The temporary name used beside `path`.
std::string AtomicTempPath(const std::string& path);

// Faults a test can put into the writer. Cleared by ResetAtomicWriteFaults.
struct AtomicWriteFaults {
  // The free space the volume reports, when set.
  int64_t (*freeBytes)(const std::string& folder) = nullptr;
  // This step fails as if the system refused it (-1: none).
  int failAtStep = -1;
  // The disk takes only this many bytes of the write (-1: all).
  int64_t writeLimit = -1;
  // The process ends at once before this step, as in a crash (-1: never).
  int exitBeforeStep = -1;
};
extern AtomicWriteFaults InstalledAtomicWriteFaults;
void ResetAtomicWriteFaults();

// The steps every writer of whole files shares with this one (the file copy
// too): whether a step may go ahead under the installed faults (a crash test
// ends the process here), the folder a path lies in, and flushing a folder
// so that a rename in it lasts.
bool AtomicWriteStepAllowed(AtomicWriteStep step);
std::string FolderOfPath(const std::string& path);
bool SyncFolder(const std::string& folder);
