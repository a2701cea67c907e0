// One owner for a kit image handle: deletes it exactly once, when the owner
// goes out of scope, unless it was released. For handles whose lifetime is one
// scope or one object; handles kept in saved data or in tables that manage
// their own entries stay plain ints.
#pragma once

#include <utility>

#include "platform/kit_image.h"

class OwnedImage {
 public:
  OwnedImage() = default;
  // Takes any value a kit call returned; -1 and 0 (failures) own nothing.
  explicit OwnedImage(int handle) : handle_(handle > 0 ? handle : -1) {}
  ~OwnedImage() { reset(); }
  OwnedImage(OwnedImage&& other) noexcept : handle_(other.release()) {}
  OwnedImage& operator=(OwnedImage&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;

  // The handle, still owned; -1 when none.
  int get() const { return handle_; }
  explicit operator bool() const { return handle_ > 0; }
  // Gives the handle up without deleting it; the owner then holds none.
  int release() { return std::exchange(handle_, -1); }
  // Deletes the handle held (if any) and takes `handle` instead.
  void reset(int handle = -1) {
    const int old = std::exchange(handle_, handle > 0 ? handle : -1);
    if (old > 0) DeleteImage(old);
  }

 private:
  int handle_ = -1;
};
