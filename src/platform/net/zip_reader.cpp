#include "platform/net/zip_reader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/regular_file.h"

namespace {

constexpr unsigned long kUnixLinkBits = 0120000;  // S_IFLNK in the upper half of the external attributes

bool IsLinkEntry(const unz_file_info64& info) {
  const unsigned long mode = (info.external_fa >> 16) & 0170000;
  return (info.version >> 8) == 3 /* made on Unix */ && mode == kUnixLinkBits;
}

// Copies the open entry into the target through a temporary file.
bool WriteEntry(unzFile zip, const std::string& target) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  const std::string temp = target + ".unzip" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) break;
    if (n < 0 || !WriteAllToFile(fd, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  // A damaged entry (its CRC checked at close) never replaces the file.
  ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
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
    const std::optional<std::string> target = targetFor(entry, isFolder);
    if (!target || isFolder) continue;
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) break;
    if (!WriteEntry(zip.get(), *target)) break;
  }
  return true;
}
