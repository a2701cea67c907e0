// The one way the program replaces a file it writes: the bytes go to a
// temporary file beside the target, are flushed to the disk, and the temporary
// file is renamed over the target; then the folder itself is flushed. A crash
// or a full disk at any point leaves either the old file or the new one whole.
//
// The temporary file is created exclusively inside the target's folder: as an
// unnamed file (O_TMPFILE) that gets a name only just before the rename (an
// unpredictable one when something that cannot be removed holds the usual
// name), or, where the file system has no unnamed files, under an
// unpredictable name opened O_EXCL|O_NOFOLLOW. A link placed beside the target beforehand is
// never followed, and a crash leaves nothing that piles up: an unnamed file
// vanishes with the process, and the named kind's leftovers of one target are
// swept by its next write.
//
// Writers of one folder take turns, in this process or another (two copies of
// a game saving into one slot at once): the temporary name and the sweep
// never meet another writer's file in progress, and each writer's result says
// truly whether its own bytes were put in place.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The steps of a replacement, in order.
enum class AtomicWriteStep { OpenTemp = 0, Write, SyncFile, CloseFile, Rename, SyncFolder, Count };

enum class AtomicWriteResult {
  Written,
  NoSpace,      // the volume is full (fewer free bytes than asked for, or a step ran out of
                // space or quota); the target is as it was, the temporary file gone
  CannotWrite,  // a step failed otherwise; the target is as it was, the temporary file gone
};

// Replaces `path` by `size` bytes of `data`. With `requiredFree` above 0 the
// write starts only when the volume holding the file has at least that many
// bytes free for this user. For the program's own files; a file a game names
// is written through the game folder's confinement, which ends in the call
// below.
AtomicWriteResult WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                      int64_t requiredFree = 0);

// The same for the entry `leaf` of the open folder `folderFd` (any descriptor
// of the folder, O_PATH will do). `leaf` is one name, no "/".
AtomicWriteResult WriteFileAtomicallyAt(int folderFd, const std::string& leaf, const void* data, size_t size,
                                        int64_t requiredFree = 0);

// The same with the bytes written by `fill` into the temporary file's
// descriptor (false: the write failed, and the target stays as it was).
using AtomicFill = std::function<bool(int fd)>;
AtomicWriteResult WriteFileAtomicallyWith(int folderFd, const std::string& leaf, const AtomicFill& fill,
                                          int64_t requiredFree = 0);
// The same for the program's own file `path`.
AtomicWriteResult WriteFileAtomicallyWith(const std::string& path, const AtomicFill& fill, int64_t requiredFree = 0);

// A new empty file put in the place of the entry `leaf` of the open folder
// `folderFd`, for a file written piece by piece while the program runs (a
// log): its descriptor, open for writing, or -1. Whatever held the name (a
// file with other names too, a link) is replaced, never written through; a
// plain file lends its permissions. Nothing is flushed: a log needs no more.
int ReplaceWithNewFileAt(int folderFd, const std::string& leaf);

// Faults a test can put into the writer. Cleared by ResetAtomicWriteFaults.
struct AtomicWriteFaults {
  // The free space the volume reports, when set (the argument is unused).
  int64_t (*freeBytes)(const std::string& folder) = nullptr;
  // This step fails as if the system refused it (-1: none), with this error.
  int failAtStep = -1;
  int failError = EIO;
  // The disk takes only this many bytes of the write (-1: all) and is full
  // after them.
  int64_t writeLimit = -1;
  // The process ends at once before this step, as in a crash (-1: never).
  int exitBeforeStep = -1;
  // The file system has no unnamed files: the named temporary file is used.
  bool noUnnamedFiles = false;
  // Told of each folder flushed to the disk, by a descriptor of it.
  void (*folderSynced)(int folderFd) = nullptr;
  // How long a writer waits for its turn in a folder before it goes ahead.
  int turnWaitMilliseconds = 2000;
};
extern AtomicWriteFaults InstalledAtomicWriteFaults;
void ResetAtomicWriteFaults();

// The steps every writer of whole files shares with this one (the file copy
// too): whether a step may go ahead under the installed faults (a crash test
// ends the process here), and the folder a path lies in.
bool AtomicWriteStepAllowed(AtomicWriteStep step);
std::string FolderOfPath(const std::string& path);

// An exclusive lock on a folder held across many writes (a game's start, so
// that a copy starting beside it can tell). It is the lock writers take their
// turns by: the writers of other processes wait for it as for a turn, while
// this process's own writers go ahead in the folder (they would otherwise
// wait on this very lock).
class FolderHold {
 public:
  enum class Outcome { Taken, HeldElsewhere, Unavailable };
  FolderHold() = default;
  ~FolderHold() { Release(); }
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  // Takes the lock of the folder open for reading as `folderFd`, without
  // waiting; the hold owns the descriptor from here on whatever the outcome.
  Outcome TryTake(int folderFd);
  void Release();

 private:
  int fd_ = -1;
};

// Flushes the entries of the open folder `folderFd` (any descriptor of it).
bool SyncFolder(int folderFd);
// mkdirat, and when the folder was made, the folder that holds it flushed:
// a file made durable inside a new folder is then not lost with the folder's
// own entry. 0, or -1 with errno as mkdirat sets it.
int MakeFolderDurably(int parentFd, const std::string& name, mode_t mode);
