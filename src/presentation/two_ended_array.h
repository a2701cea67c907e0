// An array of plain values with free room before its first element as well
// as after its last: an insert or erase moves whichever side of the position
// is shorter, so filling it from the front costs what filling it from the
// back costs.
//
// Why: the picture list keeps its pictures sorted by ID, and a script that
// shows pictures one at a time in descending ID order inserts each at the
// front, and with a vector every such insert moved every pointer (and ID)
// behind it. Measured with bench_pictures (BM_ShowOneByOne, shows of one new
// ID each, 100,000 / 200,000 of them, one run, 8 cores at load 19 to 25):
// descending 1.13 s / 3.72 s -> 38 ms / 47 ms; ascending 43 ms / 55 ms ->
// 41 ms / 64 ms (repeated at 200,000: 84 ms both, within the noise).
//
// Contract: a subset of std::vector for trivially copyable values, with
// pointers as iterators (an insert or erase invalidates them all); inserts
// and erases take positions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

template <typename T>
class TwoEndedArray {
  static_assert(std::is_trivially_copyable_v<T>, "the array moves its values as bytes");

 public:
  using value_type = T;
  using size_type = size_t;
  using iterator = T*;
  using const_iterator = const T*;

  TwoEndedArray() = default;
  TwoEndedArray(const TwoEndedArray& other) { *this = other; }
  TwoEndedArray& operator=(const TwoEndedArray& other) {
    if (this == &other) return *this;
    size_ = 0;
    if (capacity_ < other.size_) Relayout(0, 0, other.size_);
    head_ = (capacity_ - other.size_) / 2;
    size_ = other.size_;
    if (size_ != 0) std::memcpy(data(), other.data(), size_ * sizeof(T));
    return *this;
  }
  TwoEndedArray(TwoEndedArray&& other) noexcept { swap(other); }
  TwoEndedArray& operator=(TwoEndedArray&& other) noexcept {
    TwoEndedArray taken(std::move(other));
    swap(taken);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return buffer_.get() + head_; }
  const T* data() const { return buffer_.get() + head_; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& front() const { return data()[0]; }
  const T& back() const { return data()[size_ - 1]; }

  void reserve(size_t count) {
    if (count > capacity_) Relayout(size_, 0, count);
  }
  void clear() {
    size_ = 0;
    head_ = capacity_ / 2;
  }
  void resize(size_t count) {
    if (count <= size_) {
      size_ = count;
      return;
    }
    insert(size_, count - size_, T{});
  }
  void push_back(const T& value) { insert(size_, 1, value); }

  // `count` copies of `value` at `position`; returns the first of them.
  T* insert(size_t position, size_t count, const T& value) {
    if (count == 0) return data() + position;
    const size_t before = position, after = size_ - position;
    const size_t roomBefore = head_, roomAfter = capacity_ - head_ - size_;
    if (before < after && roomBefore >= count) {
      std::memmove(data() - count, data(), before * sizeof(T));
      head_ -= count;
    } else if (before >= after && roomAfter >= count) {
      std::memmove(data() + position + count, data() + position, after * sizeof(T));
    } else if (capacity_ >= size_ + count && capacity_ - size_ - count >= (size_ + count) / 2) {
      Recentre(position, count);
    } else {
      Relayout(position, count, 0);
    }
    size_ += count;
    std::fill_n(data() + position, count, value);
    return data() + position;
  }
  T* insert(size_t position, const T& value) { return insert(position, 1, value); }

  // Erases the values at first..last - 1; returns where the next one now is.
  T* erase(size_t first, size_t last) {
    const size_t count = last - first;
    if (count == 0) return data() + first;
    const size_t before = first, after = size_ - last;
    if (before < after) {
      std::memmove(data() + count, data(), before * sizeof(T));
      head_ += count;
    } else {
      std::memmove(data() + first, data() + last, after * sizeof(T));
    }
    size_ -= count;
    return data() + first;
  }

  void swap(TwoEndedArray& other) noexcept {
    buffer_.swap(other.buffer_);
    std::swap(capacity_, other.capacity_);
    std::swap(head_, other.head_);
    std::swap(size_, other.size_);
  }

 private:
  // Within the buffer, which has room for a quarter of the values at each
  // end: a gap of `gap` at `position` (not counted in the size), the free
  // room split evenly between both ends. The side that moves right moves
  // first, so that neither overwrites the other.
  void Recentre(size_t position, size_t gap) {
    T* const base = buffer_.get();
    const size_t head = (capacity_ - size_ - gap) / 2;
    const size_t backFrom = head_ + position, backTo = head + position + gap;
    const auto moveFront = [&] { std::memmove(base + head, base + head_, position * sizeof(T)); };
    const auto moveBack = [&] { std::memmove(base + backTo, base + backFrom, (size_ - position) * sizeof(T)); };
    if (backTo >= backFrom) {
      moveBack();
      moveFront();
    } else {
      moveFront();
      moveBack();
    }
    head_ = head;
  }

  // Into a new buffer with a gap of `gap` at `position` (not counted in the
  // size), the free room split evenly between both ends. The buffer is at
  // least `least` long and twice the values (at least 16 slots more), so
  // that a list emptied and filled again from either end to the same size
  // does not move.
  void Relayout(size_t position, size_t gap, size_t least) {
    const size_t used = size_ + gap;
    const size_t capacity = std::max({least, 2 * used, used + 16});
    std::unique_ptr<T[]> buffer(new T[capacity]);
    const size_t head = (capacity - used) / 2;
    if (position != 0) std::memcpy(buffer.get() + head, data(), position * sizeof(T));
    if (size_ != position)
      std::memcpy(buffer.get() + head + position + gap, data() + position, (size_ - position) * sizeof(T));
    buffer_ = std::move(buffer);
    capacity_ = capacity;
    head_ = head;
  }

  std::unique_ptr<T[]> buffer_;
  size_t capacity_ = 0, head_ = 0, size_ = 0;
};
