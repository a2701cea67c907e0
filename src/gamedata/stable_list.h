// A list whose elements never move: each element lives in its own allocation,
// so a reference to an element stays valid while other elements are inserted,
// removed or the list grows. Copies are deep, as for a plain vector of values.
//
// Database rows and common events are kept in such lists because later parts
// of the program hold on to them across row edits, imports and loads.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class StableList {
 public:
  StableList() = default;
  explicit StableList(size_t n) { resize(n); }
  StableList(const StableList& o) { CopyFrom(o); }
  StableList(StableList&&) noexcept = default;
  StableList& operator=(const StableList& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }
  StableList& operator=(StableList&&) noexcept = default;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](size_t i) { return *items_[i]; }
  const T& operator[](size_t i) const { return *items_[i]; }
  T& back() { return *items_.back(); }
  void clear() { items_.clear(); }
  void reserve(size_t n) { items_.reserve(n); }

  // Grows with default elements or cuts to n.
  void resize(size_t n) {
    if (n < items_.size()) {
      items_.resize(n);
      return;
    }
    items_.reserve(n);
    while (items_.size() < n) items_.push_back(std::make_unique<T>());
  }
  T& push_back(T value) {
    items_.push_back(std::make_unique<T>(std::move(value)));
    return *items_.back();
  }
  // Inserts n default elements before position p (p <= size()).
  void insert_default(size_t p, size_t n) {
    std::vector<std::unique_ptr<T>> fresh;
    fresh.reserve(n);
    for (size_t i = 0; i < n; ++i) fresh.push_back(std::make_unique<T>());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(p), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
  }
  // Removes elements [p, p + n).
  void erase(size_t p, size_t n) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(p), items_.begin() + static_cast<std::ptrdiff_t>(p + n));
  }

  template <class It>
  struct Iter {
    It it;
    auto& operator*() const { return **it; }
    auto* operator->() const { return it->get(); }
    Iter& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const Iter& o) const { return it != o.it; }
    bool operator==(const Iter& o) const { return it == o.it; }
  };
  auto begin() { return Iter<typename std::vector<std::unique_ptr<T>>::iterator>{items_.begin()}; }
  auto end() { return Iter<typename std::vector<std::unique_ptr<T>>::iterator>{items_.end()}; }
  auto begin() const { return Iter<typename std::vector<std::unique_ptr<T>>::const_iterator>{items_.begin()}; }
  auto end() const { return Iter<typename std::vector<std::unique_ptr<T>>::const_iterator>{items_.end()}; }

 private:
  void CopyFrom(const StableList& o) {
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(o.items_.size());
    for (const auto& p : o.items_) copy.push_back(std::make_unique<T>(*p));
    items_ = std::move(copy);
  }
  std::vector<std::unique_ptr<T>> items_;
};
