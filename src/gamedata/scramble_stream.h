// Unscrambling a range of a buffer while it is being filled front to back, as
// a file is read: each slice of the range is handed to the scrambler's
// helper threads (scramble_crew.h) as soon as its bytes have landed, so that
// the cores unscramble one part while the caller reads the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gamedata/scramble_crew.h"

// Whether a range of this many bytes is shared among helper threads: there
// are helpers, and it is large enough to repay waking them.
bool ScrambleShared(size_t bytes);

// ScrambleBytesSummed over [start, end) of `data`, done as the bytes land.
// Without helpers for it, the slices that have landed are done on the caller
// at each call, while their bytes are still in the cache.
class StreamedScramble : private scramble_crew::SliceWork {
 public:
  // The slice size: a multiple of 320 bytes, so that every slice starts where
  // the three passes all have a step and the sweeps run from its first byte.
  static constexpr size_t kSlice = size_t(320) * 128;

  StreamedScramble(uint8_t* data, size_t start, size_t end, int seedCount, const uint8_t* seeds);
  // Waits for slices in flight: the buffer may be freed afterwards.
  ~StreamedScramble();
  StreamedScramble(const StreamedScramble&) = delete;
  StreamedScramble& operator=(const StreamedScramble&) = delete;

  // Bytes [0, upTo) of the buffer are in place (upTo never goes back).
  void Landed(size_t upTo);
  // Every byte has landed: does what is left, waits for the helpers and gives
  // the wrapping 8-bit sum of [start, end) afterwards.
  uint8_t Finish();

 private:
  void RunSlice(size_t index) override;
  size_t SliceCount() const { return (end_ - start_ + kSlice - 1) / kSlice; }

  uint8_t* data_;
  size_t start_;
  size_t end_;
  std::vector<uint8_t> seeds_;
  // Each written only by the thread that runs its slice (on the caller, the
  // first of the slices it does in one go holds their sum).
  std::vector<uint8_t> sliceSums_;
  size_t ready_ = 0;                // slices whose bytes have all landed
  std::optional<scramble_crew::Batch> batch_;
};
