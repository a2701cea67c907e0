/*
 * Gives archived and loose files one set of stream and search ids. Opening tries both sources in
 * the order GetArchivePriority sets and stores the one that opened in g_open; tell, seek, read and
 * the rest look the id up and pass the call to the archive stream or plain file behind it.
 * Searches work likewise through g_finds. g_lock covers both maps and the id counters, but is
 * released before a file is opened, read or closed, so slow file work does not hold up other
 * streams.
 */
#include "gamedata/archive/archive_stream_table.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "gamedata/archive/archive_paths.h"
#include "platform/kit_core.h"

namespace {

// A stored record has one of the two fields set. Both empty is how Lookup reports an unknown id.
struct OpenRecord {
  ArchiveOpenFile* archived = nullptr;   // inside an archive
  GameStream loose = 0;                  // a loose file of the plain table
};

// `inner` is a handle of the archive search or of the plain one; the number alone does not tell
// which, so inArchive does.
struct StreamFindRecord {
  bool inArchive = false;
  intptr_t inner = -1;
};

std::mutex g_lock;
std::map<GameStream, OpenRecord> g_open;
std::map<intptr_t, StreamFindRecord> g_finds;
// Counting starts at 1 because ArchiveOpen returns 0 for failure. Ids count up instead of being
// reused, so a closed one finds no record.
GameStream g_nextStream = 1;
intptr_t g_nextFind = 1;

// The caller must hold g_lock for as long as it uses the pointer, since another thread could erase
// the record.
OpenRecord* Find(GameStream s) {
  auto it = g_open.find(s);
  return it == g_open.end() ? nullptr : &it->second;
}

// Takes the record of `id` out of a table of the layer; false when it has none.
template <class Key, class Record>
bool TakeRecord(std::map<Key, Record>& table, Key id, Record* out) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = table.find(id);
  if (it == table.end()) return false;
  *out = it->second;
  // Finding and erasing under one lock gives the record to a single caller, so closing an id twice
  // releases its file once.
  table.erase(it);
  return true;
}

void FillFindResult(const ArchiveFindResult& in, FindResult* out) {
  out->name = in.name;
  out->isDirectory = in.isDirectory;
  out->size = in.size;
  for (int i = 0; i < 6; ++i) {
    out->creationTime[i] = in.creationTime[i];
    out->lastWriteTime[i] = in.lastWriteTime[i];
  }
}

GameStream ArchiveOpen(const char* path, int reserved0, int reserved1, int background) {
  if (!path) return 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_open.size() >= size_t(ARCHIVE_OPEN_FILE_LIMIT)) {
      AppendKitLog("Too many archive files open at once\n");
      return 0;
    }
  }
  OpenRecord rec;
  if (GetArchivePriority() == 1) {
    rec.loose = OpenReadOnlyFile(path, reserved0, reserved1, background);
    if (!rec.loose) rec.archived = OpenArchivedFile(path);
  } else {
    rec.archived = OpenArchivedFile(path);
    if (!rec.archived) rec.loose = OpenReadOnlyFile(path, reserved0, reserved1, background);
  }
  if (!rec.archived && !rec.loose) return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  GameStream id = g_nextStream++;
  g_open.emplace(id, rec);
  return id;
}

int ArchiveClose(GameStream s) {
  OpenRecord rec;
  if (!TakeRecord(g_open, s, &rec)) return 0;
  if (rec.archived) CloseArchivedFile(rec.archived);
  if (rec.loose) CloseReadOnlyFile(rec.loose);
  return 0;
}

// Reads, seeks and tells take no lock of the layer: a stream has one user at a
// time; the record map is only looked at under the lock.
OpenRecord Lookup(GameStream s) {
  std::lock_guard<std::mutex> lock(g_lock);
  OpenRecord* r = Find(s);
  return r ? *r : OpenRecord();
}

int64_t ArchiveTell(GameStream s) {
  OpenRecord r = Lookup(s);
  if (r.archived) return r.archived->stream.Tell();
  return r.loose ? TellReadOnlyFile(r.loose) : -1;
}

int ArchiveSeek(GameStream s, int64_t offset, int origin) {
  OpenRecord r = Lookup(s);
  if (r.archived) return origin >= 0 && origin <= 2 ? r.archived->stream.Seek(offset, origin) : -1;
  return r.loose ? SeekReadOnlyFile(r.loose, offset, origin) : -1;
}

size_t ArchiveRead(void* buffer, size_t itemSize, size_t itemCount, GameStream s) {
  OpenRecord r = Lookup(s);
  if (r.loose) return ReadReadOnlyFile(buffer, itemSize, itemCount, r.loose);
  if (!r.archived || itemSize == 0) return 0;
  ArchiveFileStream& f = r.archived->stream;
  const uint64_t left = uint64_t(f.Size() - f.Tell());
  // Only whole items are read: with 10 bytes left, itemSize 4 and itemCount 5, items is 2, so 8
  // bytes are read and 2 is returned.
  const uint64_t items = std::min<uint64_t>(itemCount, left / itemSize);
  const size_t got = f.Read(buffer, size_t(items * itemSize));
  return got / itemSize;
}

bool ArchiveTakeWhole(GameStream s, std::vector<uint8_t>& out) {
  OpenRecord r = Lookup(s);
  // A loose file or an unknown id gives false and leaves `out` untouched.
  return r.archived && r.archived->stream.TakeDecoded(&out);
}

int ArchiveEndOfFile(GameStream s) {
  OpenRecord r = Lookup(s);
  if (r.archived) return r.archived->stream.IsEof();
  return r.loose ? EndOfReadOnlyFile(r.loose) : 0;
}

int ArchiveIdle(GameStream s) {
  OpenRecord r = Lookup(s);
  if (r.loose) return IsReadOnlyFileIdle(r.loose);
  return 1;
}

int ArchiveIsArchive(GameStream s) {
  std::lock_guard<std::mutex> lock(g_lock);
  // Find is used because Lookup's empty record would pass for a loose file here; -1 is kept for
  // unknown ids.
  OpenRecord* r = Find(s);
  if (!r) return -1;
  return r->archived ? 1 : 0;
}

int ArchiveSetFolder(const char* path) { return PlainStreamTable().setCurrentFolder(path); }
int ArchiveGetFolder(char* buffer) { return PlainStreamTable().getCurrentFolder(buffer); }
int ArchiveGetFolderBounded(char* buffer, size_t size) { return PlainStreamTable().getCurrentFolderBounded(buffer, size); }

intptr_t ArchiveFindFirst(const char* pattern, FindResult* out) {
  if (!pattern || !out) return -1;
  StreamFindRecord rec;
  ArchiveFindResult r;
  int h = FindFirstInArchives(pattern, &r);
  // An archive holds the folder but nothing matches, so the disk is not searched; -2 goes on to
  // the plain search below.
  if (h == -1) return -1;
  if (h >= 0) {
    rec.inArchive = true;
    rec.inner = h;
    FillFindResult(r, out);
  } else {
    rec.inner = FindFirstReadOnly(pattern, out);
    if (rec.inner == -1) return -1;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  intptr_t id = g_nextFind++;
  g_finds.emplace(id, rec);
  return id;
}

int ArchiveFindNext(intptr_t find, FindResult* out) {
  StreamFindRecord rec;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_finds.find(find);
    if (it == g_finds.end()) return -1;
    rec = it->second;
  }
  // The record stays when the search runs out, so ArchiveFindClose is still needed to release it.
  if (!rec.inArchive) return FindNextReadOnly(rec.inner, out);
  ArchiveFindResult r;
  if (FindNextInArchives(int(rec.inner), &r) != 0) return -1;
  FillFindResult(r, out);
  return 0;
}

int ArchiveFindClose(intptr_t find) {
  StreamFindRecord rec;
  if (!TakeRecord(g_finds, find, &rec)) return 0;
  if (rec.inArchive) FindCloseInArchives(int(rec.inner));
  else CloseReadOnlyFind(rec.inner);
  return 0;
}

// Entries match the members of StreamTable by position. ArchiveClose, ArchiveEndOfFile,
// ArchiveIdle and ArchiveIsArchive share one signature, so swapping them would still compile.
const StreamTable kArchiveTable = {
    ArchiveOpen,     ArchiveClose,     ArchiveTell,      ArchiveSeek,      ArchiveRead,
    ArchiveEndOfFile, ArchiveIdle,     ArchiveIsArchive, ArchiveSetFolder, ArchiveGetFolder,
    ArchiveGetFolderBounded, ArchiveFindFirst, ArchiveFindNext, ArchiveFindClose, ArchiveTakeWhole};

}  // namespace

void RegisterArchivePathLayer() { RegisterArchiveStreamTable(&kArchiveTable); }
