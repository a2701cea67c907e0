// WAV (PCM, float, ADPCM, mu-law, A-law) and the other containers libsndfile
// reads, from the file image in memory.
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sound/sound_decoder.h"

namespace {

// The read position over the file image. The callbacks keep pos within 0..size, so size - pos is
// never negative.
struct SndfileMemoryReader {
  SoundBytes bytes;
  sf_count_t pos = 0;
};

sf_count_t SndfileLengthCb(void* user) { return static_cast<sf_count_t>(static_cast<SndfileMemoryReader*>(user)->bytes->size()); }

sf_count_t SndfileSeekCb(sf_count_t offset, int whence, void* user) {
  auto* r = static_cast<SndfileMemoryReader*>(user);
  const sf_count_t size = SndfileLengthCb(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : size;
  // Bounding the offset by the size first keeps the addition below from overflowing. With 100
  // bytes and pos 40, a SEEK_CUR of -50 gives -10 and is refused, leaving pos at 40.
  if (offset > size || offset < -size) return -1;
  const sf_count_t to = base + offset;
  if (to < 0 || to > size) return -1;
  r->pos = to;
  return to;
}

sf_count_t SndfileReadCb(void* dst, sf_count_t count, void* user) {
  auto* r = static_cast<SndfileMemoryReader*>(user);
  // A read near the end comes back short: at pos 90 of 100 bytes, a request for 16 copies 10.
  const sf_count_t n = std::clamp<sf_count_t>(SndfileLengthCb(user) - r->pos, 0, count);
  std::memcpy(dst, r->bytes->data() + r->pos, static_cast<size_t>(n));
  r->pos += n;
  return n;
}

sf_count_t SndfileWriteCb(const void*, sf_count_t, void*) { return 0; }
sf_count_t SndfileTellCb(void* user) { return static_cast<SndfileMemoryReader*>(user)->pos; }

// libsndfile keeps the address of reader_ as its user pointer, so the object must stay where it
// was opened; the factory below therefore builds it on the heap before calling Open.
class SndfileDecoder : public SoundDecoder {
 public:
  explicit SndfileDecoder(const SoundBytes& bytes) { reader_.bytes = bytes; }
  ~SndfileDecoder() override {
    if (file_) sf_close(file_);
  }

  bool Open() {
    SF_VIRTUAL_IO io{SndfileLengthCb, SndfileSeekCb, SndfileReadCb, SndfileWriteCb, SndfileTellCb};
    SF_INFO info{};
    file_ = sf_open_virtual(&io, SFM_READ, &info, &reader_);
    if (!file_ || info.channels < 1 || info.samplerate < 1) return false;
    rate_ = info.samplerate;
    sourceChannels_ = info.channels;
    // Mono and stereo pass straight through; anything wider is announced as stereo and folded down
    // in Read.
    channels_ = std::min(sourceChannels_, 2);
    length_ = info.frames;
    // Integer data is read at full scale: libsndfile's float normalisation.
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return length_ > 0;
  }

  int64_t Read(float* out, int64_t frames) override {
    if (sourceChannels_ == channels_) return sf_readf_float(file_, out, frames);
    int64_t done = 0;
    while (done < frames) {
      const int64_t want = std::min<int64_t>(frames - done, 1024);
      // At most 1024 source frames are held at a time: six channels need 6144 floats, however many
      // frames the caller asks for.
      scratch_.resize(static_cast<size_t>(want * sourceChannels_));
      const sf_count_t got = sf_readf_float(file_, scratch_.data(), want);
      // The end of the data or an error ends the read early, and the frames already folded are
      // still reported.
      if (got <= 0) break;
      FoldChannels(scratch_.data(), sourceChannels_, out + done * channels_, channels_, got);
      done += got;
    }
    return done;
  }

  bool Seek(int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) == frame; }

 private:
  SndfileMemoryReader reader_;
  SNDFILE* file_ = nullptr;
  int sourceChannels_ = 0;
  std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenSndfileDecoder(const SoundBytes& bytes) {
  auto decoder = std::make_unique<SndfileDecoder>(bytes);
  if (!decoder->Open()) return nullptr;
  return decoder;
}
