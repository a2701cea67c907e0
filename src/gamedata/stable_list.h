// A list whose elements never move: a reference to an element stays valid
// while other elements are inserted, removed or the list grows. Copies are
// deep, as for a plain vector of values.
//
// Database rows and common events are kept in such lists because later parts
// of the program hold on to them across row edits, imports and loads.
//
// The elements live in large chunks that the list owns (ChunkArena), not in an
// allocation each; the order is a vector of pointers. The slot of a removed
// element is reused by later inserts. Loaders may also place the cells of an
// element in the list's chunks (see CellVector::Borrow): that memory lives as
// long as the list, moves with it and is freed with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Large chunks of memory for the arenas. Chunks of 64 KiB and more come from
// the system in whole pages (huge pages where the system allows, from 2 MiB on)
// and go back to a bounded process-wide pool when freed, so that loading a game
// again reuses memory that is already mapped instead of faulting in fresh pages.
// `size` is rounded up to what the chunk really holds.
void* AcquireChunk(size_t& size);
void ReturnChunk(void* chunk, size_t size);

// Memory handed out in pieces from large chunks and freed all at once.
class ChunkArena {
 public:
  ChunkArena() = default;
  ChunkArena(const ChunkArena&) = delete;
  ChunkArena& operator=(const ChunkArena&) = delete;
  ChunkArena(ChunkArena&& o) noexcept
      : chunks_(std::move(o.chunks_)), next_(o.next_), left_(o.left_), total_(o.total_) {
    o.chunks_.clear();
    o.next_ = nullptr;
    o.left_ = 0;
    o.total_ = 0;
  }
  ChunkArena& operator=(ChunkArena&& o) noexcept {
    if (this != &o) {
      Release();
      std::swap(chunks_, o.chunks_);
      std::swap(next_, o.next_);
      std::swap(left_, o.left_);
      std::swap(total_, o.total_);
    }
    return *this;
  }
  ~ChunkArena() { Release(); }

  // Uninitialised memory for n objects of T.
  template <class T>
  T* AllocateArray(size_t n) {
    return static_cast<T*>(Allocate(n * sizeof(T), alignof(T)));
  }
  void* Allocate(size_t bytes, size_t align) {
    size_t pad = Padding(align);
    if (bytes + pad > left_) {
      AddChunk(bytes + align);
      pad = Padding(align);
    }
    char* p = next_ + pad;
    next_ = p + bytes;
    left_ -= bytes + pad;
    return p;
  }
  // The same, leaving at least `slack` bytes after the memory in its chunk: the
  // caller may write garbage there (whole words past the end of a copy) until
  // its next allocation.
  void* AllocateWithSlack(size_t bytes, size_t align, size_t slack) {
    size_t pad = Padding(align);
    if (bytes + pad + slack > left_) {
      AddChunk(bytes + slack + align);
      pad = Padding(align);
    }
    char* p = next_ + pad;
    next_ = p + bytes;
    left_ -= bytes + pad;
    return p;
  }
  // Makes the next `bytes` come from one chunk (a hint for a known count that
  // has been checked against the data that holds it).
  void Reserve(size_t bytes) {
    if (bytes > left_) AddChunk(std::min(bytes, kLargestChunk));
  }
  // Frees every chunk. Nothing may use their memory any more.
  void Release() {
    for (const Chunk& c : chunks_) ReturnChunk(c.memory, c.size);
    chunks_.clear();
    next_ = nullptr;
    left_ = 0;
    total_ = 0;
  }

 private:
  static constexpr size_t kSmallestChunk = 256;
  static constexpr size_t kLargestChunk = size_t(64) << 20;

  size_t Padding(size_t align) const {
    return static_cast<size_t>(-reinterpret_cast<uintptr_t>(next_)) & (align - 1);
  }
  void AddChunk(size_t atLeast) {
    // Chunks grow with the list so that their number stays small.
    size_t size = std::max({atLeast, kSmallestChunk, std::min(total_, kLargestChunk)});
    chunks_.reserve(chunks_.size() + 1);
    void* c = AcquireChunk(size);
    chunks_.push_back({c, size});
    next_ = static_cast<char*>(c);
    left_ = size;
    total_ += size;
  }

  struct Chunk {
    void* memory;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t total_ = 0;
};

template <class T>
class StableList {
 public:
  StableList() = default;
  explicit StableList(size_t n) { resize(n); }
  StableList(const StableList& o) { CopyFrom(o); }
  StableList(StableList&& o) noexcept
      : items_(std::move(o.items_)), free_(std::move(o.free_)), arena_(std::move(o.arena_)), cells_(std::move(o.cells_)) {
    o.items_.clear();
    o.free_.clear();
  }
  StableList& operator=(const StableList& o) {
    if (this != &o) {
      StableList copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  StableList& operator=(StableList&& o) noexcept {
    if (this != &o) {
      clear();
      std::swap(items_, o.items_);
      std::swap(free_, o.free_);
      std::swap(arena_, o.arena_);
      std::swap(cells_, o.cells_);
    }
    return *this;
  }
  ~StableList() { DestroyAll(); }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](size_t i) { return *items_[i]; }
  const T& operator[](size_t i) const { return *items_[i]; }
  T& back() { return *items_.back(); }
  void clear() {
    DestroyAll();
    items_.clear();
    free_.clear();
    arena_.Release();
    cells_.Release();
  }
  // Room for n elements.
  void reserve(size_t n) {
    items_.reserve(n);
    if (n > items_.size()) arena_.Reserve((n - items_.size()) * (sizeof(T) + alignof(T)));
  }
  // Chunks for the cells of the elements, freed with the list (and by clear()).
  // Loaders place cells there; nothing else of the list uses them.
  ChunkArena& CellArena() { return cells_; }

  // Grows with default elements or cuts to n.
  void resize(size_t n) {
    if (n < items_.size()) {
      erase(n, items_.size() - n);
      return;
    }
    reserve(n);
    while (items_.size() < n) emplace_back();
  }
  T& push_back(T value) { return emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    // Room first, so that the element is never left out of the order.
    if (items_.size() == items_.capacity()) items_.reserve(std::max<size_t>(8, items_.size() * 2));
    T* p = ::new (NewSlot()) T(std::forward<Args>(args)...);
    items_.push_back(p);
    return *p;
  }
  // Inserts n default elements before position p (p <= size()).
  void insert_default(size_t p, size_t n) {
    std::vector<T*> fresh;
    fresh.reserve(n);
    items_.reserve(items_.size() + n);
    for (size_t i = 0; i < n; ++i) fresh.push_back(::new (NewSlot()) T());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(p), fresh.begin(), fresh.end());
  }
  // Removes elements [p, p + n).
  void erase(size_t p, size_t n) {
    free_.reserve(free_.size() + n);
    for (size_t i = p; i < p + n; ++i) {
      items_[i]->~T();
      free_.push_back(items_[i]);
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(p), items_.begin() + static_cast<std::ptrdiff_t>(p + n));
  }

  template <class It>
  struct Iter {
    It it;
    auto& operator*() const { return **it; }
    auto* operator->() const { return *it; }
    Iter& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const Iter& o) const { return it != o.it; }
    bool operator==(const Iter& o) const { return it == o.it; }
  };
  auto begin() { return Iter<typename std::vector<T*>::iterator>{items_.begin()}; }
  auto end() { return Iter<typename std::vector<T*>::iterator>{items_.end()}; }
  auto begin() const { return Iter<ConstIt>{items_.begin()}; }
  auto end() const { return Iter<ConstIt>{items_.end()}; }

 private:
  // Iterates as pointers to const elements.
  struct ConstIt {
    typename std::vector<T*>::const_iterator it;
    const T* operator*() const { return *it; }
    ConstIt& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const ConstIt& o) const { return it != o.it; }
    bool operator==(const ConstIt& o) const { return it == o.it; }
  };

  void* NewSlot() {
    if (!free_.empty()) {
      void* p = free_.back();
      free_.pop_back();
      return p;
    }
    return arena_.Allocate(sizeof(T), alignof(T));
  }
  void DestroyAll() {
    for (T* p : items_) p->~T();
  }
  void CopyFrom(const StableList& o) {
    reserve(o.size());
    for (const T* p : o.items_) emplace_back(*p);
  }

  std::vector<T*> items_;
  std::vector<T*> free_;  // slots of removed elements
  ChunkArena arena_;      // the elements
  ChunkArena cells_;      // memory lent to the elements' cells
};
