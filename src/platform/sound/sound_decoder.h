// Decoders of sound file images, chosen by content. Every decoder hands out
// interleaved float frames of one or two channels (more channels are folded to
// their first two) and can seek to any frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using SoundBytes = std::shared_ptr<const std::vector<uint8_t>>;

class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;
  // Up to `frames` frames into `out` (frames × Channels() floats); 0 at the end.
  virtual int64_t Read(float* out, int64_t frames) = 0;
  // False when the frame cannot be reached; the position is then unspecified.
  virtual bool Seek(int64_t frame) = 0;

  int Rate() const { return rate_; }
  int Channels() const { return channels_; }
  int64_t Length() const { return length_; }  // frames
  // The stream's text comments ("KEY=value"), Ogg Vorbis only.
  const std::vector<std::string>& Comments() const { return comments_; }

 protected:
  int rate_ = 0;
  int channels_ = 0;
  int64_t length_ = 0;
  std::vector<std::string> comments_;
};

enum class SoundFormat { Unknown, Vorbis, Opus, Mp3, Sndfile };
SoundFormat DetectSoundFormat(const uint8_t* data, size_t size);

// A decoder over the file image (kept alive by the decoder), or null when the
// image is not a sound we can play (also a stream without frames or with a rate
// outside 1 Hz .. 1 MHz).
std::unique_ptr<SoundDecoder> OpenSoundDecoder(const SoundBytes& bytes);

// Decoded frames in memory.
struct PcmSound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};
std::unique_ptr<SoundDecoder> OpenPcmDecoder(std::shared_ptr<const PcmSound> pcm);

// Per-format openers (null on failure); used by OpenSoundDecoder.
std::unique_ptr<SoundDecoder> OpenVorbisDecoder(const SoundBytes& bytes);
std::unique_ptr<SoundDecoder> OpenOpusDecoder(const SoundBytes& bytes);
std::unique_ptr<SoundDecoder> OpenMp3Decoder(const SoundBytes& bytes);
std::unique_ptr<SoundDecoder> OpenSndfileDecoder(const SoundBytes& bytes);

// Copies `frames` frames of `inChannels` channels into one or two channels.
void FoldChannels(const float* in, int inChannels, float* out, int outChannels, int64_t frames);
