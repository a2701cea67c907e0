#include "platform/sound/mixer.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

#include "platform/kit_sound.h"

namespace {
constexpr int64_t kChunk = 1024;          // frames mixed per pass
constexpr int64_t kResampleInput = 512;   // source frames fed to the resampler at once
}  // namespace

Voice::Voice(std::shared_ptr<const void> data, std::unique_ptr<SoundDecoder> decoder)
    : data_(std::move(data)), decoder_(std::move(decoder)) {
  channels_ = decoder_->Channels();
  rate_ = decoder_->Rate();
  int error = 0;
  resampler_ = speex_resampler_init(static_cast<spx_uint32_t>(channels_), static_cast<spx_uint32_t>(rate_),
                                    KIT_MIX_RATE, KIT_RESAMPLER_QUALITY, &error);
  // The filter's own delay is skipped, so a voice starts on its first sample.
  if (resampler_) speex_resampler_skip_zeros(resampler_);
  input_.resize(static_cast<size_t>(kResampleInput * channels_));
  scratch_.resize(static_cast<size_t>(kChunk * channels_));
}

Voice::~Voice() {
  if (resampler_) speex_resampler_destroy(resampler_);
}

void Voice::SeekSource(int64_t frame) {
  frame = std::clamp<int64_t>(frame, 0, decoder_->Length());
  if (!decoder_->Seek(frame)) decoder_->Seek(0), frame = 0;
  pos_ = frame;
}

void Voice::Restart(int64_t frame) {
  SeekSource(frame);
  inputOffset_ = inputFrames_ = 0;
  if (resampler_) {
    speex_resampler_reset_mem(resampler_);
    speex_resampler_skip_zeros(resampler_);
  }
}

void Voice::SetRate(int hz) {
  rate_ = hz;
  if (resampler_) speex_resampler_set_rate(resampler_, static_cast<spx_uint32_t>(hz), KIT_MIX_RATE);
}

// Source frames in playing order: a looping voice goes back to its loop start
// at its loop end. A loop end past the stream is the stream's end, a loop start
// at or past the loop end loops from 0, and a voice never loops zero frames.
int64_t Voice::PullSource(float* out, int64_t frames) {
  const int64_t length = decoder_->Length();
  const int64_t end = (loopEnd_ < 0 || loopEnd_ > length) ? length : loopEnd_;
  const int64_t start = loopStart_ >= end ? 0 : std::max<int64_t>(loopStart_, 0);
  int64_t done = 0;
  int emptyReads = 0;
  while (done < frames) {
    const int64_t limit = looping_ ? end : length;
    const int64_t want = std::min(frames - done, limit - pos_);
    int64_t got = want > 0 ? decoder_->Read(out + done * channels_, want) : 0;
    if (got > 0) {
      pos_ += got;
      done += got;
      emptyReads = 0;
      continue;
    }
    // The end (or a stream shorter than it said): loop back or finish.
    if (!looping_ || end <= start || ++emptyReads > 1) break;
    SeekSource(start);  // the resampler's history runs on across the seam
  }
  return done;
}

// Frames at the output rate, in the voice's channel count; fewer at the end.
int64_t Voice::Produce(float* out, int64_t frames) {
  if (rate_ == KIT_MIX_RATE || !resampler_) return PullSource(out, frames);
  int64_t done = 0;
  while (done < frames) {
    if (inputFrames_ == 0) {
      inputFrames_ = PullSource(input_.data(), kResampleInput);
      inputOffset_ = 0;
      if (inputFrames_ == 0) break;
    }
    spx_uint32_t inLen = static_cast<spx_uint32_t>(inputFrames_);
    spx_uint32_t outLen = static_cast<spx_uint32_t>(frames - done);
    speex_resampler_process_interleaved_float(resampler_, input_.data() + inputOffset_ * channels_, &inLen,
                                              out + done * channels_, &outLen);
    inputOffset_ += inLen;
    inputFrames_ -= inLen;
    done += outLen;
    if (inLen == 0 && outLen == 0) break;
  }
  return done;
}

namespace {

// Steady gains: plain loops the compiler vectorises.
void AddSteady(const float* src, int channels, float left, float right, float* dst, int64_t frames) {
  if (channels == 2) {
    for (int64_t f = 0; f < frames; ++f) {
      dst[f * 2] += src[f * 2] * left;
      dst[f * 2 + 1] += src[f * 2 + 1] * right;
    }
  } else {
    for (int64_t f = 0; f < frames; ++f) {
      dst[f * 2] += src[f] * left;
      dst[f * 2 + 1] += src[f] * right;
    }
  }
}

}  // namespace

void Voice::MixInto(float* out, int64_t frames) {
  int64_t done = 0;
  while (done < frames && playing_) {
    const int64_t want = std::min(frames - done, kChunk);
    const int64_t got = Produce(scratch_.data(), want);
    const float* src = scratch_.data();
    float* dst = out + done * 2;
    int64_t f = 0;
    for (; f < got && rampLeft_ > 0; ++f) {
      gain_[0] += step_[0];
      gain_[1] += step_[1];
      if (--rampLeft_ == 0) gain_[0] = target_[0], gain_[1] = target_[1];
      dst[f * 2] += src[f * channels_] * gain_[0];
      dst[f * 2 + 1] += src[f * channels_ + channels_ - 1] * gain_[1];
    }
    AddSteady(src + f * channels_, channels_, gain_[0], gain_[1], dst + f * 2, got - f);
    done += got;
    if (got < want) playing_ = false;
  }
  status.position.store(pos_ - inputFrames_, std::memory_order_relaxed);
  status.playing.store(playing_, std::memory_order_relaxed);
}

Mixer::Mixer() : commands_(8192), returned_(8192), captured_(KIT_MIX_RATE * KIT_MIX_CHANNELS * 4) {
  voices_.reserve(4096);
  unreturned_.reserve(4096);
}

Mixer::~Mixer() {
  for (Voice* v : voices_) delete v;
  for (Voice* v : unreturned_) delete v;
  while (Voice* v = TakeReturned()) delete v;
}

Voice* Mixer::TakeReturned() {
  Voice* voice = nullptr;
  return returned_.Pop(&voice) ? voice : nullptr;
}

void Mixer::Apply(const MixerCommand& c) {
  Voice* v = c.voice;
  switch (c.kind) {
    case MixerCommand::Add:
      voices_.push_back(v);
      break;
    case MixerCommand::Remove:
      voices_.erase(std::remove(voices_.begin(), voices_.end(), v), voices_.end());
      unreturned_.push_back(v);
      return;  // the game thread no longer reads its status
    case MixerCommand::RemoveAll: {
      auto lasting = std::stable_partition(voices_.begin(), voices_.end(), [](Voice* each) { return each->lasting; });
      unreturned_.insert(unreturned_.end(), lasting, voices_.end());
      voices_.erase(lasting, voices_.end());
      return;
    }
    case MixerCommand::Start:
      v->looping_ = c.a != 0;
      if (c.b != 0) v->Restart(0);
      else if (!v->playing_) v->Restart(v->pos_ - v->inputFrames_);
      v->playing_ = true;
      v->rampLeft_ = 0;  // a sound starts at its volume, unramped
      v->gain_[0] = v->target_[0];
      v->gain_[1] = v->target_[1];
      break;
    case MixerCommand::Stop:
      v->playing_ = false;
      break;
    case MixerCommand::Gain:
      v->target_[0] = c.left;
      v->target_[1] = c.right;
      if (!v->playing_) {
        v->gain_[0] = c.left, v->gain_[1] = c.right, v->rampLeft_ = 0;
      } else {
        v->rampLeft_ = KIT_GAIN_RAMP_FRAMES;
        v->step_[0] = (c.left - v->gain_[0]) / KIT_GAIN_RAMP_FRAMES;
        v->step_[1] = (c.right - v->gain_[1]) / KIT_GAIN_RAMP_FRAMES;
      }
      break;
    case MixerCommand::Rate:
      v->SetRate(static_cast<int>(c.a));
      break;
    case MixerCommand::Position:
      v->Restart(c.a);
      break;
    case MixerCommand::Loop:
      v->loopStart_ = c.a;
      v->loopEnd_ = c.b;
      break;
  }
  v->status.position.store(v->pos_ - v->inputFrames_, std::memory_order_relaxed);
  v->status.playing.store(v->playing_, std::memory_order_relaxed);
  v->status.appliedSerial.store(c.serial, std::memory_order_release);
}

void Mixer::Render(float* out, int64_t frames) {
  MixerCommand command;
  while (commands_.Pop(&command)) Apply(command);
  while (!unreturned_.empty() && returned_.Push(unreturned_.back())) unreturned_.pop_back();
  std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * KIT_MIX_CHANNELS);
  // A call for no time only applies the commands (the game thread makes one
  // before every command it sends): going through every loaded voice then
  // would make loading n sounds cost n * n. A voice mixed for no time changes
  // nothing, as Apply has already published its status.
  //   A headless game preloading 4,000 / 8,000 sound effects one by one in
  //   its first frame (user CPU of the whole run, load 8 to 13 on the 8
  //   cores): 0.40 / 1.79 s -> 0.20 / 0.36 s (16,000: 0.47 s).
  if (frames > 0)
    for (Voice* v : voices_)
      if (v->playing_) v->MixInto(out, frames);
  rendered_.fetch_add(frames, std::memory_order_relaxed);
  if (capture_.load(std::memory_order_relaxed))
    for (int64_t i = 0; i < frames * KIT_MIX_CHANNELS; ++i)
      if (!captured_.Push(out[i])) break;
}
