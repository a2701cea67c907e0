// Internal: where a movie's bytes come from. A movie reads its bytes through
// several independent streams at once (the picture's decoder and the sound's),
// each with its own position, so a source opens as many as are asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit_movie.h"

struct AVInputFormat;

class MovieByteStream {
 public:
  virtual ~MovieByteStream() = default;
  // Up to `size` bytes; 0 at the end or on a read error.
  virtual int Read(uint8_t* buffer, int size) = 0;
  // The new position, or -1. `whence` is SEEK_SET, SEEK_CUR or SEEK_END.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual int64_t Size() = 0;
};

class MovieSource {
 public:
  virtual ~MovieSource() = default;
  // A new stream at position 0, or null when the bytes cannot be reached.
  virtual std::unique_ptr<MovieByteStream> OpenStream() const = 0;

  // The container format the first open of these bytes found, or null. A
  // movie opens its bytes again for its sound and for every rewind; probing
  // them against every container FFmpeg knows each time took a fifth of the
  // movie fuzz target's time under ASan (under a twentieth once per movie).
  // Set and read from the decoders' threads alike.
  const AVInputFormat* KnownFormat() const { return format_.load(std::memory_order_acquire); }
  void RememberFormat(const AVInputFormat* format) const { format_.store(format, std::memory_order_release); }

 private:
  mutable std::atomic<const AVInputFormat*> format_{nullptr};
};

// Bytes in memory, shared by every stream.
std::shared_ptr<MovieSource> MemoryMovieSource(std::vector<uint8_t> bytes);

// A file read through the kit's stream reader: every stream opens the file
// anew. Null when the file cannot be opened now.
std::shared_ptr<MovieSource> FileMovieSource(const std::string& path, const KitStreamReader& reader);

// The reader in force (the plain reader of regular files unless one was set).
const KitStreamReader& CurrentMovieStreamReader();
