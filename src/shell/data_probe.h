// Finding the game data at start-up: a plain data folder or DX archives, of a
// kind this runtime can read, and the archive key text that goes with them.
#pragma once

#include <string>

// Kinds of ProbeArchiveKind.
constexpr int ARCHIVE_KIND_NONE = -1;           // neither the file nor the folder of its name
constexpr int ARCHIVE_KIND_NOT_ARCHIVE = -2;    // the file opens but is no DX archive
constexpr int ARCHIVE_KIND_UNKNOWN = -3;        // version 8 with an unknown key-format word
constexpr int ARCHIVE_KIND_FOLDER = 0;          // no file, but the folder of its name exists
constexpr int ARCHIVE_KIND_TOO_OLD = 9;         // a DX archive of another version than 8
constexpr int ARCHIVE_KIND_FIRST_READABLE = 10; // 10, 11, 12: version 8 by key-format word
constexpr int ARCHIVE_KIND_LAST_READABLE = 12;

// Classifies a path (UTF-8; letter case of its components does not matter)
// by the first 64 bytes of the file. When the file cannot be opened, the path
// without its extension is tested as a folder (0 or -1).
int ProbeArchiveKind(const std::string& path);

struct GameDataProbe {
  bool ok = false;
  // 0: the game runs from loose files; 10 to 12: from archives of that kind.
  int kind = ARCHIVE_KIND_NONE;
  // The archive key text to hand to the archive layer (at most 63 bytes).
  std::string keyText;
  // When not ok: the text of the message box (UTF-8, in the message language).
  std::string message;
};

// The probe step of start-up. Looks for the archive named after the data
// folder beside the game (`exeFolder` + "Data" + extension); when there is
// none, the data folder must exist and every archive inside it must be of one
// readable kind (files with the extension that are not archives are ignored).
// `keyText` is the key file's text; `extension` (with its dot) may be replaced
// by a key file inside the data folder.
GameDataProbe ProbeGameData(const std::string& exeFolder, const std::string& dataFolder, std::string* extension,
                            const std::string& keyText);

// Shows the failure of a probe in a message box (caption "Error!").
void ShowGameDataProbeFailure(const GameDataProbe& probe);
