// A vector of values for the cells of database rows and the arguments of
// event commands: the same value semantics as std::vector, with two ways to
// store its elements without an allocation of its own.
//
//  - Inline: up to N elements live inside the object (N = 0: never).
//  - Borrowed: a loader may hand it memory that belongs to the list holding the
//    row (see ChunkArena). The elements are still owned and destroyed here; only
//    the memory is not freed here. Growing past the borrowed capacity moves the
//    elements to memory of its own.
//
// Borrowed memory must not outlive the list that lent it, so a borrowed vector
// never gives its memory away: moving from it moves the elements one by one
// (as moving from an inline vector does), and copies are always deep.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, size_t N = 0>
class CellVector {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  CellVector() noexcept : data_(InlineData()), size_(0), cap_(N) {}
  CellVector(std::initializer_list<T> init) : CellVector() { assign(init.begin(), init.end()); }
  explicit CellVector(size_t n) : CellVector() { resize(n); }
  CellVector(size_t n, const T& value) : CellVector() { assign(n, value); }
  CellVector(const CellVector& o) : CellVector() { assign(o.begin(), o.end()); }
  CellVector(CellVector&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : CellVector() { TakeFrom(o); }
  ~CellVector() {
    DestroyAll();
    FreeHeap();
  }

  CellVector& operator=(const CellVector& o) {
    if (this != &o) assign(o.begin(), o.end());
    return *this;
  }
  CellVector& operator=(CellVector&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      clear();
      TakeFrom(o);
    }
    return *this;
  }
  CellVector& operator=(std::initializer_list<T> init) {
    assign(init.begin(), init.end());
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return cap_ & kCapMask; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void reserve(size_t n) {
    if (n > capacity()) Regrow(n);
  }
  void clear() {
    DestroyAll();
    size_ = 0;
  }
  void resize(size_t n) {
    if (n <= size_) return Shrink(n);
    reserve(Grown(n));
    for (size_t i = size_; i < n; ++i) ::new (static_cast<void*>(data_ + i)) T();
    size_ = static_cast<uint32_t>(n);
  }
  void resize(size_t n, const T& value) {
    if (n <= size_) return Shrink(n);
    if (n > capacity() && &value >= begin() && &value < end()) {
      const T copy(value);
      return resize(n, copy);
    }
    reserve(Grown(n));
    for (size_t i = size_; i < n; ++i) ::new (static_cast<void*>(data_ + i)) T(value);
    size_ = static_cast<uint32_t>(n);
  }
  void assign(size_t n, const T& value) {
    if (n > capacity() || (&value >= begin() && &value < end())) {
      CellVector fresh;
      fresh.reserve(n);
      for (size_t i = 0; i < n; ++i) fresh.push_back(value);
      *this = std::move(fresh);
      return;
    }
    const size_t common = std::min<size_t>(n, size_);
    std::fill(data_, data_ + common, value);
    for (size_t i = common; i < n; ++i) ::new (static_cast<void*>(data_ + i)) T(value);
    Shrink(n);
    size_ = static_cast<uint32_t>(n);
  }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  void assign(It first, It last) {
    const size_t n = static_cast<size_t>(std::distance(first, last));
    if (n > capacity()) {
      CellVector fresh;
      fresh.Regrow(n);
      for (; first != last; ++first) ::new (static_cast<void*>(fresh.data_ + fresh.size_++)) T(*first);
      *this = std::move(fresh);
      return;
    }
    size_t i = 0;
    for (; i < size_ && first != last; ++i, ++first) data_[i] = *first;
    for (; first != last; ++i, ++first) ::new (static_cast<void*>(data_ + i)) T(*first);
    Shrink(i);
    size_ = static_cast<uint32_t>(i);
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity()) {
      T value(std::forward<Args>(args)...);
      Regrow(Grown(size_ + 1));
      ::new (static_cast<void*>(data_ + size_)) T(std::move(value));
    } else {
      ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
    }
    return data_[size_++];
  }
  void pop_back() {
    data_[size_ - 1].~T();
    --size_;
  }

  // The memory is lent by a list (see Borrow).
  bool IsBorrowed() const { return !OnHeap() && data_ != InlineData(); }
  // Moves the elements out of lent memory into memory of its own.
  void MakeOwn() {
    if (!IsBorrowed()) return;
    if (size_ == 0) {
      data_ = InlineData();
      cap_ = N;
    } else {
      Regrow(size_);
    }
  }
  // Inserts a value before position p (p <= size()).
  void insert_at(size_t p, T value) {
    emplace_back(std::move(value));
    std::rotate(data_ + p, data_ + size_ - 1, data_ + size_);
  }

  // Takes `cap` elements' worth of memory that the caller keeps alive for as
  // long as this vector may hold it (the vector must be empty). The memory is
  // never freed here.
  void Borrow(T* memory, size_t cap) {
    clear();
    FreeHeap();
    data_ = memory;
    cap_ = static_cast<uint32_t>(cap);
  }
  // Marks the first n elements of borrowed or reserved memory as constructed
  // (for trivially constructible values written through data()).
  void SetSizeOfFilled(size_t n) {
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);
    size_ = static_cast<uint32_t>(n);
  }
  // Takes the elements the caller constructed in place in data()[size(), n)
  // (n <= capacity()) as its own.
  void AdoptConstructed(size_t n) { size_ = static_cast<uint32_t>(n); }

  friend bool operator==(const CellVector& a, const CellVector& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const CellVector& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const std::vector<T>& b, const CellVector& a) { return a == b; }
  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

 private:
  static constexpr uint32_t kHeapBit = 0x80000000u;
  static constexpr uint32_t kCapMask = 0x7FFFFFFFu;

  T* InlineData() const noexcept {
    if constexpr (N == 0) return nullptr;
    else return reinterpret_cast<T*>(const_cast<unsigned char*>(inline_.bytes));
  }
  bool OnHeap() const { return (cap_ & kHeapBit) != 0; }
  // The capacity to grow to for n elements (geometric, never less than n).
  size_t Grown(size_t n) const { return n <= capacity() ? capacity() : std::max(n, capacity() * 2); }

  void DestroyAll() {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (uint32_t i = 0; i < size_; ++i) data_[i].~T();
  }
  void Shrink(size_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (size_t i = n; i < size_; ++i) data_[i].~T();
    size_ = static_cast<uint32_t>(n);
  }
  void FreeHeap() {
    if (OnHeap()) ::operator delete(static_cast<void*>(data_));
    data_ = InlineData();
    cap_ = N;
  }
  // Moves the elements to memory of its own that holds n.
  void Regrow(size_t n) {
    T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
    for (uint32_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
      data_[i].~T();
    }
    if (OnHeap()) ::operator delete(static_cast<void*>(data_));
    data_ = fresh;
    cap_ = static_cast<uint32_t>(n) | kHeapBit;
  }
  // This vector is empty; takes o's elements and leaves o empty.
  void TakeFrom(CellVector& o) {
    if (o.OnHeap()) {
      FreeHeap();
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      o.data_ = o.InlineData();
      o.size_ = 0;
      o.cap_ = N;
      return;
    }
    // Inline or borrowed: the elements move, the memory stays.
    reserve(o.size_);
    for (uint32_t i = 0; i < o.size_; ++i) ::new (static_cast<void*>(data_ + i)) T(std::move(o.data_[i]));
    size_ = o.size_;
    o.clear();
  }

  T* data_;
  uint32_t size_;
  uint32_t cap_;  // capacity; the top bit: the memory is this vector's own
  struct Empty {};
  struct alignas(T) InlineBytes {
    unsigned char bytes[N == 0 ? 1 : N * sizeof(T)];
  };
  [[no_unique_address]] std::conditional_t<N == 0, Empty, InlineBytes> inline_;
};

// The text cells of a database row (and other lists of texts), kept compactly: one block holds a table of
// (offset, length) pairs followed by the characters of all cells. A loader may
// lend the block (see Borrow), as for CellVector; a write that does not fit the
// old text builds a fresh block of the row's own, so no reference into a text
// survives a write. Texts come out as std::string (or a view until the next
// write); the cells have value semantics. Cells that are all empty need no block.
class TextCells {
 public:
  struct Cell {
    uint32_t offset;  // from the start of the block
    uint32_t length;
  };

  // Write access to one cell: reads as a text, assignments replace it.
  class Ref {
   public:
    Ref(TextCells& cells, size_t i) : cells_(&cells), i_(i) {}
    Ref(const Ref&) = default;
    Ref& operator=(std::string_view text) {
      cells_->Set(i_, text);
      return *this;
    }
    Ref& operator=(const std::string& text) { return *this = std::string_view(text); }
    Ref& operator=(const char* text) { return *this = std::string_view(text); }
    Ref& operator=(const Ref& o) { return *this = o.View(); }
    std::string_view View() const { return cells_->Get(i_); }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    size_t size() const { return View().size(); }
    bool empty() const { return View().empty(); }
    void clear() { cells_->Set(i_, std::string_view()); }
    friend bool operator==(const Ref& a, std::string_view b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& os, const Ref& r) { return os << r.View(); }

   private:
    TextCells* cells_;
    size_t i_;
  };

  TextCells() noexcept = default;
  explicit TextCells(size_t n) { resize(n); }
  TextCells(std::initializer_list<std::string> init) { Build(init.begin(), init.size()); }
  TextCells(const TextCells& o) { CopyFrom(o); }
  TextCells(TextCells&& o) noexcept { TakeFrom(o); }
  ~TextCells() { FreeHeap(); }
  TextCells& operator=(const TextCells& o) {
    if (this != &o) {
      TextCells copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  TextCells& operator=(TextCells&& o) noexcept {
    if (this != &o) {
      clear();
      TakeFrom(o);
    }
    return *this;
  }
  TextCells& operator=(std::initializer_list<std::string> init) {
    TextCells fresh(init);
    return *this = std::move(fresh);
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view Get(size_t i) const {
    if (!block_) return std::string_view();
    const Cell& c = Cells()[i];
    return std::string_view(block_ + c.offset, c.length);
  }
  std::string_view operator[](size_t i) const { return Get(i); }
  Ref operator[](size_t i) { return Ref(*this, i); }

  // Replaces the text of cell i (i < size()).
  void Set(size_t i, std::string_view text) {
    if (!block_) {
      if (!text.empty()) Rebuild(count_, i, text);
      return;
    }
    Cell& c = Cells()[i];
    if (text.size() <= c.length) {
      // The old place holds it; text may lie inside this block.
      std::char_traits<char>::move(block_ + c.offset, text.data(), text.size());
      c.length = static_cast<uint32_t>(text.size());
      return;
    }
    Rebuild(count_, i, text);
  }
  // n cells: the first ones kept, new ones empty.
  void resize(size_t n) {
    if (n == count_) return;
    if (!block_) {
      count_ = static_cast<uint32_t>(n);  // still all empty
      return;
    }
    if (n < count_ && n > 0) {
      count_ = static_cast<uint32_t>(n);  // the table's tail and texts are left unused
      return;
    }
    Rebuild(n, n, std::string_view());
  }
  // n cells holding `text`.
  void assign(size_t n, const std::string& text) {
    std::vector<std::string> texts(n, text);
    Build(texts.data(), n);
  }
  void clear() {
    FreeHeap();
    block_ = nullptr;
    count_ = 0;
    bytes_ = 0;
  }

  // The bytes a block for texts of `characters` bytes in n cells takes.
  static size_t BlockBytes(size_t n, size_t characters) { return n * sizeof(Cell) + characters; }
  // Takes a block the caller filled (table of n cells, then the texts) in memory
  // the caller keeps alive for as long as these cells may hold it; it is
  // never freed here.
  void Borrow(char* block, size_t n, size_t bytes) {
    clear();
    block_ = block;
    count_ = static_cast<uint32_t>(n);
    bytes_ = static_cast<uint32_t>(bytes);
  }
  bool IsBorrowed() const { return block_ && !(bytes_ & kHeapBit); }
  // Fills a block of BlockBytes(n, sum of lengths) bytes at `block` (aligned
  // for Cell) with the texts.
  template <class Text>
  static void FillBlock(char* block, const Text* texts, size_t n) {
    Cell* cells = reinterpret_cast<Cell*>(block);
    size_t at = n * sizeof(Cell);
    for (size_t k = 0; k < n; ++k) {
      const std::string_view t(texts[k]);
      cells[k] = {static_cast<uint32_t>(at), static_cast<uint32_t>(t.size())};
      std::char_traits<char>::copy(block + at, t.data(), t.size());
      at += t.size();
    }
  }
  // Replaces all cells with n texts, in a block of its own.
  template <class Text>
  void Build(const Text* texts, size_t n) {
    size_t characters = 0;
    for (size_t k = 0; k < n; ++k) characters += std::string_view(texts[k]).size();
    if (characters == 0) {
      clear();
      count_ = static_cast<uint32_t>(n);
      return;
    }
    char* block = n > 0 ? NewBlock(BlockBytes(n, characters)) : nullptr;
    if (block) FillBlock(block, texts, n);
    clear();
    Own(block, n, BlockBytes(n, characters));
  }

  std::vector<std::string> ToVector() const {
    std::vector<std::string> out;
    out.reserve(count_);
    for (size_t k = 0; k < count_; ++k) out.emplace_back(Get(k));
    return out;
  }
  friend bool operator==(const TextCells& a, const TextCells& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a.Get(k) != b.Get(k)) return false;
    return true;
  }
  friend bool operator==(const TextCells& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a.Get(k) != b[k]) return false;
    return true;
  }
  friend std::ostream& operator<<(std::ostream& os, const TextCells& t) {
    os << '{';
    for (size_t k = 0; k < t.size(); ++k) os << (k ? ", \"" : "\"") << t.Get(k) << '"';
    return os << '}';
  }

 private:
  static constexpr uint32_t kHeapBit = 0x80000000u;

  Cell* Cells() const { return reinterpret_cast<Cell*>(block_); }
  static char* NewBlock(size_t bytes) {
    return static_cast<char*>(::operator new(bytes, std::align_val_t(alignof(Cell))));
  }
  void FreeHeap() {
    if (bytes_ & kHeapBit) ::operator delete(static_cast<void*>(block_), std::align_val_t(alignof(Cell)));
    bytes_ &= ~kHeapBit;
  }
  void Own(char* block, size_t n, size_t bytes) {
    block_ = block;
    count_ = static_cast<uint32_t>(n);
    bytes_ = block ? static_cast<uint32_t>(bytes) | kHeapBit : 0;
  }
  // A block of its own with n cells: the old texts where they exist (cell
  // `replaced` holding `text` instead), the others empty.
  void Rebuild(size_t n, size_t replaced, std::string_view text) {
    std::vector<std::string_view> texts(n);
    for (size_t k = 0; k < n && k < count_; ++k) texts[k] = Get(k);
    if (replaced < n) texts[replaced] = text;
    // The texts are views into the old block (or the caller's), which stays
    // alive until Build has copied them.
    size_t characters = 0;
    for (const auto& t : texts) characters += t.size();
    char* block = n > 0 ? NewBlock(BlockBytes(n, characters)) : nullptr;
    if (block) FillBlock(block, texts.data(), n);
    clear();
    Own(block, n, BlockBytes(n, characters));
  }
  // A compact copy of o's cells (this is empty).
  void CopyFrom(const TextCells& o) {
    if (!o.block_) {
      count_ = o.count_;
      return;
    }
    size_t characters = 0;
    for (size_t k = 0; k < o.count_; ++k) characters += o.Cells()[k].length;
    const size_t bytes = BlockBytes(o.count_, characters);
    char* block = NewBlock(bytes);
    Cell* cells = reinterpret_cast<Cell*>(block);
    size_t at = o.count_ * sizeof(Cell);
    for (size_t k = 0; k < o.count_; ++k) {
      const std::string_view t = o.Get(k);
      cells[k] = {static_cast<uint32_t>(at), static_cast<uint32_t>(t.size())};
      std::char_traits<char>::copy(block + at, t.data(), t.size());
      at += t.size();
    }
    Own(block, o.count_, bytes);
  }
  // This is empty; takes o's cells and leaves o empty.
  void TakeFrom(TextCells& o) {
    if (o.bytes_ & kHeapBit) {
      Own(o.block_, o.count_, o.bytes_ & ~kHeapBit);
      o.block_ = nullptr;
      o.count_ = 0;
      o.bytes_ = 0;
      return;
    }
    // Borrowed memory stays with its lender: the texts are copied.
    CopyFrom(o);
    o.clear();
  }

  char* block_ = nullptr;
  uint32_t count_ = 0;
  uint32_t bytes_ = 0;  // size of the block; the top bit: the block is this object's own
};
