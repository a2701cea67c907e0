// Unpacks a zip archive entry by entry. The caller decides where each entry
// goes (and whether it goes anywhere), so the path rules stay with the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where one entry goes: an open folder (the walk closes it) and the name in it.
struct ZipEntryPlace {
  int folderFd = -1;
  std::string leaf;
};

// For each entry name (as stored, "/" separated), the place to write it to,
// or nothing to skip it. Folder entries (names ending in "/") are passed too;
// the caller creates them (and gives nothing back for them).
using ZipEntryTarget = std::function<std::optional<ZipEntryPlace>(std::string_view name, bool isFolder)>;

// False when the archive cannot be opened. An entry that cannot be read or
// written ends the walk (true: the archive itself was readable). Each file
// goes through the atomic writer into its folder, so a half-written entry
// never replaces a file. Symbolic-link entries are skipped.
// An entry is written only while its volume keeps kZipSpareBytes free
// beyond the size the archive gives it (no entry yields more than that
// size): a small archive that inflates to more than the disk holds (a zip
// bomb from a download) stops at the entry that would fill it, and the
// player's saves still have room.
constexpr int64_t kZipSpareBytes = int64_t{64} << 20;
bool UnpackZipArchive(const std::string& zipPath, const ZipEntryTarget& targetFor);
