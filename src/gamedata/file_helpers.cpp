/*
 * Works on paths, folders and small files below the game folder, and converts text, bytes and tile
 * numbers. The folder functions turn "\" into "/" with NormalizeGamePath, then reach the disk
 * through the game folder functions. IsSafeRelativePath only judges a path: nothing here calls it,
 * so the check belongs to the caller, before the path is used. ApplyNetDownloadData is built on
 * the recursive MoveFolderContents. No state is kept in memory between calls; failures come back
 * as false or are passed over, and WriteTextFile and ConvertChipNumber also show a message.
 */
#include "gamedata/file_helpers.h"
#include "gamedata/ascii_case.h"
#include "gamedata/game_folder_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/text_codec.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "gamedata/error_report.h"
#include "platform/atomic_file.h"
#include "platform/file_copy.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;

namespace {

const char kErrorLogName[] = "Game_ErrorLog.txt";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

bool EndsWithIgnoringCase(std::string_view s, std::string_view tail) {
  // The size test comes first because the unsigned subtraction would wrap for a name shorter than
  // the tail.
  return s.size() >= tail.size() && EqualsIgnoringCase(s.substr(s.size() - tail.size()), tail);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A folder, and not a link to one: a link is moved as it is.
bool IsFolderItself(const std::string& name) {
  const std::optional<GameFolderEntry> entry = OpenGameFolderEntry(name);
  struct stat st;
  // A name that cannot be opened or examined counts as no folder, so MoveFolderContents then tries
  // to rename it.
  return entry && ::fstatat(entry->folder.Get(), entry->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

std::string GetExeFolder() {
  // With an error code, current_path returns an empty path on failure instead of throwing.
  std::error_code ec;
  std::string cwd = fs::current_path(ec).string();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd;
}

std::u16string GetExeFolderW() { return ConvertUtf8ToWide(GetExeFolder()); }

// An empty path passes every test and gives true.
bool IsSafeRelativePath(std::string_view raw, bool strict) {
  const std::string path = NormalizeGamePath(raw);
  // Absolute paths leave the game folder: "/x", "//server", and (after the
  // backslash turn) "\x" and "\\server".
  if (!path.empty() && path[0] == '/') return false;
  if (path == "..") return false;
  // Any two dots in a row count, not just a whole component: "a/../b" and "a..b" are both refused.
  if (path.find("..", 1) != std::string::npos) return false;
  if (path.find(':') != std::string::npos || path.find('%') != std::string::npos) return false;
  if (path.find("./") != std::string::npos) return false;
  if (strict && path.find("../") != std::string::npos) return false;
  return true;
}

bool IsMovieFileName(std::string_view name) {
  if (name.size() < 4) return false;
  for (std::string_view ext : {".avi", ".mp4", ".mpg", ".ogv"})
    if (EndsWithIgnoringCase(name, ext)) return true;
  return false;
}

std::string CreateRelativePathFolders(std::string_view baseIn, std::string_view pathIn) {
  std::string path = NormalizeGamePath(pathIn);
  // Only the dots go, the separators stay: "a/../b" becomes "a//b".
  for (size_t at; (at = path.find("..")) != std::string::npos;) path.erase(at, 2);
  std::string base(baseIn);
  for (size_t at; (at = base.find("//")) != std::string::npos;) base.erase(at, 1);
  base = NormalizeGamePath(base);
  if (!base.empty() && base.back() != '/') base += '/';

  const size_t last = path.rfind('/');
  // For "a/b/c.txt" this creates "a/b" under the base and "c.txt" is returned; "a/b/" creates the
  // same folders and returns an empty string. A path without a separator creates nothing.
  if (path.size() >= 2 && last != std::string::npos) CreateGameFolderPath(base + path.substr(0, last));
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool MoveFolderContents(std::string_view sourceIn, std::string_view targetIn) {
  if (sourceIn.empty() || targetIn.empty()) return false;
  const std::string source = WithoutTrailingSlashes(NormalizeGamePath(sourceIn));
  const std::string target = WithoutTrailingSlashes(NormalizeGamePath(targetIn));
  struct stat from, to;
  if (!StatGameFolderEntry(source, &from) || !S_ISDIR(from.st_mode) || EqualsIgnoringCase(source, target)) return false;
  if (!CreateGameFolderPath(target) || !StatGameFolderEntry(target, &to)) return false;
  // Two different spellings can reach one folder, for example through a link, so device and inode
  // are compared too. The target has to exist by then, hence its creation first.
  if (from.st_dev == to.st_dev && from.st_ino == to.st_ino) return false;

  // The names are collected before anything moves, so the moves cannot disturb the listing. A
  // failure part way leaves the entries already moved in the target.
  std::vector<std::string> names;
  if (!ListGameFolder(source, &names)) return false;
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    const std::string entry = source + "/" + name;
    const std::string destination = target + "/" + name;  // a namesake of another letter case is replaced
    // A real folder is merged by recursion, so files that only the target has survive; it is
    // removed once its contents have moved.
    if (IsFolderItself(entry)) {
      if (!MoveFolderContents(entry, destination) || !RemoveGameFolderEntry(entry, true)) return false;
    } else if (!RenameGameFolderEntry(entry, destination, true)) {
      // Another volume (a data folder that is a link may be on one): copied.
      const OwnedFd bytes(OpenGameFolderFile(entry));
      const std::optional<GameFolderEntry> place = bytes ? OpenGameFolderEntry(destination) : std::nullopt;
      if (!place || CopyFileInto(bytes.Get(), place->folder.Get(), place->leaf) != FileCopyResult::Copied) return false;
      // The source goes only after a complete copy, so a failed copy does not lose it.
      if (!RemoveGameFolderEntry(entry)) return false;
    }
  }
  return true;
}

void ApplyNetDownloadData(std::string_view dataFolder) {
  std::string data = WithoutTrailingSlashes(NormalizeGamePath(dataFolder));
  // An empty data folder gets no "/" in front, which would make the path absolute.
  const std::string pending = data.empty() ? "_NetDownloadData" : data + "/_NetDownloadData";
  struct stat st;
  if (!StatGameFolderEntry(pending, &st) || !S_ISDIR(st.st_mode)) return;
  // The current folder is passed as "." because MoveFolderContents refuses an empty target.
  MoveFolderContents(pending, data.empty() ? "." : data);
  RemoveGameFolderEntry(pending, true);
}

void DeleteErrorLog() { RemoveGameFolderEntry(kErrorLogName); }

void AppendErrorLog(std::string_view line) {
  std::string data(line);
  data += "\r\n";
  // A FIFO, device or link of that name, or a file with another name too, is
  // replaced by a file: the log never writes into anything else.
  const int fd = OpenGameFolderFileToAppend(kErrorLogName);
  if (fd < 0) return;
  WriteAllToFile(fd, data.data(), data.size());
  ::close(fd);
}

bool WriteTextFile(std::string_view text, std::string_view pathIn) {
  std::string data;
  data.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // The CR is added without looking at the byte before, so the text should come with bare LFs:
    // "a\r\nb" would get two CRs.
    if (c == '\n') data.push_back('\r');
    data.push_back(c);
  }
  // Replace the file whole: a failed write leaves the old file as it was.
  const bool ok = WriteGameFolderFile(pathIn, data.data(), data.size()) == AtomicWriteResult::Written;
  if (!ok) {
    std::string message = FormatMessageText(
        TranslateText("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"), {std::string(pathIn)});
    ShowDataMessageBox(message, TranslateText("書き込みエラー"), KIT_MB_OK);
  }
  return ok;
}

std::string EncodeBase64(const uint8_t* bytes, size_t count) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((count + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes from the top: 01 02 03 gives 0, 16, 8,
    // 3, hence "AQID".
    uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  // One or two bytes left over are filled up with zero bits, and "=" stands for each missing byte:
  // a lone 01 gives "AQ==".
  if (count - i == 1) {
    uint32_t v = bytes[i] << 16;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += "==";
  } else if (count - i == 2) {
    uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give a shift result of 8 to 15 and not a negative index
  // into kHex.
  for (unsigned char c : text) {
    // "&" and "=" stay, so a joined "a=1&b=2" string keeps its separators. A literal "+" becomes
    // "%2B", distinct from an encoded space.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '&' || c == '*' ||
        c == '-' || c == '.' || c == '=' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int ConvertChipNumber(int n) {
  if (n >= 0 && n <= 7) return n;
  // The limit is tested before adding, since signed overflow is undefined; numbers too large stop
  // at 0x7FFFFFFF.
  if (n >= 8) return n > 0x7FFFFFFF - 24 ? 0x7FFFFFFF : n + 24;
  // Mirrors the range into the gap the +24 shift leaves: -11 gives 8, -34 gives 31, and 8 itself
  // moves to 32, so no two accepted ranges overlap.
  if (n >= -34 && n <= -11) return -3 - n;
  std::string location;
  FormatErrorLocation(location);
  ShowErrorOverlay(0, TranslateText("チップ番号変換に失敗しました、開発者に連絡してください"),
                   FormatMessageText(TranslateText("変換しようとしたチップ番号 [%d]"), {std::to_string(n)}),
                   location);
  return 0;
}
