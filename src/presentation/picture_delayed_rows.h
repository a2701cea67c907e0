// A picture's queue of delayed command rows, held by one pointer. Every
// frame's update reads the queue's emptiness beside the counters it steps,
// in the one cache line it is meant to touch; a vector's three pointers
// would crowd the effect counters out of that line. The count and the rows
// share one block, so a picture with rows reaches them in as many steps as
// a vector's would take; an empty queue holds no block at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class PictureDelayedRows {
 public:
  using Row = std::vector<int32_t>;
  using value_type = Row;
  using iterator = Row*;
  using const_iterator = const Row*;

  PictureDelayedRows() = default;
  PictureDelayedRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) push_back(row);
  }
  PictureDelayedRows(const PictureDelayedRows& other) {
    for (const Row& row : other) push_back(row);
  }
  PictureDelayedRows(PictureDelayedRows&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  PictureDelayedRows& operator=(PictureDelayedRows other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~PictureDelayedRows() { clear(); }

  bool empty() const { return block_ == nullptr; }
  size_t size() const { return block_ == nullptr ? 0 : block_->size; }

  iterator begin() { return Rows(); }
  iterator end() { return Rows() + size(); }
  const_iterator begin() const { return Rows(); }
  const_iterator end() const { return Rows() + size(); }
  Row& operator[](size_t i) { return Rows()[i]; }
  const Row& operator[](size_t i) const { return Rows()[i]; }
  Row& front() { return Rows()[0]; }
  const Row& front() const { return Rows()[0]; }

  void push_back(Row row) {
    if (size() == Capacity()) Grow();
    std::construct_at(Rows() + block_->size, std::move(row));
    ++block_->size;
  }

  // Removes one row; the queue lets its block go with its last row.
  iterator erase(const_iterator at) {
    const size_t i = static_cast<size_t>(at - Rows());
    Row* rows = Rows();
    for (size_t k = i; k + 1 < block_->size; ++k) rows[k] = std::move(rows[k + 1]);
    std::destroy_at(rows + block_->size - 1);
    if (--block_->size == 0) clear();
    return Rows() + i;
  }

  void clear() {
    if (block_ == nullptr) return;
    std::destroy(Rows(), Rows() + block_->size);
    ::operator delete(block_);
    block_ = nullptr;
  }

  friend bool operator==(const PictureDelayedRows& a, const PictureDelayedRows& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

 private:
  // The rows follow the header in the same allocation.
  struct alignas(Row) Block {
    uint32_t size = 0, capacity = 0;
  };
  static_assert(sizeof(Block) % alignof(Row) == 0);

  size_t Capacity() const { return block_ == nullptr ? 0 : block_->capacity; }
  Row* Rows() const {
    return block_ == nullptr ? nullptr : reinterpret_cast<Row*>(reinterpret_cast<char*>(block_) + sizeof(Block));
  }

  void Grow() {
    const uint32_t capacity = block_ == nullptr ? 2 : 2 * block_->capacity;
    auto* grown = new (::operator new(sizeof(Block) + capacity * sizeof(Row))) Block{0, capacity};
    Row* to = reinterpret_cast<Row*>(reinterpret_cast<char*>(grown) + sizeof(Block));
    for (size_t k = 0; k < size(); ++k) std::construct_at(to + k, std::move(Rows()[k]));
    grown->size = static_cast<uint32_t>(size());
    clear();
    block_ = grown;
  }

  Block* block_ = nullptr;
};
