// The picture list's records: the order array and the cells (see the header
// for why the records stay put and what stays valid).
#include "presentation/picture_records.h"

#include <algorithm>

namespace {

// Chunks grow with the list, from a few records to a bound that keeps one
// chunk's allocation a few tens of megabytes.
constexpr size_t kFirstChunkCells = 16;
constexpr size_t kMostChunkCells = 32768;

}  // namespace

PictureRecords::PictureRecords(std::initializer_list<Game_Picture> records) {
  order_.reserve(records.size());
  for (const Game_Picture& record : records) push_back(record);
}

PictureRecords::PictureRecords(const PictureRecords& other) {
  order_.reserve(other.size());
  for (const Game_Picture* record : other.order_) push_back(*record);
}

// Into the records and cells already there, as a vector assigns into its
// elements: a list copied in and out of save slots keeps its memory.
PictureRecords& PictureRecords::operator=(const PictureRecords& other) {
  if (this == &other) return *this;
  const size_t common = std::min(size(), other.size());
  for (size_t i = 0; i < common; ++i) *order_[i] = *other.order_[i];
  resize(common);
  order_.reserve(other.size());
  for (size_t i = common; i < other.size(); ++i) push_back(*other.order_[i]);
  return *this;
}

PictureRecords& PictureRecords::operator=(PictureRecords&& other) noexcept {
  if (this != &other) {
    PictureRecords taken(std::move(other));
    Swap(taken);
  }
  return *this;
}

PictureRecords::~PictureRecords() {
  for (Game_Picture* record : order_) record->~Game_Picture();
}

void PictureRecords::Swap(PictureRecords& other) noexcept {
  order_.swap(other.order_);
  chunks_.swap(other.chunks_);
  std::swap(cellCount_, other.cellCount_);
  std::swap(lastChunkSize_, other.lastChunkSize_);
  std::swap(lastChunkUsed_, other.lastChunkUsed_);
  freeCells_.swap(other.freeCells_);
}

void* PictureRecords::TakeCell() {
  if (!freeCells_.empty()) {
    void* cell = freeCells_.back();
    freeCells_.pop_back();
    return cell;
  }
  if (lastChunkUsed_ == lastChunkSize_) {
    const size_t cells = std::clamp(cellCount_, kFirstChunkCells, kMostChunkCells);
    freeCells_.reserve(cellCount_ + cells);
    // Default-initialised: the cells' pages are touched only as records fill them.
    chunks_.push_back(std::unique_ptr<Cell[]>(new Cell[cells]));
    cellCount_ += cells;
    lastChunkSize_ = cells;
    lastChunkUsed_ = 0;
  }
  return &chunks_.back()[lastChunkUsed_++];
}

void PictureRecords::DropRecord(Game_Picture* record) {
  record->~Game_Picture();
  freeCells_.push_back(record);
}

PictureRecords::iterator PictureRecords::InsertRecord(const_iterator at, Game_Picture* record) {
  const size_t position = PositionOf(at);
  try {
    order_.insert(position, record);
  } catch (...) {
    DropRecord(record);
    throw;
  }
  return iterator(order_.data() + position);
}

PictureRecords::iterator PictureRecords::InsertFresh(size_t position, size_t count) {
  order_.insert(position, count, nullptr);
  for (size_t i = position; i < position + count; ++i) {
    try {
      order_[i] = NewRecord();
    } catch (...) {
      order_.erase(i, position + count);
      throw;
    }
  }
  return iterator(order_.data() + position);
}

PictureRecords::iterator PictureRecords::erase(const_iterator first, const_iterator last) {
  const size_t from = PositionOf(first), to = PositionOf(last);
  for (size_t i = from; i < to; ++i) DropRecord(order_[i]);
  order_.erase(from, to);
  return iterator(order_.data() + from);
}

void PictureRecords::resize(size_t count) {
  if (count < size()) {
    erase(begin() + static_cast<std::ptrdiff_t>(count), end());
    return;
  }
  InsertFresh(size(), count - size());
}
