#include "platform/net/zip_reader.h"

#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/regular_file.h"
#include "platform/unnamed_file.h"

ZipUnpackFaults InstalledZipUnpackFaults;
void ResetZipUnpackFaults() { InstalledZipUnpackFaults = ZipUnpackFaults{}; }

namespace {

constexpr unsigned long kUnixLinkBits = 0120000;  // S_IFLNK in the upper half of the external attributes

bool IsLinkEntry(const unz_file_info64& info) {
  const unsigned long mode = (info.external_fa >> 16) & 0170000;
  return (info.version >> 8) == 3 /* made on Unix */ && mode == kUnixLinkBits;
}

// minizip reads the archive through these, from a descriptor it never opened
// by name: the file the download wrote is the file unpacked. It reads the
// headers a byte at a time, so the stream keeps a window of the file
// (without it, 124 reads of the file for each entry of a small-entry archive).
struct ZipStream {
  int fd;
  int64_t position = 0;
  bool failed = false;
  int64_t windowStart = 0;
  std::vector<char> window;  // the bytes of the file from windowStart
};

constexpr size_t kZipWindowBytes = 64 * 1024;

voidpf OpenZipStream(voidpf opaque, const void*, int) { return new ZipStream{*static_cast<int*>(opaque)}; }

// Fills the window from `at`; false at the end of the file or on an error.
bool FillZipWindow(ZipStream& s, int64_t at) {
  s.window.resize(kZipWindowBytes);
  for (;;) {
    const ssize_t n = ::pread(s.fd, s.window.data(), s.window.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s.failed = true;
    s.window.resize(n > 0 ? static_cast<size_t>(n) : 0);
    s.windowStart = at;
    return n > 0;
  }
}

uLong ReadZipStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto& s = *static_cast<ZipStream*>(stream);
  uLong done = 0;
  while (done < size) {
    const int64_t offset = s.position - s.windowStart;
    if (offset < 0 || offset >= static_cast<int64_t>(s.window.size())) {
      if (!FillZipWindow(s, s.position)) break;
      continue;
    }
    const uLong n = std::min<uLong>(size - done, static_cast<uLong>(s.window.size() - static_cast<size_t>(offset)));
    std::memcpy(static_cast<char*>(buffer) + done, s.window.data() + offset, n);
    done += n;
    s.position += static_cast<int64_t>(n);
  }
  return done;
}

uLong WriteZipStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellZipStream(voidpf, voidpf stream) { return static_cast<ZPOS64_T>(static_cast<ZipStream*>(stream)->position); }

long SeekZipStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& s = *static_cast<ZipStream*>(stream);
  int64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s.position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) {
    const off_t end = ::lseek(s.fd, 0, SEEK_END);
    if (end < 0) return -1;
    base = end;
  }
  if (offset > static_cast<ZPOS64_T>(INT64_MAX - base)) return -1;
  s.position = base + static_cast<int64_t>(offset);
  return 0;
}

int CloseZipStream(voidpf, voidpf stream) {
  delete static_cast<ZipStream*>(stream);
  return 0;
}

int ZipStreamError(voidpf, voidpf stream) { return static_cast<ZipStream*>(stream)->failed ? 1 : 0; }

bool Cancelled(const ZipUnpackLimits& limits) { return limits.cancel != nullptr && limits.cancel->load(); }

// Copies the open entry into an unnamed file of its folder and links it into
// place; the reader gives no more bytes than the entry's stated size.
ZipUnpackOutcome WriteZipEntry(unzFile zip, const ZipEntryPlace& place, const ZipUnpackLimits& limits,
                               std::vector<char>& buffer) {
  UnnamedFile file = UnnamedFile::CreateIn(place.folderFd);
  if (!file) return ZipUnpackOutcome::kIncomplete;
  for (;;) {
    if (Cancelled(limits)) return ZipUnpackOutcome::kCancelled;
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) break;
    if (n < 0 || !WriteAllToFile(file.Fd(), buffer.data(), static_cast<size_t>(n))) return ZipUnpackOutcome::kIncomplete;
  }
  // A damaged entry (its CRC checked at close) never replaces the file.
  if (unzCloseCurrentFile(zip) != UNZ_OK || !file.LinkAs(place.leaf)) return ZipUnpackOutcome::kIncomplete;
  return ZipUnpackOutcome::kComplete;
}

}  // namespace

ZipUnpackOutcome UnpackZipArchive(int zipFd, const ZipEntryTarget& targetFor, const ZipUnpackLimits& limits) {
  zlib_filefunc64_def functions{OpenZipStream, ReadZipStream, WriteZipStream, TellZipStream,
                                SeekZipStream, CloseZipStream, ZipStreamError, &zipFd};
  std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen2_64("", &functions), unzClose);
  if (!zip) return ZipUnpackOutcome::kUnreadable;
  int64_t budget = limits.maxUnpackedBytes;
  std::vector<char> buffer(64 * 1024);
  int status = unzGoToFirstFile(zip.get());
  for (; status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    if (Cancelled(limits)) return ZipUnpackOutcome::kCancelled;
    unz_file_info64 info{};
    char name[4096];
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    const std::string_view entry(name);
    if (IsLinkEntry(info)) continue;
    const bool isFolder = !entry.empty() && entry.back() == '/';
    const std::optional<ZipEntryPlace> place = targetFor(entry, isFolder);
    if (!place) continue;
    if (place->folderFd < 0) return ZipUnpackOutcome::kIncomplete;
    if (isFolder) continue;
    const int64_t stated = static_cast<int64_t>(std::min<ZPOS64_T>(info.uncompressed_size, INT64_MAX - kZipSpareBytes));
    if (stated > budget || FreeBytesOnVolumeOf(place->folderFd) < stated + kZipSpareBytes) {
      return ZipUnpackOutcome::kIncomplete;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return ZipUnpackOutcome::kIncomplete;
    const ZipUnpackOutcome written = WriteZipEntry(zip.get(), *place, limits, buffer);
    if (written != ZipUnpackOutcome::kComplete) return written;
    budget -= stated;
    if (InstalledZipUnpackFaults.entryWritten) InstalledZipUnpackFaults.entryWritten(limits.cancel);
  }
  return status == UNZ_END_OF_LIST_OF_FILE ? ZipUnpackOutcome::kComplete : ZipUnpackOutcome::kIncomplete;
}
