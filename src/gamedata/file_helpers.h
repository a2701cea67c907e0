// Paths, folders and small files for the runtime and the script file
// commands: path safety, folder creation and moves, the error log, text files,
// Base64 and percent-encoding, and the tile-number conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The game folder (the current folder at start-up) with a trailing "/".
std::string GetExeFolder();
std::u16string GetExeFolderW();

// True when a script file command may use the path: relative, inside the game
// folder. "\" counts as "/". Refused: a leading separator, a drive or stream
// ':', '%', any ".." after the first character, ".." on its own, "./" and
// ".\"; in strict mode also "../" and "..\".
bool IsSafeRelativePath(std::string_view path, bool strict);

// A name of at least 4 characters ending in ".avi", ".mp4", ".mpg" or ".ogv", any case.
bool IsMovieFileName(std::string_view name);

// Creates the folders of `path` (every '/'- or '\'-terminated component, ".."
// removed) under `base`, reusing existing folders whatever their letter case,
// and returns the last component. Errors are ignored.
std::string CreateRelativePathFolders(std::string_view base, std::string_view path);

// Moves everything inside `source` into `target` (files replace namesakes);
// entries whose names begin with '.' stay. False on the first failure.
bool MoveFolderContents(std::string_view source, std::string_view target);

// Moves a pending download folder "_NetDownloadData" inside the data folder
// into the data folder and removes it. `dataFolder` ends with "/".
void ApplyNetDownloadData(std::string_view dataFolder);

// "Game_ErrorLog.txt" in the current folder.
void DeleteErrorLog();
// Appends the line and CR LF.
void AppendErrorLog(std::string_view line);

// Writes the text with every LF as CR LF, replacing the file whole (through a
// temporary file). False after a message box when it cannot be written.
bool WriteTextFile(std::string_view text, std::string_view path);

// Standard alphabet, padding, no line breaks.
std::string EncodeBase64(const uint8_t* bytes, size_t count);

// Letters, digits and "&*-.=_" stay, a space becomes '+', every other byte %XX.
std::string PercentEncode(std::string_view text);

// Tile numbers of the tile commands: 0 to 7 stay, 8 and above + 24, -34 to -11
// become 8 to 31; anything else is reported and gives 0.
int ConvertChipNumber(int n);
