// Objects kept under the int handles the kit hands out (images, soft images,
// mask images, fonts). Handles count up from 1 and are never handed out twice,
// so a stale handle finds nothing rather than a newer object; once they run out
// nothing more is added.
#pragma once

#include <climits>
#include <cstddef>
#include <map>
#include <utility>

template <class T>
class HandleTable {
 public:
  // The new object's handle, or -1 once the handles have run out.
  int Add(T value) {
    if (next_ == INT_MAX) return -1;
    const int handle = next_++;
    live_.emplace(handle, std::move(value));
    return handle;
  }
  T* Find(int handle) {
    auto it = live_.find(handle);
    return it == live_.end() ? nullptr : &it->second;
  }
  bool Erase(int handle) { return live_.erase(handle) != 0; }
  // Every object goes; the handles go on counting where they were.
  void Clear() { live_.clear(); }
  size_t Size() const { return live_.size(); }
  // The live objects in handle order.
  std::map<int, T>& Live() { return live_; }

 private:
  std::map<int, T> live_;
  int next_ = 1;
};
