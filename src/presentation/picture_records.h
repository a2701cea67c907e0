// The records of the picture list, in list order: an array of pointers in
// that order over records that never move.
//
// Why pointers: a Game_Picture is over a kilobyte, and the list keeps its
// records sorted by ID. In a vector of records every show of an ID below
// others moved each record behind it, so a script showing pictures one at a
// time in descending or random ID order took time quadratic in whole records.
// An insert or erase now moves only the pointers on its shorter side (the
// pointer array has room at both ends, two_ended_array.h). Measured with
// bench_pictures (BM_ShowOneByOne, shows of one new ID each, 10,000 / 40,000
// of them): descending 7.7 s / 160 s -> 10 ms / 124 ms, random 1.4 s / 71 s
// -> 7 ms / 81 ms; ascending (20,000 to 100,000), range shows and lookups
// as before, the frame update of 10,000 pictures about 5 % slower (a load
// through the pointer per picture). The records live in cells of chunks
// that the list keeps, as a vector keeps its capacity, and a copy assigns
// into the records already there: with an allocation per record a show of
// 400,000 new IDs took 786 ms instead of 205 ms (a page fault every few
// records each time the list filled again), and a show over 1,000 existing
// IDs twice as long.
//
// Contract: it reads like a std::vector<Game_Picture> for what the list's
// users do (indexing, random access iterators that dereference to
// Game_Picture&, insert, erase, push_back, resize, ...), with these
// differences:
// - A reference or pointer to a record stays valid across inserts and erases
//   of other records, and across growth; only the erase of that record (or
//   clear, or resize below it) ends it. Iterators and positions behave as a
//   vector's: an insert or erase before them shifts what they name.
// - Algorithms over the iterators (std::stable_sort, std::partition_point)
//   work on the records' contents; the pointer-level moves are InsertFresh,
//   SwapRecords and EraseIf.
// - A copy copies every record into cells of its own.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "presentation/picture.h"
#include "presentation/two_ended_array.h"

class PictureRecords {
 public:
  // Walks the records in list order; Const gives read-only records.
  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Game_Picture;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Game_Picture&, Game_Picture&>;
    using pointer = std::conditional_t<Const, const Game_Picture*, Game_Picture*>;

    Iterator() = default;
    explicit Iterator(Game_Picture* const* slot) : slot_(slot) {}
    // A mutable iterator converts to a read-only one, as a vector's does.
    template <bool C = Const, typename = std::enable_if_t<C>>
    Iterator(const Iterator<false>& other) : slot_(other.SlotAddress()) {}  // NOLINT(google-explicit-constructor)

    reference operator*() const { return **slot_; }
    pointer operator->() const { return *slot_; }
    reference operator[](difference_type n) const { return *slot_[n]; }
    Iterator& operator++() { ++slot_; return *this; }
    Iterator& operator--() { --slot_; return *this; }
    Iterator operator++(int) { Iterator was = *this; ++slot_; return was; }
    Iterator operator--(int) { Iterator was = *this; --slot_; return was; }
    Iterator& operator+=(difference_type n) { slot_ += n; return *this; }
    Iterator& operator-=(difference_type n) { slot_ -= n; return *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.slot_ - b.slot_; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.slot_ == b.slot_; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.slot_ != b.slot_; }
    friend bool operator<(const Iterator& a, const Iterator& b) { return a.slot_ < b.slot_; }
    friend bool operator>(const Iterator& a, const Iterator& b) { return a.slot_ > b.slot_; }
    friend bool operator<=(const Iterator& a, const Iterator& b) { return a.slot_ <= b.slot_; }
    friend bool operator>=(const Iterator& a, const Iterator& b) { return a.slot_ >= b.slot_; }

    Game_Picture* const* SlotAddress() const { return slot_; }

   private:
    Game_Picture* const* slot_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using value_type = Game_Picture;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Game_Picture&;
  using const_reference = const Game_Picture&;

  PictureRecords() = default;
  PictureRecords(std::initializer_list<Game_Picture> records);
  // Copies of the records first..last - 1.
  template <typename InputIt, typename = typename std::iterator_traits<InputIt>::iterator_category>
  PictureRecords(InputIt first, InputIt last) {
    for (; first != last; ++first) push_back(*first);
  }
  PictureRecords(const PictureRecords& other);
  PictureRecords& operator=(const PictureRecords& other);
  PictureRecords(PictureRecords&& other) noexcept { Swap(other); }
  PictureRecords& operator=(PictureRecords&& other) noexcept;
  ~PictureRecords();

  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  void reserve(size_t count) { order_.reserve(count); }
  Game_Picture& operator[](size_t position) { return *order_[position]; }
  const Game_Picture& operator[](size_t position) const { return *order_[position]; }
  Game_Picture& front() { return *order_.front(); }
  const Game_Picture& front() const { return *order_.front(); }
  Game_Picture& back() { return *order_.back(); }
  const Game_Picture& back() const { return *order_.back(); }

  iterator begin() { return iterator(order_.data()); }
  iterator end() { return iterator(order_.data() + order_.size()); }
  const_iterator begin() const { return const_iterator(order_.data()); }
  const_iterator end() const { return const_iterator(order_.data() + order_.size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  iterator insert(const_iterator at, const Game_Picture& record) { return InsertRecord(at, NewRecord(record)); }
  iterator insert(const_iterator at, Game_Picture&& record) { return InsertRecord(at, NewRecord(std::move(record))); }
  // Puts `count` fresh records (Game_Picture()) at `position`, moving the
  // pointers behind it once; returns the first of them.
  iterator InsertFresh(size_t position, size_t count);
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last);
  // Erases, in one pass, every record for which `remove` holds, keeping the
  // order of the rest. `remove` sees each record once, in list order, and
  // must not throw. Returns the number erased.
  template <typename Remove>
  size_t EraseIf(Remove remove);
  // Exchanges the records at two positions without touching their contents.
  void SwapRecords(size_t a, size_t b) { std::swap(order_[a], order_[b]); }

  void push_back(const Game_Picture& record) { emplace_back(record); }
  void push_back(Game_Picture&& record) { emplace_back(std::move(record)); }
  template <typename... Args>
  Game_Picture& emplace_back(Args&&... args);
  void pop_back() { erase(end() - 1); }
  // Fresh records at the end, or the records from `count` on erased.
  void resize(size_t count);
  // Erases every record; the cells stay for the records to come.
  void clear() { erase(begin(), end()); }

 private:
  // Storage for one record.
  struct alignas(Game_Picture) Cell {
    unsigned char bytes[sizeof(Game_Picture)];
  };

  template <typename... Args>
  Game_Picture* NewRecord(Args&&... args);
  void DropRecord(Game_Picture* record);
  void* TakeCell();
  iterator InsertRecord(const_iterator at, Game_Picture* record);
  size_t PositionOf(const_iterator at) const { return static_cast<size_t>(at.SlotAddress() - order_.data()); }
  void Swap(PictureRecords& other) noexcept;

  TwoEndedArray<Game_Picture*> order_;          // the records in list order
  std::vector<std::unique_ptr<Cell[]>> chunks_;  // every cell, live or free
  size_t cellCount_ = 0, lastChunkSize_ = 0, lastChunkUsed_ = 0;
  // Cells of erased records, reused first; its capacity covers every cell,
  // so giving a cell back never allocates.
  std::vector<void*> freeCells_;
};

template <typename... Args>
Game_Picture* PictureRecords::NewRecord(Args&&... args) {
  void* cell = TakeCell();
  try {
    return new (cell) Game_Picture(std::forward<Args>(args)...);
  } catch (...) {
    freeCells_.push_back(cell);
    throw;
  }
}

template <typename... Args>
Game_Picture& PictureRecords::emplace_back(Args&&... args) {
  Game_Picture* record = NewRecord(std::forward<Args>(args)...);
  try {
    order_.push_back(record);
  } catch (...) {
    DropRecord(record);
    throw;
  }
  return *record;
}

template <typename Remove>
size_t PictureRecords::EraseIf(Remove remove) {
  size_t kept = 0;
  for (size_t i = 0; i < order_.size(); ++i) {
    if (remove(*order_[i])) {
      DropRecord(order_[i]);
      continue;
    }
    order_[kept++] = order_[i];
  }
  const size_t erased = order_.size() - kept;
  order_.resize(kept);
  return erased;
}
