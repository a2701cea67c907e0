#include "gamedata/game_files.h"
#include "gamedata/game_files_for_tests.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "gamedata/ascii_case.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/local_time.h"
#include "platform/kit_core.h"
#include "platform/regular_file.h"

namespace {


// ---- plain read-only access ------------------------------------------------------------

struct ReadOnlyAccess {
  int fd = -1;
  int64_t size = 0;
  int64_t position = 0;
  bool endOfFile = false;
  int background = 0;
};

struct PlainFind {
  std::vector<FindResult> entries;
  size_t next = 0;
};

std::mutex g_plainMutex;
std::map<intptr_t, std::unique_ptr<ReadOnlyAccess>> g_plainStreams;
std::map<intptr_t, std::unique_ptr<PlainFind>> g_plainFinds;
intptr_t g_nextPlainStream = 1;
intptr_t g_nextPlainFind = 1;

ReadOnlyAccess* Access(GameStream s) {
  std::lock_guard<std::mutex> lock(g_plainMutex);
  auto it = g_plainStreams.find(s);
  return it == g_plainStreams.end() ? nullptr : it->second.get();
}

int PlainSetCurrentFolder(const char* path) {
  if (path) {
    const OwnedFd folder(OpenGameFolderDirectory(path));
    if (folder) ::fchdir(folder.Get());
  }
  return 0;
}

int PlainGetCurrentFolderBounded(char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (!::getcwd(buffer, size)) buffer[0] = 0;
  return 0;
}

int PlainGetCurrentFolder(char* buffer) { return PlainGetCurrentFolderBounded(buffer, GAME_FOLDER_BUFFER_SIZE); }

const StreamTable kPlainTable = {
    OpenReadOnlyFile, CloseReadOnlyFile, TellReadOnlyFile, SeekReadOnlyFile, ReadReadOnlyFile,
    EndOfReadOnlyFile, IsReadOnlyFileIdle, [](GameStream) { return 0; }, PlainSetCurrentFolder,
    PlainGetCurrentFolder, PlainGetCurrentFolderBounded, FindFirstReadOnly, FindNextReadOnly,
    CloseReadOnlyFind, nullptr};

// ---- installed table and handles -------------------------------------------------------

std::atomic<const StreamTable*> g_archiveTable{nullptr};
std::atomic<bool> g_archiveSwitch{false};
std::atomic<const StreamTable*> g_installed{nullptr};  // null: the default

const StreamTable* DefaultTable() {
  const StreamTable* archive = g_archiveTable.load();
  return (g_archiveSwitch.load() && archive) ? archive : &kPlainTable;
}

struct FileRecord {
  const StreamTable* table = nullptr;  // the table that opened the stream closes it
  GameStream stream = 0;
};

std::mutex g_handleMutex;
std::map<int, FileRecord> g_handles;
int g_nextHandle = 1;
bool g_fileLayerReady = false;

bool LookUp(FileHandle h, FileRecord& out) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  auto it = g_handles.find(h);
  if (it == g_handles.end()) return false;
  out = it->second;
  return true;
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------

std::string NormalizeGamePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool MatchGameFilePattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") pattern = "*";  // Windows: also names without a dot
  // Iterative wildcard match with backtracking to the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAsciiChar(pattern[p]) == LowerAsciiChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// ---- plain table ---------------------------------------------------------------------------

GameStream OpenReadOnlyFile(const char* path, int, int, int background) {
  // Outside the game folder (after links), or anything but a regular file, is missing.
  if (!path) return 0;
  const int fd = OpenGameFolderFile(path, O_RDONLY);
  if (fd < 0) return 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return 0;
  }
  auto access = std::make_unique<ReadOnlyAccess>();
  access->fd = fd;
  access->size = st.st_size;
  access->background = background;
  std::lock_guard<std::mutex> lock(g_plainMutex);
  GameStream id = g_nextPlainStream++;
  g_plainStreams.emplace(id, std::move(access));
  return id;
}

int CloseReadOnlyFile(GameStream stream) {
  std::unique_ptr<ReadOnlyAccess> access;
  {
    std::lock_guard<std::mutex> lock(g_plainMutex);
    auto it = g_plainStreams.find(stream);
    if (it == g_plainStreams.end()) return 0;
    access = std::move(it->second);
    g_plainStreams.erase(it);
  }
  ::close(access->fd);
  return 0;
}

int64_t TellReadOnlyFile(GameStream stream) {
  ReadOnlyAccess* a = Access(stream);
  return a ? a->position : -1;
}

int SeekReadOnlyFile(GameStream stream, int64_t offset, int origin) {
  ReadOnlyAccess* a = Access(stream);
  if (!a) return -1;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = a->position; break;
    case 2: base = a->size; break;
    default: return -1;
  }
  // Saturating add: an extreme offset must not overflow.
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : a->size;
  a->position = std::clamp<int64_t>(target, 0, a->size);
  a->endOfFile = false;
  return 0;
}

size_t ReadReadOnlyFile(void* buffer, size_t itemSize, size_t itemCount, GameStream stream) {
  ReadOnlyAccess* a = Access(stream);
  if (!a || itemSize == 0) return 0;
  if (a->position < a->size) {
    uint64_t remaining = static_cast<uint64_t>(a->size - a->position);
    size_t count = std::min<uint64_t>(itemCount, remaining / itemSize);
    if (count > 0) {
      size_t want = count * itemSize;
      size_t got = 0;
      while (got < want) {
        ssize_t r = ::pread(a->fd, static_cast<char*>(buffer) + got, want - got, a->position + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      a->position += static_cast<int64_t>(got);
      if (got / itemSize > 0) return got / itemSize;
    }
  }
  a->endOfFile = true;
  return 0;
}

int EndOfReadOnlyFile(GameStream stream) {
  ReadOnlyAccess* a = Access(stream);
  return (a && a->endOfFile) ? -1 : 0;
}

int IsReadOnlyFileIdle(GameStream) { return 1; }

intptr_t FindFirstReadOnly(const char* pattern, FindResult* out) {
  if (!pattern) return -1;
  const std::string normal = NormalizeGamePath(pattern);
  if (normal.empty() || normal.back() == '/') return -1;  // no name to match
  const size_t slash = normal.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : normal.substr(0, slash + 1);
  const std::string namePattern = slash == std::string::npos ? normal : normal.substr(slash + 1);
  std::vector<std::string> names;
  if (namePattern.empty() || !ListGameFolder(folder, &names)) return -1;
  // The system the games come from lists a folder's "." and ".." too.
  names.insert(names.end(), {".", ".."});
  std::sort(names.begin(), names.end());

  auto find = std::make_unique<PlainFind>();
  for (const std::string& name : names) {
    if (!MatchGameFilePattern(namePattern, name)) continue;
    // A link whose target lies outside the game folder is not listed.
    struct stat st;
    if (!StatGameFolderEntry(folder + name, &st)) continue;
    FindResult r;
    r.name = name;
    r.isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    r.size = r.isDirectory ? 0 : st.st_size;
    // This system keeps no creation time everywhere; the last change stands in.
    FillLocalTime(st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime, r.creationTime);
    FillLocalTime(st.st_mtime, r.lastWriteTime);
    find->entries.push_back(std::move(r));
  }
  if (find->entries.empty()) return -1;
  if (out) *out = find->entries[0];
  find->next = 1;
  std::lock_guard<std::mutex> lock(g_plainMutex);
  intptr_t id = g_nextPlainFind++;
  g_plainFinds.emplace(id, std::move(find));
  return id;
}

int FindNextReadOnly(intptr_t handle, FindResult* out) {
  std::lock_guard<std::mutex> lock(g_plainMutex);
  auto it = g_plainFinds.find(handle);
  if (it == g_plainFinds.end()) return -1;
  PlainFind& f = *it->second;
  if (f.next >= f.entries.size()) return -1;
  if (out) *out = f.entries[f.next];
  ++f.next;
  return 0;
}

int CloseReadOnlyFind(intptr_t handle) {
  std::lock_guard<std::mutex> lock(g_plainMutex);
  g_plainFinds.erase(handle);
  return 0;
}

// ---- tables ---------------------------------------------------------------------------------

const StreamTable& PlainStreamTable() { return kPlainTable; }

void RegisterArchiveStreamTable(const StreamTable* table) {
  const bool wasDefault = IsDefaultStreamTable();
  g_archiveTable = table;
  if (wasDefault) g_installed = nullptr;
}

void SetArchiveSwitch(bool on) {
  const bool wasDefault = IsDefaultStreamTable();
  g_archiveSwitch = on;
  if (wasDefault) g_installed = nullptr;
}


void SetStreamTable(const StreamTable* table) { g_installed = table; }

int IsDefaultStreamTable() {
  const StreamTable* installed = g_installed.load();
  if (!installed) return 1;
  return std::memcmp(installed, DefaultTable(), sizeof(StreamTable)) == 0 ? 1 : 0;
}

const StreamTable& CurrentStreamTable() {
  const StreamTable* installed = g_installed.load();
  return installed ? *installed : *DefaultTable();
}

// ---- handles ---------------------------------------------------------------------------------

void InitFileLayer() {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  if (g_fileLayerReady) return;
  // The platform log only writes in test play.
  AppendKitLog("Initializing file access...");
  g_fileLayerReady = true;
  AppendKitLog("done\n");
}

void ShutDownFileLayer() {
  std::map<int, FileRecord> open;
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    open.swap(g_handles);
    g_fileLayerReady = false;
  }
  // Files still open at shutdown are listed in the platform log, then closed.
  for (auto& [h, rec] : open) {
    const int64_t position = rec.table->tell(rec.stream);
    int64_t size = position;
    if (rec.table->seek(rec.stream, 0, 2) == 0) size = rec.table->tell(rec.stream);
    char line[128];
    std::snprintf(line, sizeof line, "Handle:0x%08x Type:Normal    FileSize:%lld CurrentPos:%lld\n",
                  static_cast<unsigned>(h), static_cast<long long>(size), static_cast<long long>(position));
    AppendKitLog(line);
    rec.table->close(rec.stream);
  }
}

FileHandle OpenGameFile(const std::string& path, int background) {
  InitFileLayer();
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    if (static_cast<int>(g_handles.size()) >= GAME_FILE_HANDLE_LIMIT) return 0;
  }
  const StreamTable& table = CurrentStreamTable();
  GameStream stream = table.open(path.c_str(), 0, 1, background);
  if (!stream) return 0;
  std::lock_guard<std::mutex> lock(g_handleMutex);
  if (static_cast<int>(g_handles.size()) >= GAME_FILE_HANDLE_LIMIT || g_nextHandle == 0x7FFFFFFF) {
    table.close(stream);
    return 0;
  }
  // Handle numbers are never reused, so a stale handle names nothing.
  int h = g_nextHandle++;
  g_handles.emplace(h, FileRecord{&table, stream});
  return h;
}

int64_t ReadGameFile(void* buffer, int64_t size, FileHandle handle) {
  FileRecord rec;
  if (!LookUp(handle, rec)) return -1;
  if (size <= 0 || !buffer) return 0;
  return static_cast<int64_t>(rec.table->read(buffer, 1, static_cast<size_t>(size), rec.stream));
}

int SeekGameFile(FileHandle handle, int64_t offset, int origin) {
  FileRecord rec;
  if (!LookUp(handle, rec)) return -1;
  return rec.table->seek(rec.stream, offset, origin);
}

int64_t TellGameFile(FileHandle handle) {
  FileRecord rec;
  if (!LookUp(handle, rec)) return -1;
  return rec.table->tell(rec.stream);
}

int EndOfGameFile(FileHandle handle) {
  FileRecord rec;
  if (!LookUp(handle, rec)) return -1;
  return rec.table->endOfFile(rec.stream);
}

int IsGameFileInArchive(FileHandle handle) {
  FileRecord rec;
  if (!LookUp(handle, rec)) return -1;
  return rec.table->isArchive(rec.stream);
}

void CloseGameFile(FileHandle handle) {
  FileRecord rec;
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto it = g_handles.find(handle);
    if (it == g_handles.end()) return;
    rec = it->second;
    g_handles.erase(it);
  }
  rec.table->close(rec.stream);
}

int CountOpenGameFiles() {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  return static_cast<int>(g_handles.size());
}

int64_t GetGameFileSize(const std::string& path) {
  const StreamTable& table = CurrentStreamTable();
  GameStream stream = table.open(path.c_str(), 0, 1, 0);
  if (!stream) return -1;
  table.seek(stream, 0, 2);
  int64_t size = table.tell(stream);
  table.close(stream);
  return size;
}

int64_t SizeOfOpenGameFile(FileHandle h) {
  if (SeekGameFile(h, 0, 2) != 0) return -1;
  const int64_t size = TellGameFile(h);
  return SeekGameFile(h, 0, 0) == 0 ? size : -1;
}

namespace {

// Reads `size` bytes of an open file into `out`, whose memory is reused.
// Bytes `out` already holds are read over as they are, in one call: only the
// part of the buffer it grows by is zeroed first, a piece at a time and each
// piece read right after, so that the zeroed piece is still in the cache
// when the bytes land in it.
bool ReadOpenGameFile(FileHandle h, int64_t size, std::vector<uint8_t>& out) {
  constexpr int64_t kPiece = int64_t(256) << 10;
  const int64_t held = std::min(size, static_cast<int64_t>(out.size()));
  out.resize(static_cast<size_t>(held));
  out.reserve(static_cast<size_t>(size));
  if (held > 0 && ReadGameFile(out.data(), held, h) != held) return false;
  int64_t done = held;
  while (done < size) {
    const int64_t piece = std::min(kPiece, size - done);
    out.resize(static_cast<size_t>(done + piece));
    if (ReadGameFile(out.data() + done, piece, h) != piece) return false;
    done += piece;
  }
  return true;
}

// A file that its stream holds decoded in memory (a packed archive entry) is
// handed over whole instead of being copied out, and the archive reader lets
// its large middle buffers go stage by stage. Heap held at the peak while a
// sound loads from a packed archive (bench_sound_load): a 110 MiB WAV that
// packing shrinks well 219.8 -> 110.0 MiB (held once), a 33 MiB noise WAV
// that it hardly shrinks 93.6 -> 62.2 MiB (its LZ stream sits beside the
// decoded bytes while they are decoded), a 1.8 MiB Ogg 7.1 -> 5.3 MiB.
bool TakeOpenGameFile(FileHandle h, int64_t size, std::vector<uint8_t>& out) {
  FileRecord rec;
  if (!LookUp(h, rec) || !rec.table->takeWhole || !rec.table->takeWhole(rec.stream, out)) return false;
  return static_cast<int64_t>(out.size()) == size;
}

}  // namespace

GameFileRead ReadWholeGameFileOutcome(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize) {
  const OwnedGameFile file(OpenGameFile(path));
  if (!file.get()) {
    out.clear();
    // Out of handles, the file may still be there.
    return GetGameFileSize(path) < 0 ? GameFileRead::Missing : GameFileRead::Failed;
  }
  const int64_t size = SizeOfOpenGameFile(file.get());
  if (size >= 0 && size <= maxSize &&
      (TakeOpenGameFile(file.get(), size, out) || ReadOpenGameFile(file.get(), size, out)))
    return GameFileRead::Ok;
  out.clear();
  return GameFileRead::Failed;
}

bool ReadWholeGameFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize) {
  return ReadWholeGameFileOutcome(path, out, maxSize) == GameFileRead::Ok;
}

intptr_t FindFirstThroughStreams(const std::string& pattern, FindResult* out) {
  return CurrentStreamTable().findFirst(pattern.c_str(), out);
}

int FindNextThroughStreams(intptr_t find, FindResult* out) { return CurrentStreamTable().findNext(find, out); }

void CloseFindThroughStreams(intptr_t find) { CurrentStreamTable().findClose(find); }
