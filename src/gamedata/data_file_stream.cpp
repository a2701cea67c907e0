#include "gamedata/data_file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "gamedata/scramble.h"
#include "gamedata/scramble_stream.h"

namespace {

constexpr size_t kSlice = StreamedScramble::kSlice;

// How long the caller spins for a slice in flight before it sleeps: a slice
// takes microseconds, less than a sleeping thread takes to wake.
constexpr int kSpinRounds = 4000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

DataFileStream::~DataFileStream() { Finish(); }

bool DataFileStream::WorthStreaming(size_t size) { return ScrambleShared(size) && scramble_crew::CrewAvailable(); }

void DataFileStream::Start(FileHandle handle, uint8_t* data, size_t from, size_t size, const uint8_t* seeds,
                           size_t bodyStart) {
  handle_ = handle;
  data_ = data;
  size_ = size;
  landed_ = std::min(from, size);
  readFailed_ = false;
  scrambled_ = seeds != nullptr;
  if (scrambled_) std::copy(seeds, seeds + 3, seeds_);
  bodyStart_ = std::min(bodyStart, size);
  // The body's slices each read their own bytes when the file allows it.
  descriptor_ = landed_ <= bodyStart_ ? LooseFileDescriptor(handle) : -1;
  const bool sliced = scrambled_ || descriptor_ >= 0;
  sliceCount_ = sliced ? (size_ - bodyStart_ + kSlice - 1) / kSlice : 0;
  sliceState_ = std::make_unique<std::atomic<uint8_t>[]>(sliceCount_);
  sliceSums_.assign(sliceCount_, 0);
  slicesInPlace_ = 0;
  whole_ = false;
  // The helpers wake now, while the first pieces are read.
  batch_.emplace(static_cast<scramble_crew::SliceWork&>(*this));
  if (descriptor_ < 0) return;
  // The caller reads what comes before the body; then every slice is handed out.
  ReadUpTo(bodyStart_);
  if (readFailed_) return;
  landed_ = size_;
  batch_->Publish(sliceCount_);
}

size_t DataFileStream::SlicesLanded() const {
  if (landed_ >= size_) return sliceCount_;
  return landed_ <= bodyStart_ ? 0 : (landed_ - bodyStart_) / kSlice;
}

size_t DataFileStream::LandedFor(size_t want) const {
  if (!scrambled_ || want <= bodyStart_) return want;
  const size_t slices = (want - bodyStart_ + kSlice - 1) / kSlice;
  return std::min(size_, bodyStart_ + slices * kSlice);
}

void DataFileStream::ReadUpTo(size_t upTo) {
  upTo = std::min(upTo, size_);
  while (!readFailed_ && landed_ < upTo) {
    const size_t piece = std::min(kPiece, size_ - landed_);
    if (ReadGameFile(data_ + landed_, static_cast<int64_t>(piece), handle_) != static_cast<int64_t>(piece)) {
      readFailed_ = true;
      break;
    }
    landed_ += piece;
    if (scrambled_) batch_->Publish(SlicesLanded());
  }
}

bool DataFileStream::ReadSliceBytes(size_t from, size_t to) const {
  while (from < to) {
    const ssize_t got = ::pread(descriptor_, data_ + from, to - from, static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    from += static_cast<size_t>(got);
  }
  return true;
}

void DataFileStream::RunSlice(size_t index) {
  const size_t from = bodyStart_ + index * kSlice;
  const size_t to = std::min(size_, from + kSlice);
  SliceState state = kInPlace;
  if (descriptor_ >= 0 && !ReadSliceBytes(from, to)) state = kUnread;
  if (scrambled_ && state == kInPlace) sliceSums_[index] = ScrambleSliceSummed(data_, bodyStart_, from, to, 3, seeds_);
  sliceState_[index].store(state, std::memory_order_release);
  slicesFinished_.fetch_add(1, std::memory_order_release);
  slicesFinished_.notify_all();
}

void DataFileStream::WaitForSlice(uint32_t seen) {
  for (int i = 0; i < kSpinRounds; ++i) {
    if (slicesFinished_.load(std::memory_order_acquire) != seen) return;
    Pause();
  }
  slicesFinished_.wait(seen, std::memory_order_acquire);
}

bool DataFileStream::NextSliceUnread() const {
  return slicesInPlace_ < sliceCount_ && sliceState_[slicesInPlace_].load(std::memory_order_acquire) == kUnread;
}

size_t DataFileStream::InPlace() {
  if (sliceCount_ == 0) return landed_;
  while (slicesInPlace_ < sliceCount_ && sliceState_[slicesInPlace_].load(std::memory_order_acquire) == kInPlace)
    ++slicesInPlace_;
  if (slicesInPlace_ == sliceCount_) return landed_;
  return std::min(landed_, bodyStart_ + slicesInPlace_ * kSlice);
}

size_t DataFileStream::WaitFor(size_t want) {
  want = std::min(want, size_);
  if (!batch_) return InPlace();
  // A slice is unscrambled once it has landed whole.
  const size_t needed = LandedFor(want);
  // The read keeps a stretch ahead of the reader, so that the helpers have
  // unscrambled it by the time the reader reaches it.
  if (landed_ < needed + kReadAhead) ReadUpTo(needed + 2 * kReadAhead);
  for (;;) {
    const uint32_t seen = slicesFinished_.load(std::memory_order_acquire);
    const size_t inPlace = InPlace();
    if (inPlace >= want || (readFailed_ && landed_ < needed) || NextSliceUnread()) return inPlace;
    // The slice waited for, or one before it, when no helper has taken it yet.
    if (batch_->RunOne()) continue;
    WaitForSlice(seen);
  }
}

bool DataFileStream::Finish() {
  if (!batch_) return whole_;
  ReadUpTo(size_);
  // Every slice published has run when this returns.
  batch_->Finish();
  batch_.reset();
  CloseGameFile(handle_);
  handle_ = 0;
  descriptor_ = -1;
  InPlace();
  whole_ = !readFailed_ && slicesInPlace_ == sliceCount_;
  return whole_;
}

std::optional<uint8_t> DataFileStream::BodySum() const {
  if (batch_ || !whole_ || !scrambled_) return std::nullopt;
  unsigned sum = 0;
  for (uint8_t part : sliceSums_) sum += part;
  return static_cast<uint8_t>(sum);
}
