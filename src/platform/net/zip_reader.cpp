#include "platform/net/zip_reader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace {

constexpr unsigned long kUnixLinkBits = 0120000;  // S_IFLNK in the upper half of the external attributes

bool IsLinkEntry(const unz_file_info64& info) {
  const unsigned long mode = (info.external_fa >> 16) & 0170000;
  return (info.version >> 8) == 3 /* made on Unix */ && mode == kUnixLinkBits;
}

// Copies the open entry into its place through the atomic writer. The
// reader gives no more bytes than the entry's stated size.
bool WriteEntry(unzFile zip, const unz_file_info64& info, const ZipEntryPlace& place) {
  const AtomicFill copy = [zip](int fd) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n == 0) break;
      if (n < 0 || !WriteAllToFile(fd, buffer.data(), static_cast<size_t>(n))) return false;
    }
    // A damaged entry (its CRC checked at close) never replaces the file.
    return unzCloseCurrentFile(zip) == UNZ_OK;
  };
  const int64_t stated = static_cast<int64_t>(std::min<ZPOS64_T>(info.uncompressed_size, INT64_MAX - kZipSpareBytes));
  const bool ok =
      WriteFileAtomicallyWith(place.folderFd, place.leaf, copy, stated + kZipSpareBytes) == AtomicWriteResult::Written;
  ::close(place.folderFd);
  return ok;
}

}  // namespace

bool UnpackZipArchive(const std::string& zipPath, const ZipEntryTarget& targetFor) {
  std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(zipPath.c_str()), unzClose);
  if (!zip) return false;
  for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    unz_file_info64 info{};
    char name[4096];
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    const std::string_view entry(name);
    if (IsLinkEntry(info)) continue;
    const bool isFolder = !entry.empty() && entry.back() == '/';
    const std::optional<ZipEntryPlace> place = targetFor(entry, isFolder);
    if (!place) continue;
    if (isFolder || unzOpenCurrentFile(zip.get()) != UNZ_OK) {
      ::close(place->folderFd);
      if (isFolder) continue;
      break;
    }
    if (!WriteEntry(zip.get(), info, *place)) break;
  }
  return true;
}
