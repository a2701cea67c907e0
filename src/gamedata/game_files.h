// The game-file layer: every game file the runtime reads is opened, read,
// measured and searched through one installed table of stream operations.
// With archives switched on the archive path layer supplies the table (files
// inside ".vesk" archives first, loose files second); with them off it is plain
// read-only file access. Callers never see the difference.
//
// Game paths are UTF-8 and were written on Windows: "\" separates folders and
// letter case does not matter. Loose files are found by turning "\" into "/"
// and, when the exact path does not exist, by a case-insensitive match of each
// component against cached folder listings.
//
// The built-in tables open and search only inside the game folder, through
// its confinement (game_folder_access.h): a path that leaves it, by its name
// or through links, reads as missing, and so does anything but a regular file
// (a FIFO or device would block or never end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/game_folder_access.h"

// An open stream of a table; 0 means none.
using GameStream = intptr_t;

struct FindResult {
  std::string name;            // UTF-8, letter case as stored
  int isDirectory = 0;         // 1 for a folder
  int64_t size = 0;
  int creationTime[6] = {};    // year, month, day, hour, minute, second (local)
  int lastWriteTime[6] = {};
};

// The fourteen stream operations, in slot order, and one optional operation
// after them.
struct StreamTable {
  GameStream (*open)(const char* path, int reserved0, int reserved1, int background);
  int (*close)(GameStream stream);
  int64_t (*tell)(GameStream stream);
  int (*seek)(GameStream stream, int64_t offset, int origin);  // origin 0 start, 1 current, 2 end
  size_t (*read)(void* buffer, size_t itemSize, size_t itemCount, GameStream stream);
  int (*endOfFile)(GameStream stream);                          // -1 after a read met the end
  int (*idle)(GameStream stream);                               // 1: no background read pending
  int (*isArchive)(GameStream stream);                          // 1 inside an archive, 0 loose
  int (*setCurrentFolder)(const char* path);
  int (*getCurrentFolder)(char* buffer);                        // buffer of GAME_FOLDER_BUFFER_SIZE bytes
  int (*getCurrentFolderBounded)(char* buffer, size_t size);
  intptr_t (*findFirst)(const char* pattern, FindResult* out);  // -1 when nothing matches
  int (*findNext)(intptr_t find, FindResult* out);              // 0, or -1 at the end
  int (*findClose)(intptr_t find);
  // Optional (may be null): hands the whole file over into `out` when the
  // stream already holds it in memory and has not been read from, instead of
  // copying it out; the stream then reads as empty. False when it cannot,
  // `out` untouched. A table that replaces `open` with streams of its own must
  // replace this too (or set it null).
  bool (*takeWhole)(GameStream stream, std::vector<uint8_t>& out);
};

constexpr size_t GAME_FOLDER_BUFFER_SIZE = 4096;

// ---- tables --------------------------------------------------------------------
const StreamTable& PlainStreamTable();

// The archive path layer registers its table here; until it does, the plain
// table stands in for it.
void RegisterArchiveStreamTable(const StreamTable* table);
// Switches the default between the archive table (on) and the plain table
// (off). When the default was installed, the new default is installed at once.
void SetArchiveSwitch(bool on);

// Installs a caller's table; null installs the default of the archive switch.
void SetStreamTable(const StreamTable* table);
// 1 when the installed table is the built-in one of the current archive switch.
int IsDefaultStreamTable();
const StreamTable& CurrentStreamTable();

// ---- handles -----------------------------------------------------------------------
using FileHandle = int;  // 0: no handle
constexpr int GAME_FILE_HANDLE_LIMIT = 0x8000;

void InitFileLayer();
void ShutDownFileLayer();  // closes every open handle

// The background flag is accepted for the platform's loaders; reads complete
// before the call returns either way.
FileHandle OpenGameFile(const std::string& path, int background = 0);
// Bytes read (0 at the end), -1 for an invalid handle.
int64_t ReadGameFile(void* buffer, int64_t size, FileHandle handle);
int SeekGameFile(FileHandle handle, int64_t offset, int origin);  // 0, or -1
int64_t TellGameFile(FileHandle handle);                          // -1 for an invalid handle
int EndOfGameFile(FileHandle handle);                             // -1 at the end, 0 otherwise
int IsGameFileInArchive(FileHandle handle);
void CloseGameFile(FileHandle handle);
// Size in bytes, -1 when the file cannot be opened.
int64_t GetGameFileSize(const std::string& path);
// The size of an open file, its position put back at the start; -1 when unknown.
int64_t SizeOfOpenGameFile(FileHandle handle);

// An open game file that is closed on every way out of the scope holding it,
// an exception (a failed allocation while reading) among them.
class OwnedGameFile {
 public:
  explicit OwnedGameFile(FileHandle handle) : handle_(handle) {}
  ~OwnedGameFile() {
    if (handle_) CloseGameFile(handle_);
  }
  OwnedGameFile(const OwnedGameFile&) = delete;
  OwnedGameFile& operator=(const OwnedGameFile&) = delete;
  FileHandle get() const { return handle_; }

 private:
  FileHandle handle_;
};

// Reads a whole game file (at most maxSize bytes) into `out`, replacing what
// it held (its memory is reused, except for a file that the stream hands over
// whole). False, with `out` empty, when the file cannot be opened, is larger
// than maxSize or cannot be read whole.
bool ReadWholeGameFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize = 0x7FFFFFF0);

enum class GameFileRead { Ok, Missing, Failed };
// ReadWholeGameFile telling a file that cannot be opened (Missing) from one
// that is too large or cannot be read whole (Failed).
GameFileRead ReadWholeGameFileOutcome(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize);

intptr_t FindFirstThroughStreams(const std::string& pattern, FindResult* out);
int FindNextThroughStreams(intptr_t find, FindResult* out);
void CloseFindThroughStreams(intptr_t find);

// ---- the plain table's operations ------------------------------------------------
GameStream OpenReadOnlyFile(const char* path, int reserved0, int reserved1, int background);
int CloseReadOnlyFile(GameStream stream);
int64_t TellReadOnlyFile(GameStream stream);
int SeekReadOnlyFile(GameStream stream, int64_t offset, int origin);
size_t ReadReadOnlyFile(void* buffer, size_t itemSize, size_t itemCount, GameStream stream);
int EndOfReadOnlyFile(GameStream stream);
int IsReadOnlyFileIdle(GameStream stream);
intptr_t FindFirstReadOnly(const char* pattern, FindResult* out);
int FindNextReadOnly(intptr_t find, FindResult* out);
int CloseReadOnlyFind(intptr_t find);

// ---- Windows-style paths on this system -----------------------------------------
// "\" becomes "/".
std::string NormalizeGamePath(std::string_view path);
// True when name matches a Windows pattern ('*', '?'), ignoring ASCII case.
bool MatchGameFilePattern(std::string_view pattern, std::string_view name);
