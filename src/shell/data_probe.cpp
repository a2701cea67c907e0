#include "shell/data_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gamedata/archive/archive_format.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "messages/messages.h"
#include "platform/kit_core.h"

namespace {

constexpr size_t kFlagsAt = 44;

uint32_t ReadLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool IsFolder(const std::string& name) {
  struct stat st;
  return StatGameFolderEntry(name, &st) && S_ISDIR(st.st_mode);
}

// Fills each "%s" of a catalogue text, in order, with the next name. Names are
// inserted as they stand, never read as a format.
std::string FillNames(const char* key, std::initializer_list<std::string> names) {
  const std::string text = TranslateText(key);
  std::string out;
  auto next = names.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && next != names.end()) {
      out += *next++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

GameDataProbe Fail(GameDataProbe probe, std::string message) {
  probe.ok = false;
  probe.message = std::move(message);
  return probe;
}

bool IsReadableKind(int kind) { return kind >= ARCHIVE_KIND_FIRST_READABLE && kind <= 1999; }

// The regular files of `folder` whose names match `pattern` (letter case
// ignored), in byte order of their names.
std::vector<std::string> ListMatchingFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> all, names;
  ListGameFolder(folder, &all);  // sorted
  for (const std::string& name : all) {
    struct stat st;
    if (MatchGameFilePattern(pattern, name) && StatGameFolderEntry(folder + name, &st) && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  return names;
}

// A data folder that the confinement refuses is there all the same: the
// player is told why it is not read rather than that it is missing. The
// message for such a folder, or null for one that is missing.
const char* WhyDataFolderIsRefused(const std::string& folder) {
  if (!GameFolderNameLeadsOutside(folder)) return nullptr;
  // The refused look-up leaves the system's reason in errno.
  struct stat st;
  if (!StatGameFolderEntry(folder, &st) && errno == ELOOP)
    return "以下のゲームデータのフォルダは、循環するリンクのため読み込めません。起動を中止します。\r\n\r\n %s";
  return "以下のゲームデータのフォルダは、ゲームフォルダの外（ゲームフォルダを含むフォルダ）を指すリンクのため読み込めません。"
         "起動を中止します。\r\n\r\n %s";
}

}  // namespace

int ProbeArchiveKind(const std::string& path) {
  // Folders and other special files cannot be opened as an archive.
  const int fd = OpenGameFolderFile(path);
  if (fd < 0) {
    // The name without its extension, as a folder.
    std::string folder = path;
    const size_t slash = folder.find_last_of("/\\");
    const size_t dot = folder.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) folder.resize(dot);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return IsFolder(folder) ? ARCHIVE_KIND_FOLDER : ARCHIVE_KIND_NONE;
  }
  uint8_t header[ARCHIVE_HEADER_SIZE] = {};
  size_t got = 0;
  while (got < sizeof header) {
    const ssize_t n = ::read(fd, header + got, sizeof header - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got < 4 || ReadLe(header, 2) != ARCHIVE_SIGNATURE) return ARCHIVE_KIND_NOT_ARCHIVE;
  if (ReadLe(header + 2, 2) != ARCHIVE_VERSION) return ARCHIVE_KIND_TOO_OLD;
  // A version-8 header cut short holds no flags: it is no usable archive.
  if (got < ARCHIVE_HEADER_SIZE) return ARCHIVE_KIND_NOT_ARCHIVE;
  const uint32_t keyFormat = ReadLe(header + kFlagsAt, 4) >> 16;
  switch (keyFormat) {
    case ARCHIVE_KEY_FORMAT_KIND10:
      return 10;
    case ARCHIVE_KEY_FORMAT_KIND11:
      return 11;
    case ARCHIVE_KEY_FORMAT_KIND12:
      return 12;
    default:
      return ARCHIVE_KIND_UNKNOWN;
  }
}

GameDataProbe ProbeGameData(const std::string& exeFolder, const std::string& dataFolder, std::string* extension,
                            const std::string& keyText) {
  GameDataProbe probe;
  probe.keyText = keyText;
  std::string folderName = dataFolder;
  if (!folderName.empty() && folderName.back() == '/') folderName.pop_back();
  const std::string probePath = exeFolder + folderName + *extension;
  int kind = ProbeArchiveKind(probePath);

  if (kind == ARCHIVE_KIND_NONE) {
    const std::string folder = exeFolder + dataFolder;
    if (const char* refused = WhyDataFolderIsRefused(folder)) return Fail(probe, FillNames(refused, {folder}));
    return Fail(probe, FillNames("以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s",
                                 {folder}));
  }
  if (kind == ARCHIVE_KIND_UNKNOWN)
    return Fail(probe,
                FillNames("以下のゲームデータの読み込みに失敗しました。起動を中止します。\r\n\r\n %s", {probePath}));

  if (kind == ARCHIVE_KIND_FOLDER) {
    // A key file in the data folder speaks for the archives inside it.
    const std::string folderKey = LoadArchiveKeyFile(0, exeFolder, dataFolder, extension);
    if (!folderKey.empty()) probe.keyText = folderKey;

    std::string folder = exeFolder + dataFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    int common = ARCHIVE_KIND_FOLDER;
    std::string commonName;
    for (const std::string& name : ListMatchingFiles(folder, "*" + *extension)) {
      const int r = ProbeArchiveKind(folder + name);
      if (r == ARCHIVE_KIND_NOT_ARCHIVE) continue;  // takes no part in the kind
      if (IsReadableKind(r)) {
        if (IsReadableKind(common) && r != common)
          return Fail(probe, FillNames("以下の2つの暗号化データの種類が異なります。\r\n暗号化のバージョンが統一されていな"
                                       "ければデータを読み込むことはできません。\r\n起動を中断します。\r\n\r\n %s\r\n\r\n %s",
                                       {commonName, name}));
        common = r;
        commonName = name;
      } else if (r == ARCHIVE_KIND_UNKNOWN) {
        // The program is named as the player starts it, vesk-game, where the
        // Windows text named the Game.exe beside the data.
        return Fail(probe, FillNames("以下の暗号化データは、この vesk-game では\r\n動作させられない未知のバージョンのため"
                                     "読み込めません。\r\n起動を中断します。\r\n\r\n %s",
                                     {name}));
      } else if (r == ARCHIVE_KIND_TOO_OLD) {
        return Fail(probe, FillNames("以下の暗号化データは、古すぎるフォーマットのため\r\n読み込むことができませんでした。"
                                     "\r\n起動を中断します。\r\n\r\n %s",
                                     {name}));
      }
    }
    // Only the archives found decide; with none the game runs from loose files.
    kind = common;
  }

  if (kind >= ARCHIVE_KIND_FIRST_READABLE && kind <= ARCHIVE_KIND_LAST_READABLE) {
    probe.keyText = GetArchiveKindKeyText(kind);
  } else if (kind != ARCHIVE_KIND_FOLDER) {
    return Fail(probe, FillNames("以下のゲームデータが古すぎるバージョンで読み込めないか、\r\nゲームデータと認識できませんで"
                                 "した。起動を中止します。\r\n\r\n %s",
                                 {probePath}));
  }
  if (probe.keyText.size() > ARCHIVE_KEY_TEXT_MAX) probe.keyText.resize(ARCHIVE_KEY_TEXT_MAX);
  probe.kind = kind;
  probe.ok = true;
  return probe;
}

void ShowGameDataProbeFailure(const GameDataProbe& probe) {
  // The caption stays as it is in every language.
  ShowKitMessageBox(probe.message.c_str(), "Error!", KIT_MB_OK);
}
