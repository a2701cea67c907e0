// Ogg Opus through opusfile; always 48 kHz.
#include <opusfile.h>

#include <algorithm>

#include "platform/sound/sound_decoder.h"

namespace {

class OggOpusDecoder : public SoundDecoder {
 public:
  explicit OggOpusDecoder(const SoundBytes& bytes) : bytes_(bytes) {}
  // op_open_memory reads the buffer in place, so the file must be freed while bytes_ still holds
  // it; members are destroyed only after this body.
  ~OggOpusDecoder() override {
    if (file_) op_free(file_);
  }

  bool Open() {
    int error = 0;
    file_ = op_open_memory(bytes_->data(), bytes_->size(), &error);
    if (!file_) return false;
    rate_ = 48000;
    // Always stereo: the links of a chained stream may differ in channel count.
    channels_ = 2;
    // A failed op_pcm_total gives a negative code, which the test below refuses along with an
    // empty stream.
    length_ = op_pcm_total(file_, -1);
    return length_ > 0;
  }

  int64_t Read(float* out, int64_t frames) override {
    int64_t done = 0;
    int failures = 0;
    while (done < frames) {
      // 5760 frames are 120 ms, the longest Opus packet. The buffer size is passed in floats, the
      // result comes back in frames.
      const int want = static_cast<int>(std::min<int64_t>(frames - done, 5760));
      const int n = op_read_float_stereo(file_, out + done * 2, want * 2);
      if (n == 0) break;
      if (n < 0) {
        if (++failures > 8) break;
        continue;
      }
      done += n;
    }
    return done;
  }

  bool Seek(int64_t frame) override { return op_pcm_seek(file_, frame) == 0; }

 private:
  SoundBytes bytes_;
  OggOpusFile* file_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenOpusDecoder(const SoundBytes& bytes) {
  auto decoder = std::make_unique<OggOpusDecoder>(bytes);
  if (!decoder->Open()) return nullptr;
  return decoder;
}
