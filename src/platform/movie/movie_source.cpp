#include "platform/movie/movie_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Clamps a seek target into 0..size; -1 for a bad origin or a target outside.
int64_t SeekTarget(int64_t position, int64_t size, int64_t offset, int whence) {
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position; break;
    case SEEK_END: base = size; break;
    default: return -1;
  }
  int64_t to = 0;
  if (__builtin_add_overflow(base, offset, &to) || to < 0 || to > size) return -1;
  return to;
}

class MemoryStream : public MovieByteStream {
 public:
  explicit MemoryStream(std::shared_ptr<const std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}
  int Read(uint8_t* buffer, int size) override {
    const int64_t left = static_cast<int64_t>(bytes_->size()) - pos_;
    if (left <= 0 || size <= 0) return 0;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, bytes_->data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
  }
  int64_t Seek(int64_t offset, int whence) override {
    const int64_t to = SeekTarget(pos_, Size(), offset, whence);
    if (to >= 0) pos_ = to;
    return to;
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_->size()); }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  int64_t pos_ = 0;
};

class MemorySource : public MovieSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}
  std::unique_ptr<MovieByteStream> OpenStream() const override { return std::make_unique<MemoryStream>(bytes_); }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace

std::shared_ptr<MovieSource> MemoryMovieSource(std::vector<uint8_t> bytes) {
  return std::make_shared<MemorySource>(std::move(bytes));
}
