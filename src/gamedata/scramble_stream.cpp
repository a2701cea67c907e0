/*
 * Cuts the range into fixed slices and scrambles each once its bytes are in. Landed turns a byte
 * position into a count of ready slices, then publishes it to the batch, which works through
 * RunSlice, or does the new slices itself. Finish releases the rest, waits and adds the slice
 * sums.
 */
#include "gamedata/scramble_stream.h"

#include <algorithm>

#include "gamedata/scramble.h"

namespace {

// Below this, waking the helpers costs about what they would save.
constexpr size_t kSharedFrom = size_t(512) << 10;

}  // namespace

bool ScrambleShared(size_t bytes) { return bytes >= kSharedFrom && scramble_crew::HelperCount() > 0; }

StreamedScramble::StreamedScramble(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds)
    : data_(data), start_(start), end_(std::max(start, end)), seeds_(seeds, seeds + std::max(seedCount, 0)) {
  // Sized before the batch exists, as RunSlice writes into it.
  sliceSums_.assign(SliceCount(), 0);
  if (ScrambleShared(end_ - start_) && SliceCount() <= scramble_crew::SCRAMBLE_BATCH_SLICE_LIMIT)
    batch_.emplace(static_cast<scramble_crew::SliceWork&>(*this));
}

StreamedScramble::~StreamedScramble() {
  if (batch_) batch_->Finish();
}

void StreamedScramble::Landed(size_t upTo) {
  const size_t count = SliceCount();
  // The last slice may be short: with start_ 0 and end_ 100000, Landed(90000) makes two of three
  // ready.
  size_t ready = ready_;
  while (ready < count && std::min(end_, start_ + (ready + 1) * kSlice) <= upTo) ++ready;
  if (ready == ready_) return;
  if (batch_) {
    batch_->Publish(ready);
  } else {
    // On the caller: the slices that are ready in one go.
    const size_t from = start_ + ready_ * kSlice;
    const size_t to = std::min(end_, start_ + ready * kSlice);
    // The run's sum goes into its first slot; the others stay zero.
    sliceSums_[ready_] = ScrambleSliceSummed(data_, start_, from, to, static_cast<int>(seeds_.size()), seeds_.data());
  }
  ready_ = ready;
}

uint8_t StreamedScramble::Finish() {
  Landed(end_);
  if (batch_) batch_->Finish();
  unsigned sum = 0;
  // Wrapped parts suffice: 200 + 100 is returned as 44.
  for (uint8_t part : sliceSums_) sum += part;
  return static_cast<uint8_t>(sum);
}

void StreamedScramble::RunSlice(size_t index) {
  const size_t from = start_ + index * kSlice;
  const size_t to = std::min(end_, from + kSlice);
  sliceSums_[index] = ScrambleSliceSummed(data_, start_, from, to, static_cast<int>(seeds_.size()), seeds_.data());
}
