// Unpacks a zip archive entry by entry. The caller decides where each entry
// goes (and whether it goes anywhere), so the path rules stay with the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where one entry goes: a folder open for the caller (the walk only borrows
// it) and the name in it.
struct ZipEntryPlace {
  int folderFd = -1;
  std::string leaf;
};

// For each entry name (as stored, "/" separated), the place to write it to,
// or nothing to skip it; a place without a folder (-1) is an entry that
// cannot be placed, which ends the walk as incomplete. Folder entries (names
// ending in "/") are passed too: the caller creates them and gives nothing
// back, or a place without a folder when it cannot.
using ZipEntryTarget = std::function<std::optional<ZipEntryPlace>(std::string_view name, bool isFolder)>;

// An entry is written only while its volume keeps kZipSpareBytes free
// beyond the size the archive gives it (no entry yields more than that
// size): a small archive that inflates to more than the disk holds (a zip
// bomb from a download) stops at the entry that would fill it, and the
// player's saves still have room.
constexpr int64_t kZipSpareBytes = int64_t{64} << 20;

enum class ZipUnpackOutcome {
  kComplete,    // every entry the caller placed was written
  kUnreadable,  // not a zip archive
  kIncomplete,  // an entry could not be read or written, or would pass a limit
  kCancelled,   // the cancel flag was raised
};

struct ZipUnpackLimits {
  int64_t maxUnpackedBytes = INT64_MAX;  // the stated sizes of all entries written together
  const std::atomic<bool>* cancel = nullptr;  // looked at between pieces of every entry
};

// Reads the archive from the open file `zipFd` (from any position; the
// descriptor stays open). Each file is written as an unnamed file in its
// folder and linked into place once whole and checked, so a half-written or
// damaged entry never replaces a file; nothing is flushed to the disk (the
// caller flushes once at the end). Symbolic-link entries are skipped.
ZipUnpackOutcome UnpackZipArchive(int zipFd, const ZipEntryTarget& targetFor, const ZipUnpackLimits& limits);

// Faults a test can put into the walk. Cleared by ResetZipUnpackFaults.
struct ZipUnpackFaults {
  // Called after each entry is in place, with the walk's cancel flag.
  void (*entryWritten)(const std::atomic<bool>* cancel) = nullptr;
};
extern ZipUnpackFaults InstalledZipUnpackFaults;
void ResetZipUnpackFaults();
