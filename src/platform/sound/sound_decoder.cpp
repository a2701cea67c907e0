/*
 * Recognises a sound's format from its leading bytes, opens the matching decoder and refuses
 * results outside the limits on length, rate and channels. The bytes decide, never a file name.
 * Samples already decoded take another way in, through OpenPcmDecoder, which serves them from
 * memory behind the same SoundDecoder interface.
 */
#include "platform/sound/sound_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxRate = 1000000;

bool StartsWith(const uint8_t* data, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  return size >= n && std::memcmp(data, text, n) == 0;
}

// An Ogg stream names its codec in the first packet of its first page.
SoundFormat OggCodec(const uint8_t* data, size_t size) {
  // Only the first 512 bytes are searched, and the loop bound keeps the eight-byte compare inside
  // them.
  const size_t scan = std::min<size_t>(size, 512);
  for (size_t i = 0; i + 8 <= scan; ++i) {
    if (std::memcmp(data + i, "\x01vorbis", 7) == 0) return SoundFormat::Vorbis;
    if (std::memcmp(data + i, "OpusHead", 8) == 0) return SoundFormat::Opus;
  }
  return SoundFormat::Unknown;
}

// Reads three bytes, so the caller checks the size first. The sync bits alone are weak evidence,
// so the reserved version, layer and rate values and bitrate index 15 are ruled out too: FF FB 90
// passes with version 3, layer 1, bitrate 9, rate 0.
bool IsMpegFrameHeader(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int version = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3;
  const int bitrate = p[2] >> 4, rate = (p[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

}  // namespace

SoundFormat DetectSoundFormat(const uint8_t* data, size_t size) {
  if (!data) return SoundFormat::Unknown;
  if (StartsWith(data, size, "OggS")) return OggCodec(data, size);
  if (StartsWith(data, size, "RIFF") || StartsWith(data, size, "RIFX") || StartsWith(data, size, "RF64") ||
      StartsWith(data, size, "FORM") || StartsWith(data, size, "fLaC"))
    return SoundFormat::Sndfile;
  // A tag stands before the first MPEG frame, so the frame test below would miss such a file.
  if (StartsWith(data, size, "ID3")) return SoundFormat::Mp3;
  if (size >= 4 && IsMpegFrameHeader(data)) return SoundFormat::Mp3;
  return SoundFormat::Unknown;
}

std::unique_ptr<SoundDecoder> OpenSoundDecoder(const SoundBytes& bytes) {
  if (!bytes || bytes->empty()) return nullptr;
  std::unique_ptr<SoundDecoder> decoder;
  switch (DetectSoundFormat(bytes->data(), bytes->size())) {
    case SoundFormat::Vorbis: decoder = OpenVorbisDecoder(bytes); break;
    case SoundFormat::Opus: decoder = OpenOpusDecoder(bytes); break;
    case SoundFormat::Mp3: decoder = OpenMp3Decoder(bytes); break;
    case SoundFormat::Sndfile: decoder = OpenSndfileDecoder(bytes); break;
    case SoundFormat::Unknown: return nullptr;
  }
  // A decoder that opened can still be unusable: an empty stream or more than two channels is
  // refused here, before a voice sizes its buffers from these values.
  if (!decoder || decoder->Length() <= 0 || decoder->Rate() < 1 || decoder->Rate() > kMaxRate ||
      decoder->Channels() < 1 || decoder->Channels() > 2)
    return nullptr;
  return decoder;
}

// Keeps the first outChannels samples of each frame and drops the rest, without mixing them in.
// outChannels must not exceed inChannels: from 6 to 2, frame 1 takes in[6] and in[7].
void FoldChannels(const float* in, int inChannels, float* out, int outChannels, int64_t frames) {
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < outChannels; ++c) out[f * outChannels + c] = in[f * inChannels + c];
}

namespace {

// Shares ownership of the samples but has its own position, so several decoders can play one
// PcmSound at once.
class PcmDecoder : public SoundDecoder {
 public:
  explicit PcmDecoder(std::shared_ptr<const PcmSound> pcm) : pcm_(std::move(pcm)) {
    rate_ = pcm_->rate;
    channels_ = pcm_->channels;
    length_ = pcm_->Frames();
  }
  int64_t Read(float* out, int64_t frames) override {
    // Fewer frames than asked near the end, then 0; `frames` must not be negative.
    const int64_t n = std::clamp<int64_t>(length_ - pos_, 0, frames);
    std::memcpy(out, pcm_->samples.data() + pos_ * channels_, sizeof(float) * n * channels_);
    pos_ += n;
    return n;
  }
  bool Seek(int64_t frame) override {
    // Seeking to exactly length_ is allowed, and the next Read returns 0.
    if (frame < 0 || frame > length_) return false;
    pos_ = frame;
    return true;
  }

 private:
  std::shared_ptr<const PcmSound> pcm_;
  int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenPcmDecoder(std::shared_ptr<const PcmSound> pcm) {
  if (!pcm || pcm->channels < 1) return nullptr;
  return std::make_unique<PcmDecoder>(std::move(pcm));
}
