/*
 * Lets a map's command lists and move routes wait as stored bytes until they are used. The store
 * owns the bytes, and each waiting list or route holds a reference to it plus an offset and a
 * count. Build decodes from there through ReaderAt into the built form, then drops the reference;
 * a failed read leaves a defined fallback instead of a partial list.
 */
#include "gamedata/map_file_store.h"

#include "gamedata/data_file.h"

#include <algorithm>

MapFileStore::MapFileStore(const RecordReader& r)
    : data_(r.data), size_(r.size), utf8_(r.utf8), waits_(r.utf8 || r.decode), convert_(r.convert) {
  // For UTF-8 a null decode means the bytes are already the text.
  textDecoding_.decode = r.utf8 ? nullptr : r.decode;
  textDecoding_.context = r.decodeContext;
  textDecoding_.asciiKept = r.asciiKept;
}

MapFileStore::~MapFileStore() {
  // The routes in the arena go with the pages that held them; only the
  // memory is left.
  if (!owned_.empty()) ReturnDataFileBuffer(std::move(owned_));
}

RecordReader MapFileStore::AdoptRest(const RecordReader& r) {
  // With size 100 and position 30, 70 bytes are copied and old offset 30 becomes 0.
  owned_.assign(data_ + std::min(r.pos, size_), data_ + size_);
  data_ = owned_.data();
  size_ = owned_.size();
  RecordReader rest = ReaderAt(0);
  // ReaderAt starts unfailed, so an earlier failure is carried over.
  rest.failed = r.failed;
  return rest;
}

RecordReader MapFileStore::ReaderAt(size_t offset) const {
  RecordReader r(data_, size_, offset, utf8_);
  r.convert = convert_;
  r.decode = textDecoding_.decode;
  r.decodeContext = textDecoding_.context;
  r.asciiKept = textDecoding_.asciiKept;
  return r;
}

bool PageCommandList::Build() const {
  if (!stored_) return true;
  RecordReader r = stored_->ReaderAt(at_);
  const bool whole = ReadCommandsOfList(r, static_cast<int32_t>(count_), built_);
  if (!whole) {
    built_.clear();
    built_.emplace_back().args[0] = CMD_END_OF_LIST;
  }
  // Dropped only after the read: r points into the store, which this may free.
  stored_.reset();
  return whole;
}

void PageCommandList::CopyTo(EventCommandList& out) const {
  if (!stored_) {
    out = built_;
    return;
  }
  RecordReader r = stored_->ReaderAt(at_);
  if (!ReadCommandsOfList(r, static_cast<int32_t>(count_), out)) {
    out.clear();
    out.emplace_back().args[0] = CMD_END_OF_LIST;
  }
}

bool PageMoveRoute::Read(RecordReader& r, const MapFileStoreRef& file) {
  stored_.reset();
  if (!file) return built_.Read(r);
  int32_t count;
  if (!built_.ReadSettings(r, count)) return false;
  built_.commands.clear();
  // Noted before the skim; Build reads again from here.
  const size_t first = r.pos;
  if (!SkimMoveCommands(r, count)) return false;
  // A route without commands has nothing to wait for.
  if (count > 0) {
    stored_ = file;
    at_ = first;
    count_ = static_cast<uint32_t>(count);
  }
  return true;
}

bool PageMoveRoute::Build() const {
  if (!stored_) return true;
  RecordReader r = stored_->ReaderAt(at_);
  const bool whole = ReadMoveCommands(r, static_cast<int32_t>(count_), built_.commands, nullptr);
  if (!whole) built_.commands.clear();
  stored_.reset();
  return whole;
}
