// A data file read while the caller reads its records, and unscrambled by
// the scrambler's helper threads meanwhile. The reader sees the bytes in
// place so far: read and unscrambled, a prefix that grows as slices finish
// in any order.
//
// A loose file is read slice by slice at the slices' places in the file, by
// whichever thread runs the slice (a helper, or the caller when it would
// otherwise wait): the caller's thread only reads records. Any other file
// (inside an archive, or through a table a caller installed) is read on the
// caller's thread alone, a few pieces ahead of its reader, so those stream
// tables need not be safe to share; the helpers unscramble each slice once
// its bytes have landed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gamedata/game_files.h"
#include "gamedata/record_reader.h"
#include "gamedata/scramble_crew.h"

class DataFileStream final : public ArrivingBytes, private scramble_crew::SliceWork {
 public:
  // A file read on the caller's thread is read in pieces of this size, and
  // kept at least this far ahead of what the reader asks for (read on by
  // twice as much when it comes nearer): the helpers unscramble one part
  // while the reader reads the records of the part before.
  static constexpr size_t kPiece = size_t(64) << 10;
  static constexpr size_t kReadAhead = size_t(256) << 10;

  DataFileStream() = default;
  // Finishes a stream not finished: nothing works on the buffer afterwards.
  ~DataFileStream();
  DataFileStream(const DataFileStream&) = delete;
  DataFileStream& operator=(const DataFileStream&) = delete;

  // Whether a file of this size is worth streaming: it is large enough to
  // repay waking the helpers, and there are helpers.
  static bool WorthStreaming(size_t size);

  // Reads bytes [from, size) of the open file `handle` into `data` (which
  // holds `size` bytes and the first `from` already) as they are asked for
  // (a loose file's body all at once, by the slices) and, when `seeds` is not
  // null, unscrambles [bodyStart, size) with them.
  // The stream owns the handle from now on and closes it at Finish.
  void Start(FileHandle handle, uint8_t* data, size_t from, size_t size, const uint8_t* seeds, size_t bodyStart);
  bool Active() const { return batch_.has_value(); }

  // The bytes from the start that are read and unscrambled.
  size_t InPlace();
  // Reads on and waits until the first `want` bytes are in place; fewer only
  // when the file cannot be read.
  size_t WaitFor(size_t want) override;

  // Reads the rest of the file, waits for every slice and closes the file:
  // true when the file was read whole. Call it before anything else uses
  // the buffer.
  bool Finish();
  // The 8-bit sum of the unscrambled body, after a whole read of a
  // scrambled file.
  std::optional<uint8_t> BodySum() const;

 private:
  void RunSlice(size_t index) override;
  // Reads pieces until `upTo` bytes (at most the size) have landed, handing
  // the slices that land whole to the helpers.
  void ReadUpTo(size_t upTo);
  size_t SlicesLanded() const;
  // The bytes that must have landed for the first `want` to be in place:
  // up to the end of the slice that holds the last of them.
  size_t LandedFor(size_t want) const;
  // Waits until a slice has finished since `seen` was read.
  void WaitForSlice(uint32_t seen);
  // Reads a slice's bytes at their place in the file; false when they cannot
  // all be read.
  bool ReadSliceBytes(size_t from, size_t to) const;
  // Whether the first slice not in place could not be read.
  bool NextSliceUnread() const;

  FileHandle handle_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool scrambled_ = false;
  uint8_t seeds_[3] = {};
  size_t bodyStart_ = 0;
  size_t sliceCount_ = 0;

  // A loose file's descriptor: each slice is then read by the thread that
  // runs it, and every slice is handed out at the start.
  int descriptor_ = -1;
  size_t landed_ = 0;
  bool readFailed_ = false;
  size_t slicesInPlace_ = 0;  // slices 0 .. this-1 are all done
  bool whole_ = false;
  enum SliceState : uint8_t { kPending, kInPlace, kUnread };
  std::unique_ptr<std::atomic<uint8_t>[]> sliceState_;
  std::vector<uint8_t> sliceSums_;  // each written by the thread that runs its slice
  std::atomic<uint32_t> slicesFinished_{0};
  std::optional<scramble_crew::Batch> batch_;
};
