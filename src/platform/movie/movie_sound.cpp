#include "platform/movie/movie_sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/kit_sound.h"
#include "platform/movie/movie_demux.h"
#include "platform/movie/movie_keep.h"

namespace {

// Track rates accepted: the conversion to the mixer's rate stays bounded.
constexpr int kMinTrackRate = 1000;
constexpr int kMaxTrackRate = 384000;
// Output frames of one decoded frame at most, and decoded frames tried for
// one refill: a hostile track cannot make the mixer allocate or loop without end.
constexpr int64_t kMaxConvertedFrames = int64_t{1} << 20;
constexpr int kMaxEmptyFrames = 64;
// Frames one read of a track takes while keeping it whole.
constexpr int64_t kKeepChunkFrames = 4096;

class MovieSoundDecoder : public SoundDecoder {
 public:
  MovieSoundDecoder(std::shared_ptr<const MovieSource> source, int64_t lengthFrames) : source_(std::move(source)) {
    rate_ = KIT_MIX_RATE;
    channels_ = KIT_MIX_CHANNELS;
    length_ = std::max<int64_t>(lengthFrames, 0);
  }
  ~MovieSoundDecoder() override {
    av_frame_free(&taken_);
    swr_free(&swr_);
    av_channel_layout_uninit(&inLayout_);
  }

  // Reads the frames the pictures' demuxer decoded instead of a demuxer of its own.
  void ReadDecoded(std::unique_ptr<MovieSoundFrames> decoded) { decoded_ = std::move(decoded); }

  bool Rewind() {
    decoded_.reset();
    av_frame_free(&taken_);
    demux_.reset();
    swr_free(&swr_);
    demux_ = MovieDemux::Open(*source_, AVMEDIA_TYPE_AUDIO);
    pendingOffset_ = pendingFrames_ = 0;
    pos_ = 0;
    ended_ = !demux_;
    return demux_ != nullptr;
  }

  // Decodes the whole track into memory when it fits: playing and rewinding
  // then read memory, without opening the container and a decoder again
  // (with the pictures kept too, the movie fuzz target's seeds under ASan
  // went from 257 to 310 runs per CPU-second). When it does not fit the
  // decoder goes back to the start and decodes as it plays; false when it
  // cannot. The demuxer stays, at the end: a movie holds its file while it
  // lives.
  bool KeepWhole() {
    // A movie longer than what is kept most likely has a track as long.
    const size_t limit = MovieKeeping().soundSamples;
    if (length_ > static_cast<int64_t>(limit) / channels_) return true;
    std::vector<float> all;
    for (;;) {
      const size_t at = all.size();
      if (at > limit) return Rewind();
      all.resize(at + static_cast<size_t>(kKeepChunkFrames * channels_));
      const int64_t got = Read(all.data() + at, kKeepChunkFrames);
      all.resize(at + static_cast<size_t>(got * channels_));
      if (got == kKeepChunkFrames) continue;
      // Short of the end, a run of frames without samples: a later read
      // goes on from there, which a kept track cannot mirror.
      if (!ended_) return Rewind();
      break;
    }
    all.shrink_to_fit();
    kept_ = std::move(all);
    keptWhole_ = true;
    decoded_.reset();
    av_frame_free(&taken_);
    swr_free(&swr_);
    pendingOffset_ = pendingFrames_ = 0;
    pos_ = 0;
    return true;
  }

  int64_t Read(float* out, int64_t frames) override {
    if (keptWhole_) return ReadKept(out, frames);
    int64_t done = 0;
    while (done < frames) {
      if (pendingOffset_ == pendingFrames_ && !Refill()) break;
      const int64_t n = std::min(frames - done, pendingFrames_ - pendingOffset_);
      std::memcpy(out + done * channels_, pending_.data() + pendingOffset_ * channels_,
                  static_cast<size_t>(n * channels_) * sizeof(float));
      pendingOffset_ += n;
      pos_ += n;
      done += n;
    }
    return done;
  }

  // A target past the end of the track is reached too: the track is silent there.
  bool Seek(int64_t frame) override {
    if (keptWhole_) {
      pos_ = std::max<int64_t>(frame, 0);
      return true;
    }
    if (frame < pos_ && !Rewind()) return false;
    while (pos_ < frame) {
      if (pendingOffset_ == pendingFrames_ && !Refill()) {
        pos_ = frame;
        break;
      }
      const int64_t n = std::min(frame - pos_, pendingFrames_ - pendingOffset_);
      pendingOffset_ += n;
      pos_ += n;
    }
    return true;
  }

 private:
  int64_t ReadKept(float* out, int64_t frames) {
    const int64_t total = static_cast<int64_t>(kept_.size()) / channels_;
    const int64_t n = std::max<int64_t>(0, std::min(frames, total - pos_));
    if (n > 0)
      std::memcpy(out, kept_.data() + pos_ * channels_, static_cast<size_t>(n * channels_) * sizeof(float));
    pos_ += n;
    return n;
  }

  // The next converted frames into `pending_`; false at the end of the track.
  bool Refill() {
    pendingOffset_ = pendingFrames_ = 0;
    for (int tries = 0; tries < kMaxEmptyFrames && !ended_; ++tries) {
      if (const AVFrame* f = NextFrame()) {
        if (!Convert(f)) ended_ = true;
      } else {
        ended_ = true;
        Drain();
      }
      if (pendingFrames_ > 0) return true;
    }
    return false;
  }

  const AVFrame* NextFrame() {
    if (!decoded_) return demux_->DecodeNext() ? demux_->Frame() : nullptr;
    av_frame_free(&taken_);
    if (decoded_->frames.empty()) return nullptr;
    taken_ = decoded_->frames.front();
    decoded_->frames.pop_front();
    return taken_;
  }

  bool SetUpConversion(const AVFrame* f) {
    if (f->sample_rate < kMinTrackRate || f->sample_rate > kMaxTrackRate || f->ch_layout.nb_channels <= 0) return false;
    if (swr_ && f->sample_rate == inRate_ && f->format == inFormat_ &&
        av_channel_layout_compare(&f->ch_layout, &inLayout_) == 0)
      return true;
    swr_free(&swr_);
    av_channel_layout_uninit(&inLayout_);
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout_, f->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&inLayout_, &f->ch_layout) < 0) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, KIT_MIX_RATE, &inLayout_,
                            static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0)
      return false;
    // The layout compared above is the frame's own, not the default stood in for it.
    av_channel_layout_uninit(&inLayout_);
    av_channel_layout_copy(&inLayout_, &f->ch_layout);
    inRate_ = f->sample_rate;
    inFormat_ = f->format;
    return true;
  }

  bool Convert(const AVFrame* f) {
    if (!SetUpConversion(f)) return false;
    const int64_t room = swr_get_out_samples(swr_, f->nb_samples);
    if (room < 0 || room > kMaxConvertedFrames) return false;
    return Output(const_cast<const uint8_t**>(f->extended_data), f->nb_samples, static_cast<int>(room));
  }

  // What the converter still holds at the end of the track.
  void Drain() {
    if (!swr_) return;
    const int64_t room = swr_get_out_samples(swr_, 0);
    if (room > 0 && room <= kMaxConvertedFrames) Output(nullptr, 0, static_cast<int>(room));
  }

  bool Output(const uint8_t** in, int inFrames, int room) {
    pending_.resize(static_cast<size_t>(std::max(room, 1)) * KIT_MIX_CHANNELS);
    uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data());
    const int got = swr_convert(swr_, &out, room, in, inFrames);
    if (got < 0) return false;
    pendingFrames_ = got;
    return true;
  }

  std::shared_ptr<const MovieSource> source_;
  std::unique_ptr<MovieDemux> demux_;
  std::unique_ptr<MovieSoundFrames> decoded_;  // instead of demux_ until a rewind
  AVFrame* taken_ = nullptr;                   // the last one taken from decoded_
  SwrContext* swr_ = nullptr;
  AVChannelLayout inLayout_{};
  int inRate_ = 0;
  int inFormat_ = -1;
  std::vector<float> pending_;
  int64_t pendingOffset_ = 0, pendingFrames_ = 0;
  int64_t pos_ = 0;  // the next output frame Read gives
  bool ended_ = false;
  std::vector<float> kept_;  // the whole converted track, with keptWhole_
  bool keptWhole_ = false;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenMovieSound(std::shared_ptr<const MovieSource> source, int64_t lengthFrames,
                                             std::unique_ptr<MovieSoundFrames> decoded) {
  if (!source || lengthFrames <= 0) return nullptr;
  auto decoder = std::make_unique<MovieSoundDecoder>(std::move(source), lengthFrames);
  if (decoded) decoder->ReadDecoded(std::move(decoded));
  else if (!decoder->Rewind()) return nullptr;
  if (!decoder->KeepWhole()) return nullptr;
  return decoder;
}
