// Ogg Vorbis through libvorbisfile, read from the file image in memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/sound/sound_decoder.h"

namespace {

struct VorbisMemoryReader {
  SoundBytes bytes;
  size_t pos = 0;
};

size_t VorbisReadCb(void* dst, size_t size, size_t count, void* user) {
  auto* r = static_cast<VorbisMemoryReader*>(user);
  if (size == 0) return 0;
  const size_t left = r->bytes->size() - r->pos;
  // Only whole items are copied, and dividing avoids an overflow in count * size: with 10 bytes
  // left, 5 items of 4 bytes become 2 items, or 8 bytes.
  const size_t n = std::min(count, left / size);
  std::memcpy(dst, r->bytes->data() + r->pos, n * size);
  r->pos += n * size;
  return n;
}

int VorbisSeekCb(void* user, ogg_int64_t offset, int whence) {
  auto* r = static_cast<VorbisMemoryReader*>(user);
  const int64_t size = static_cast<int64_t>(r->bytes->size());
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(r->pos) : size;
  // The offset is bounded before it is added, so the sum cannot overflow; a refused seek leaves
  // the position unchanged.
  if (offset > size || offset < -size) return -1;
  const int64_t to = base + offset;
  if (to < 0 || to > size) return -1;
  r->pos = static_cast<size_t>(to);
  return 0;
}

long VorbisTellCb(void* user) { return static_cast<long>(static_cast<VorbisMemoryReader*>(user)->pos); }

class VorbisDecoder : public SoundDecoder {
 public:
  explicit VorbisDecoder(const SoundBytes& bytes) { reader_.bytes = bytes; }
  ~VorbisDecoder() override {
    if (open_) ov_clear(&file_);
  }

  bool Open() {
    // There is no close callback because the reader is a member of the decoder, not something
    // ov_clear should release.
    const ov_callbacks callbacks{VorbisReadCb, VorbisSeekCb, nullptr, VorbisTellCb};
    if (ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks) != 0) return false;
    // Set before the checks below, so that a stream refused by them is still cleared by the
    // destructor.
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1) return false;
    rate_ = static_cast<int>(info->rate);
    sourceChannels_ = info->channels;
    channels_ = std::min(sourceChannels_, 2);
    length_ = ov_pcm_total(&file_, -1);
    // The comments are copied by their stated length rather than up to a terminating zero.
    // CreateFromBytes searches them for the loop area.
    if (const vorbis_comment* vc = ov_comment(&file_, -1))
      for (int i = 0; i < vc->comments; ++i)
        if (vc->user_comments[i]) comments_.emplace_back(vc->user_comments[i], std::max(vc->comment_lengths[i], 0));
    return length_ > 0;
  }

  int64_t Read(float* out, int64_t frames) override {
    int64_t done = 0;
    int failures = 0;
    while (done < frames) {
      float** pcm = nullptr;
      int section = 0;
      // pcm is pointed at the library's own per-channel buffers, which hold only until the next
      // call on the file, so the samples are interleaved into out at once.
      const long n = ov_read_float(&file_, &pcm, static_cast<int>(std::min<int64_t>(frames - done, 4096)), &section);
      if (n == 0) break;
      if (n < 0) {  // a damaged page: skip it, give up after a run of them
        if (++failures > 8) break;
        continue;
      }
      // A chained stream can change its channel count between links, while the output keeps the
      // count chosen in Open. A mono link in a stereo sound has its channel 0 written to both
      // sides, since min(1, 0) is 0.
      const int inChannels = ov_info(&file_, -1) ? ov_info(&file_, -1)->channels : sourceChannels_;
      for (long f = 0; f < n; ++f)
        for (int c = 0; c < channels_; ++c)
          out[(done + f) * channels_ + c] = pcm[std::min(c, inChannels - 1)][f];
      done += n;
    }
    return done;
  }

  bool Seek(int64_t frame) override { return ov_pcm_seek(&file_, frame) == 0; }

 private:
  VorbisMemoryReader reader_;
  OggVorbis_File file_{};
  bool open_ = false;
  int sourceChannels_ = 0;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenVorbisDecoder(const SoundBytes& bytes) {
  auto decoder = std::make_unique<VorbisDecoder>(bytes);
  if (!decoder->Open()) return nullptr;
  return decoder;
}
