// MP3 through libmpg123 (gapless: encoder delay and padding are removed), read
// from the file image in memory.
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sound/sound_decoder.h"

namespace {

struct Mp3MemoryReader {
  SoundBytes bytes;
  int64_t pos = 0;
};

// Copies at most what is left; at the end of the image it returns 0, which mpg123 takes as end of
// file.
mpg123_ssize_t Mp3ReadCb(void* user, void* dst, size_t count) {
  auto* r = static_cast<Mp3MemoryReader*>(user);
  const int64_t left = static_cast<int64_t>(r->bytes->size()) - r->pos;
  const size_t n = static_cast<size_t>(std::clamp<int64_t>(left, 0, static_cast<int64_t>(count)));
  std::memcpy(dst, r->bytes->data() + r->pos, n);
  r->pos += static_cast<int64_t>(n);
  return static_cast<mpg123_ssize_t>(n);
}

off_t Mp3SeekCb(void* user, off_t offset, int whence) {
  auto* r = static_cast<Mp3MemoryReader*>(user);
  const int64_t size = static_cast<int64_t>(r->bytes->size());
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : size;
  // Checked before the addition, so that base + offset cannot overflow. The end itself is a valid
  // position: in 1000 bytes, offset 0 from SEEK_END gives 1000.
  if (offset > size || offset < -size) return -1;
  const int64_t to = base + offset;
  if (to < 0 || to > size) return -1;
  r->pos = to;
  return static_cast<off_t>(to);
}

// The outcome of the one initialisation is kept, so after a failure every later open fails as
// well.
bool LibraryReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
  return ready;
}

class Mp3Decoder : public SoundDecoder {
 public:
  explicit Mp3Decoder(const SoundBytes& bytes) { reader_.bytes = bytes; }
  // The handle is null if Open stopped early. The reader it points to is a member, so it outlives
  // the close here.
  ~Mp3Decoder() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  // The order matters: flags, accepted formats and reader callbacks are set before the stream is
  // opened, and the length is read only after the scan.
  bool Open() {
    if (!LibraryReady()) return false;
    handle_ = mpg123_new(nullptr, nullptr);
    if (!handle_) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // The info frame carries the encoder delay and padding that gapless decoding trims, so it must
    // not be skipped.
    mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
    mpg123_format_none(handle_);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
      mpg123_format(handle_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(handle_, Mp3ReadCb, Mp3SeekCb, nullptr) != MPG123_OK) return false;
    // mpg123 keeps this pointer, so the decoder must stay at its address once opened.
    if (mpg123_open_handle(handle_, &reader_) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
    // The format stays fixed from here on, whatever later frames say.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, MPG123_ENC_FLOAT_32);
    // Walks the whole stream to make the length exact instead of estimated; the seek below returns
    // to the first frame.
    if (mpg123_scan(handle_) != MPG123_OK) return false;
    rate_ = static_cast<int>(rate);
    channels_ = channels;
    length_ = mpg123_length(handle_);
    return length_ > 0 && mpg123_seek(handle_, 0, SEEK_SET) == 0;
  }

  // Returns fewer frames than asked for at the end of the stream or after repeated failures.
  int64_t Read(float* out, int64_t frames) override {
    const size_t frameBytes = sizeof(float) * channels_;
    int64_t done = 0;
    int failures = 0;
    while (done < frames) {
      size_t got = 0;
      const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + done * channels_),
                                     static_cast<size_t>(frames - done) * frameBytes, &got);
      done += static_cast<int64_t>(got / frameBytes);
      if (result == MPG123_DONE) break;
      if (result == MPG123_NEW_FORMAT || result == MPG123_OK) {
        // Successful calls that bring no data count along with errors, and the count is not reset
        // within a call: the ninth ends the loop.
        if (got == 0 && ++failures > 8) break;
        continue;
      }
      if (++failures > 8) break;
    }
    return done;
  }

  bool Seek(int64_t frame) override { return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

 private:
  Mp3MemoryReader reader_;
  mpg123_handle* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenMp3Decoder(const SoundBytes& bytes) {
  auto decoder = std::make_unique<Mp3Decoder>(bytes);
  if (!decoder->Open()) return nullptr;
  return decoder;
}
