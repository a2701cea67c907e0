// The archive path layer: decides for every game-file path whether it is read
// from a ".vesk" archive or from the loose file, keeps the archives it opened
// in reference-counted slots, and reads archives into memory ahead of use.
//
// The game-file layer asks it first ("is this path inside an archive?") and
// opens the loose file itself when the answer is no. A path is looked up in
// the archive named after its shortest folder prefix that has one: for
// "Data/BasicData/Game.dat" first "Data.vesk" beside the game, then
// "Data/BasicData.vesk". Prefixes are taken below the game folder (the one
// set here, else the current folder). A path that leaves the game folder is
// in no archive (game_paths.h); without a game folder set, an absolute path
// outside the current folder is walked from the file-system root. Archive
// files are found without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/archive/archive.h"

constexpr int ARCHIVE_SLOT_LIMIT = 4096;
constexpr uint64_t ARCHIVE_PRELOAD_SIZE_LIMIT = 134217728;      // 128 MiB: this size and above stay on disk
constexpr uint64_t ARCHIVE_PRELOAD_BUDGET_LIMIT = 0xBB800000;   // 3,145,728,000 bytes

// ---- settings (each returns 0) ------------------------------------------------
// 1 to 63 characters, without the dot; anything else restores the default "DXA".
int SetArchiveExtension(const char* text);
// None clears the key text (the reader's default key is used); longer texts are cut to 63 bytes.
int SetArchiveKeyText(const char* text);
// 0: archive first, then the loose file; 1: loose file first.
int SetArchivePriority(int flag);
int GetArchivePriority();
// Sets the game folder (SetGameFolder, game_paths.h): the folder below which
// prefixes are tried and to which every game path is confined. Empty: none,
// prefixes are then tried below the current folder.
int SetArchiveGameFolder(const std::string& folder);

// The archives the look-up tries for `relativePath` (below the game folder,
// in normal form), in its order: one for each folder the path names, that
// folder's path with "." and `extension` (without its dot) appended.
// "Data/BasicData/Game.dat" gives "Data.vesk", then "Data/BasicData.vesk"; so
// does "Data/BasicData/", the archives that may hold files of that folder.
std::vector<std::string> ArchivesThatMayHold(const std::string& relativePath, const std::string& extension);

// ---- files --------------------------------------------------------------------
struct ArchiveOpenFile {
  int slot = -1;
  ArchiveFileStream stream;
};

// The file inside the archive that holds `path`, opened; nullptr when no
// archive holds it (the caller then opens the loose file).
ArchiveOpenFile* OpenArchivedFile(const char* path);
void CloseArchivedFile(ArchiveOpenFile* file);

// A search: when an archive holds the pattern's folder the search runs inside
// it only. Returns a handle (0 or more), -1 when the archive has no match, or
// -2 when no archive holds the folder (the caller then searches the disk).
int FindFirstInArchives(const char* pattern, ArchiveFindResult* out);
int FindNextInArchives(int find, ArchiveFindResult* out);
int FindCloseInArchives(int find);

// ---- preload ------------------------------------------------------------------
// Reads an archive into memory (unless a slot already holds it) and keeps a
// reference until ReleasePreloadedArchive. 0, or -1 when it cannot be opened.
int PreloadArchive(const char* path, int background);
int ReleasePreloadedArchive(const char* path);

// 60 % of the available physical memory, at most ARCHIVE_PRELOAD_BUDGET_LIMIT.
uint64_t ComputePreloadBudget(uint64_t availablePhysicalMemory);
// The start-up preload: the archive named after the data folder beside the
// game ("Data/" gives "Data.vesk"), or when there is none every "*.vesk" in
// the data folder, each only when it is not empty, smaller than 128 MiB and
// smaller than the budget left. `between` runs after each archive of the
// folder (the start-up pumps window messages there). Returns the paths
// preloaded, for ReleasePreloadedArchive at exit.
std::vector<std::string> PreloadGameArchives(const std::string& exeFolder, const std::string& dataFolder,
                                             uint64_t budget, const std::function<void()>& between);

// Closes every archive (the platform's shutdown) and forgets the last match
// and the game folder.
void ShutDownArchivePathLayer();
// Shuts down and restores every setting to its default, the game folder
// forgotten (the program reset).
void ResetArchivePathLayer();
