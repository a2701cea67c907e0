/*
 * Serves a movie's bytes as seekable streams, from a shared block of memory or from a file. A
 * source only knows where the bytes are; each stream it opens keeps a position of its own, and
 * both kinds check seeks with the same arithmetic. File access goes through a table of five
 * functions, either one installed by the caller or the plain descriptor calls below. A file source
 * copies that table when it is made, so installing another affects only sources made from it
 * later.
 */
#include "platform/movie/movie_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"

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
  // The end itself is a valid target, anything past it is refused: with size 100 and position 90,
  // an offset of 10 gives 100, while 20 gives -1. The builtin catches a sum that does not fit in
  // 64 bits before it is compared.
  if (__builtin_add_overflow(base, offset, &to) || to < 0 || to > size) return -1;
  return to;
}

class MemoryStream : public MovieByteStream {
 public:
  explicit MemoryStream(std::shared_ptr<const std::vector<uint8_t>> bytes) : bytes_(std::move(bytes)) {}
  int Read(uint8_t* buffer, int size) override {
    // Seeks keep pos_ within 0..size, so this reaches 0 at the end and does not go below it.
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
  // Streams share ownership of the one buffer, so opening another copies no bytes and a stream may
  // outlive its source.
  std::unique_ptr<MovieByteStream> OpenStream() const override { return std::make_unique<MemoryStream>(bytes_); }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

// ---- files through a stream reader -------------------------------------------------

class FileStream : public MovieByteStream {
 public:
  // Takes over the open handle, which must stand at offset 0 to match pos_; the destructor closes
  // it.
  FileStream(const KitStreamReader& reader, intptr_t stream, int64_t size)
      : reader_(reader), stream_(stream), size_(size) {}
  ~FileStream() override { reader_.close(stream_); }
  int Read(uint8_t* buffer, int size) override {
    if (size <= 0 || pos_ >= size_) return 0;
    // Bounded by the size measured at opening: with 10 bytes left, a request for 4096 asks for 10,
    // and bytes appended to the file later are not read.
    const int64_t got = reader_.read(stream_, buffer, std::min<int64_t>(size, size_ - pos_));
    if (got <= 0) return 0;
    pos_ += got;
    return static_cast<int>(got);
  }
  int64_t Seek(int64_t offset, int whence) override {
    const int64_t to = SeekTarget(pos_, size_, offset, whence);
    // The checked target is absolute, hence origin 0. pos_ changes only after the reader has
    // moved, so a refused seek leaves it as it was.
    if (to < 0 || reader_.seek(stream_, to, 0) != 0) return -1;
    pos_ = to;
    return to;
  }
  int64_t Size() override { return size_; }

 private:
  const KitStreamReader reader_;
  const intptr_t stream_;
  const int64_t size_;
  int64_t pos_ = 0;
};

class FileSource : public MovieSource {
 public:
  FileSource(std::string path, const KitStreamReader& reader) : path_(std::move(path)), reader_(reader) {}
  std::unique_ptr<MovieByteStream> OpenStream() const override {
    const intptr_t stream = reader_.open(path_.c_str());
    if (!stream) return nullptr;
    int64_t size = -1;
    // The length is found by going to the end and asking for the position; the stream must then
    // return to the start before it is handed over.
    if (reader_.seek(stream, 0, 2) == 0) size = reader_.tell(stream);
    if (size < 0 || reader_.seek(stream, 0, 0) != 0) {
      reader_.close(stream);
      return nullptr;
    }
    return std::make_unique<FileStream>(reader_, stream, size);
  }

 private:
  const std::string path_;
  const KitStreamReader reader_;
};

// Without the game's reader only regular files are read: a FIFO or a device
// would block or never end. A stream is its descriptor + 1 (0 means none).
int Descriptor(intptr_t stream) { return static_cast<int>(stream - 1); }

intptr_t PlainOpen(const char* path) {
  const int fd = path ? OpenRegularFile(path, O_RDONLY) : -1;
  // Descriptor 0 is valid, so it becomes handle 1 and stays distinct from a failed open.
  return fd < 0 ? 0 : static_cast<intptr_t>(fd) + 1;
}

int64_t PlainRead(intptr_t stream, void* buffer, int64_t size) {
  for (;;) {
    const ssize_t n = ::read(Descriptor(stream), buffer, static_cast<size_t>(size));
    // A signal interrupted the call before any byte was read, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : n;
  }
}

int PlainSeek(intptr_t stream, int64_t offset, int origin) {
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  return whence >= 0 && ::lseek(Descriptor(stream), offset, whence) >= 0 ? 0 : -1;
}

int64_t PlainTell(intptr_t stream) { return ::lseek(Descriptor(stream), 0, SEEK_CUR); }

void PlainClose(intptr_t stream) { ::close(Descriptor(stream)); }

constexpr KitStreamReader kPlainReader = {PlainOpen, PlainRead, PlainSeek, PlainTell, PlainClose};

// Set and read on the game thread only; streams keep their own copy.
KitStreamReader g_reader = kPlainReader;
bool g_readerSet = false;

}  // namespace

void SetMovieStreamReader(const KitStreamReader* reader) {
  // A table missing any of its five functions counts as none, and the plain reader is restored.
  const bool whole = reader && reader->open && reader->read && reader->seek && reader->tell && reader->close;
  g_reader = whole ? *reader : kPlainReader;
  g_readerSet = whole;
}

bool MovieStreamReaderSet() { return g_readerSet; }

const KitStreamReader& CurrentMovieStreamReader() { return g_reader; }

std::shared_ptr<MovieSource> FileMovieSource(const std::string& path, const KitStreamReader& reader) {
  auto source = std::make_shared<FileSource>(path, reader);
  // The file must be there now; later streams of it are the decoders'.
  if (!source->OpenStream()) return nullptr;
  return source;
}

std::shared_ptr<MovieSource> MemoryMovieSource(std::vector<uint8_t> bytes) {
  return std::make_shared<MemorySource>(std::move(bytes));
}
