// The one way a file that game data or a script names becomes an open file,
// a folder listing, or a folder descriptor plus a leaf name to write, create,
// rename or delete. Nothing else in the program opens a game-named file.
//
// A name is first put in its normal form below the game folder ("\" counts as
// "/"; absolute names outside the folder, drives, streams, NULs and ".." that
// climbs out are refused: see game_paths.h). It is then resolved by the
// kernel beneath the descriptor of the game folder's real path, opened once
// when the game folder is set: a symbolic link inside the folder that leads
// outside it, an absolute link, or a ".." in a link that climbs out reads as a
// missing file and cannot be written through, and a link swapped in between
// two calls cannot win because no text check precedes the open. Kernels
// without that resolution get the same rule from a walk with O_NOFOLLOW, one
// component at a time from the folder's descriptor, links inside followed by
// the walk itself (at most 40).
//
// The game folder itself may be a link, and so may the data folder as a
// whole (both are the player's own): names inside the data folder resolve
// beneath the data folder's real path when it is a link. Both are resolved
// once, when the game folder is set, and their descriptors serve the whole
// run: a link put in either's place later is never followed.
//
// A component that does not exist in the letter case given is matched,
// ignoring ASCII case, against its folder's listing, for reads and writes
// alike: a write replaces the existing file or uses the existing folder of
// another letter case rather than making a second one. An entry the
// confinement refuses (a link that leads outside) loses to a namesake it
// does not refuse.
//
// A game folder that cannot be written has a second root, its fallback
// (game_folder_fallback.h), confined the same way. Writes, creates, renames
// and deletes act in the fallback only (a folder the game folder has is made
// there for a write into it); reads, status and folder descriptors look in
// the fallback first, then in the game folder; a listing joins both, the
// fallback's name hiding the game folder's of any letter case. A name only
// the game folder holds can thus be read but not changed or deleted, and a
// deleted fallback copy lets the game folder's show again.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

// A descriptor that closes itself.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
  int Get() const { return fd_; }
  int Release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens (or, for an empty folder, forgets) the descriptor of the game
// folder's real path. SetGameFolder calls it; nothing else opens the root.
void OpenGameFolderRoot(const std::string& folder);

// A regular file the game names, opened with `flags` (O_RDONLY, or write
// flags; O_CREAT with `mode`). -1 when the name is refused, leads outside,
// does not exist, or is not a regular file (a FIFO or device reads as
// missing, and is never opened itself). An entry that is there but refused
// for a read is said once on standard error with the reason. The descriptor
// blocks as usual and is closed on exec.
int OpenGameFolderFile(std::string_view name, int flags = O_RDONLY, mode_t mode = 0644);

// Reads at most `maxBytes` of such a file from its start into `bytes`
// (replacing what it held); false, with `bytes` empty, when it cannot be
// opened or read. For the files read before the stream tables exist (archive
// key files); everything else reads through the game-file layer's handles.
bool ReadGameFolderFileBytes(std::string_view name, std::vector<uint8_t>* bytes, size_t maxBytes);

// A folder the game names, opened for reading (listing, fchdir); -1 when
// refused, missing or no folder.
int OpenGameFolderDirectory(std::string_view name);

// The status of what the name leads to (links inside followed); false when
// refused or missing, with the reason in errno (EXDEV: a link leads outside
// the game folder, ELOOP: links lead round in a loop, ENOENT: missing).
bool StatGameFolderEntry(std::string_view name, struct stat* st);

// The names in a folder the game names (without "." and ".."), sorted; false
// when it is refused, missing or no folder.
bool ListGameFolder(std::string_view name, std::vector<std::string>* names);

// The folder that holds the entry a name gives, and the entry's leaf name in
// the letter case it has on disk (as given when it does not exist). Nothing
// when the name is refused, names the game folder itself, or its folder is
// missing (with `createFolders`, missing folders are made first).
struct GameFolderEntry {
  OwnedFd folder;  // O_PATH descriptor, fit for the *at calls
  std::string leaf;
};
std::optional<GameFolderEntry> OpenGameFolderEntry(std::string_view name, bool createFolders = false);

// True when the name is refused, or would lead outside the game folder once
// its links are followed (a link to nowhere outside included); false for a
// name inside, whether or not it exists. For the commands that report such a
// name with their own message: the operation itself still goes through the
// calls here, which refuse it again if a link was swapped in meanwhile.
bool GameFolderNameLeadsOutside(std::string_view name);

// True when the folder that holds the entry a name gives is, after links,
// the folder `folder` names or lies below it.
bool GameFolderEntryIsWithin(std::string_view name, std::string_view folder);

// Creates the folder a name gives and every missing folder above it. True
// when it exists as a folder afterwards.
bool CreateGameFolderPath(std::string_view name);
// Removes a file (or, with `folder`, an empty folder) the name gives; a link
// is removed itself, never what it leads to.
bool RemoveGameFolderEntry(std::string_view name, bool folder = false);
// Renames `from` to `to`; an existing `to` is replaced only with `replace`.
bool RenameGameFolderEntry(std::string_view from, std::string_view to, bool replace);

// Moves the entry a name gives aside to its name on disk plus `suffix`,
// adding one more "x" while that name is taken (at most `attempts` names); an
// existing entry is never replaced. The new name (the name's folder part and
// the new leaf), or nothing.
std::optional<std::string> MoveGameFolderEntryAside(std::string_view name, const std::string& suffix, int attempts);

// Replaces the file a name gives through the atomic writer, in its own
// folder. The folders above it are created first with `createFolders`.
AtomicWriteResult WriteGameFolderFile(std::string_view name, const void* data, size_t size, int64_t requiredFree = 0,
                                      bool createFolders = false);

// The same with the bytes written by `fill` (see WriteFileAtomicallyWith).
AtomicWriteResult WriteGameFolderFileWith(std::string_view name, const AtomicFill& fill, int64_t requiredFree = 0,
                                          bool createFolders = false);

// A new empty file put in the place of the file a name gives, open for
// writing; -1 when it cannot be. For a log that starts afresh each run: what
// held the name, a link or a file that has other names too (a hard link), is
// replaced, never written through (ReplaceWithNewFileAt).
int CreateFreshGameFolderFile(std::string_view name);

// The file a name gives, open for appending (made when missing); -1 when it
// cannot be. Only a plain file that has no other name is appended to: a link,
// a file with other names too (a hard link) or anything else in its place is
// replaced by a new file, which standard error reports for a link, since
// appending would have written into a file that lives elsewhere as well.
int OpenGameFolderFileToAppend(std::string_view name);

// Where the file is written by a routine that only takes a path (image
// encoders): the writer's own temporary file by its descriptor's entry in
// /proc.
std::string PathOfDescriptor(int fd);

// An advisory lock on the game folder itself (not on a file in it, which
// the atomic writer replaces), held by `held` until it is released. Taken
// without waiting: HeldElsewhere when another process holds it (or a writer
// of another process is in its turn there), Unavailable when there is no
// game folder or the system cannot lock it.
FolderHold::Outcome TryLockGameFolder(FolderHold* held);

// Forgets the folder listings kept for the letter-case matching, and which
// refused names were already said on standard error.
void ResetGamePathCache();
