// What a map's events keep of the file they were read from: its bytes, the
// decoding of its texts and the memory of their pages, shared by every event
// and page read from it and every copy of those pages; and the pages' command
// lists and move routes, kept as stored and built on first use.
//
// A map holds thousands of command lists and routes, most of which are never
// run; reading each into records, decoding its texts and freeing them again
// made up most of a map's load. The load now only checks each list by the
// readers' own rules and notes where it lies.
//
// A map and the copies of its pages are used from one thread at a time: the
// counts of holders are plain numbers and lists are built in reading calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/map_file_text.h"
#include "gamedata/record_reader.h"
#include "gamedata/stable_list.h"

class MapFileStore {
 public:
  // The bytes a reader reads (lent by the caller until AdoptRest) and how it
  // decodes texts.
  explicit MapFileStore(const RecordReader& r);
  MapFileStore(const MapFileStore&) = delete;
  MapFileStore& operator=(const MapFileStore&) = delete;
  ~MapFileStore();

  // Holds a copy of the lent bytes from the reader's position on (the records
  // still to be read; a map's tiles before them are in its layers) and gives
  // a reader over the copy at its start, set up as `r`. Offsets into the
  // store count from that position.
  RecordReader AdoptRest(const RecordReader& r);
  // The bytes held.
  size_t Size() const { return size_; }

  // A reader over the bytes at `offset`, set up as the one they were read with.
  RecordReader ReaderAt(size_t offset) const;
  // How a text kept as stored decodes; null when the reader's texts cannot
  // wait (they are decoded as they are read).
  const StoredTextDecoding* TextDecoding() const { return waits_ ? &textDecoding_ : nullptr; }
  // Memory for what the events read from these bytes keep beside them (their pages).
  ChunkArena& Arena() { return arena_; }
  const uint8_t* Data() const { return data_; }

 private:
  friend class MapFileStoreRef;
  uint32_t holders_ = 0;
  const uint8_t* data_;
  size_t size_;
  std::vector<uint8_t> owned_;
  bool utf8_;
  bool waits_;
  std::string (*convert_)(const std::string&);
  StoredTextDecoding textDecoding_;
  ChunkArena arena_;
};

// One holder of a MapFileStore; the last one frees it (and gives its file
// buffer back to the loader).
class MapFileStoreRef {
 public:
  MapFileStoreRef() = default;
  explicit MapFileStoreRef(MapFileStore* s) : s_(s) { Hold(); }
  MapFileStoreRef(const MapFileStoreRef& o) : s_(o.s_) { Hold(); }
  MapFileStoreRef(MapFileStoreRef&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  MapFileStoreRef& operator=(MapFileStoreRef o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~MapFileStoreRef() { reset(); }

  void reset() {
    if (s_ && --s_->holders_ == 0) delete s_;
    s_ = nullptr;
  }
  MapFileStore* get() const { return s_; }
  MapFileStore* operator->() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  void Hold() {
    if (s_) ++s_->holders_;
  }
  MapFileStore* s_ = nullptr;
};

// A page's command list: kept as stored (checked when the map was read) and
// built when first used, or held built. Reads as an EventCommandList; every
// writing call builds it first and from then on it is the page's own.
class PageCommandList {
 public:
  PageCommandList() = default;
  explicit PageCommandList(size_t n) : built_(n) {}
  PageCommandList(EventCommandList list) : built_(std::move(list)) {}
  // A copy of a list not yet built shares its stored bytes.
  PageCommandList(const PageCommandList& o)
      : stored_(o.stored_), at_(o.at_), count_(o.count_), built_(o.stored_ ? EventCommandList() : o.built_) {}
  PageCommandList(PageCommandList&& o) noexcept
      : stored_(std::move(o.stored_)), at_(o.at_), count_(o.count_), built_(std::move(o.built_)) {}
  PageCommandList& operator=(const PageCommandList& o) {
    if (this != &o) *this = PageCommandList(o);
    return *this;
  }
  PageCommandList& operator=(PageCommandList&& o) noexcept {
    if (this != &o) {
      stored_ = std::move(o.stored_);
      at_ = o.at_;
      count_ = o.count_;
      built_ = std::move(o.built_);
    }
    return *this;
  }
  PageCommandList& operator=(EventCommandList list) {
    stored_.reset();
    built_ = std::move(list);
    return *this;
  }

  // Reading (builds the list the first time).
  const EventCommandList& List() const {
    if (stored_) Build();
    return built_;
  }
  operator const EventCommandList&() const { return List(); }
  // A stored list holds its count of commands, or the one end-of-list command.
  size_t size() const { return stored_ ? (count_ > 0 ? count_ : 1) : built_.size(); }
  bool empty() const { return size() == 0; }
  const Data_EventCommand& operator[](size_t i) const { return List()[i]; }
  const Data_EventCommand* begin() const { return List().begin(); }
  const Data_EventCommand* end() const { return List().end(); }
  const Data_EventCommand& front() const { return List().front(); }
  const Data_EventCommand& back() const { return List().back(); }

  // Writing.
  EventCommandList& MutableList() {
    List();
    return built_;
  }
  Data_EventCommand& operator[](size_t i) { return MutableList()[i]; }
  Data_EventCommand* begin() { return MutableList().begin(); }
  Data_EventCommand* end() { return MutableList().end(); }
  void push_back(Data_EventCommand c) { MutableList().push_back(std::move(c)); }
  void clear() {
    stored_.reset();
    built_.clear();
  }

  // The list into `out`: built there straight from the stored bytes while it
  // is not built here, else copied.
  void CopyTo(EventCommandList& out) const;
  // Whether the list waits as stored.
  bool IsStored() const { return static_cast<bool>(stored_); }
  // Builds it now; false when its stored bytes did not read whole (never for
  // a list a map read accepted: it is then one end-of-list command).
  bool Build() const;

  // Waits as stored: `count` commands (checked against the bytes) from
  // `offset` of the store's bytes.
  void Keep(const MapFileStoreRef& store, size_t offset, int32_t count) {
    stored_ = store;
    at_ = offset;
    count_ = static_cast<uint32_t>(count);
    built_.clear();
  }

 private:
  // Non-null while the list waits as stored.
  mutable MapFileStoreRef stored_;
  size_t at_ = 0;
  uint32_t count_ = 0;
  mutable EventCommandList built_;
};

// A page's move route: its settings read, its commands kept as stored (checked
// when the map was read) and built when first used, or held built. Reads as
// a Data_MoveRoute; writing builds it first and from then on it is the page's own.
class PageMoveRoute {
 public:
  PageMoveRoute() = default;
  PageMoveRoute(Data_MoveRoute route) : built_(std::move(route)) {}
  // Copies and moves of a route not yet built share its stored bytes (its
  // settings are read and its built commands still empty).
  PageMoveRoute(const PageMoveRoute& o) = default;
  PageMoveRoute(PageMoveRoute&& o) noexcept = default;
  PageMoveRoute& operator=(const PageMoveRoute& o) = default;
  PageMoveRoute& operator=(PageMoveRoute&& o) noexcept = default;
  PageMoveRoute& operator=(Data_MoveRoute route) {
    stored_.reset();
    built_ = std::move(route);
    return *this;
  }

  // Reading (builds the commands the first time).
  const Data_MoveRoute& Route() const {
    if (stored_) Build();
    return built_;
  }
  operator const Data_MoveRoute&() const { return Route(); }
  // Writing.
  Data_MoveRoute& MutableRoute() {
    Route();
    return built_;
  }

  // The route as stored at r. With `file` (the store of the bytes r reads)
  // the commands are only checked and wait there; without, they are read now.
  bool Read(RecordReader& r, const MapFileStoreRef& file);
  // Whether the commands wait as stored.
  bool IsStored() const { return static_cast<bool>(stored_); }
  // Builds the commands now; false when their stored bytes did not read whole
  // (never for a route a map read accepted: it then has no commands).
  bool Build() const;

 private:
  // Non-null while the commands wait as stored.
  mutable MapFileStoreRef stored_;
  size_t at_ = 0;
  uint32_t count_ = 0;
  mutable Data_MoveRoute built_;
};
