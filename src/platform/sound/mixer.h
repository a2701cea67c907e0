// The mixer: voices pulled from decoders, resampled where their rate differs
// from the output rate, summed into interleaved stereo float.
//
// The game thread owns the Mixer object's queues' producer ends; Render runs on
// the audio thread (the device callback) or, without one, on the game thread.
// Voices are made on the game thread, handed over with an Add command, and
// handed back through the return queue after a Remove, so that their data is
// freed on the game thread and never while the audio thread might read it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/sound_decoder.h"
#include "platform/sound/spsc_queue.h"

struct SpeexResamplerState_;

// What the game thread may read of a voice while it owns its handle.
struct VoiceStatus {
  std::atomic<bool> playing{false};
  std::atomic<int64_t> position{0};      // source frames
  std::atomic<uint64_t> appliedSerial{0};  // the last command the mixer applied
};

class Voice {
 public:
  // `data` keeps the sound's bytes or decoded frames alive as long as the voice.
  Voice(std::shared_ptr<const void> data, std::unique_ptr<SoundDecoder> decoder);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  VoiceStatus status;
  // Survives RemoveAll (the MIDI synthesiser's voice).
  bool lasting = false;

 private:
  friend class Mixer;
  int64_t PullSource(float* out, int64_t frames);
  int64_t Produce(float* out, int64_t frames);
  void MixInto(float* out, int64_t frames);
  void SeekSource(int64_t frame);  // the decoder only
  void Restart(int64_t frame);     // the decoder and the resampler
  void SetRate(int hz);

  std::shared_ptr<const void> data_;
  std::unique_ptr<SoundDecoder> decoder_;
  SpeexResamplerState_* resampler_ = nullptr;
  int channels_ = 1;
  int rate_ = 0;         // playback rate in force
  bool playing_ = false;
  bool looping_ = false;
  int64_t pos_ = 0;      // next source frame the decoder gives
  int64_t loopStart_ = 0;
  int64_t loopEnd_ = -1;
  // Gains: current, target, step per frame while a ramp runs.
  float gain_[2] = {1.0f, 1.0f};
  float target_[2] = {1.0f, 1.0f};
  float step_[2] = {0.0f, 0.0f};
  int rampLeft_ = 0;
  // Source frames waiting for the resampler.
  std::vector<float> input_;
  int64_t inputOffset_ = 0;
  int64_t inputFrames_ = 0;
  std::vector<float> scratch_;
};

struct MixerCommand {
  enum Kind { Add, Remove, RemoveAll, Start, Stop, Gain, Rate, Position, Loop };
  Kind kind = Add;
  Voice* voice = nullptr;
  uint64_t serial = 0;
  int64_t a = 0, b = 0;   // Start: looping, from-top flag; Position: frame; Loop: start, end; Rate: Hz
  float left = 0, right = 0;
};

class Mixer {
 public:
  Mixer();
  // Only once no thread renders any more: deletes every voice it still holds.
  ~Mixer();
  // Game thread. False when the queue is full: push again later.
  bool Send(const MixerCommand& command) { return commands_.Push(command); }
  // Game thread: a voice the mixer no longer holds, to delete; null when none.
  Voice* TakeReturned();
  // Game thread: mixed frames handed back for capture (only while capturing).
  bool TakeCaptured(float* sample) { return captured_.Pop(sample); }
  void SetCapture(bool on) { capture_.store(on, std::memory_order_relaxed); }
  // Frames rendered so far, by whichever thread renders.
  int64_t Rendered() const { return rendered_.load(std::memory_order_relaxed); }

  // Audio thread (or the game thread without a device): applies the waiting
  // commands, then mixes `frames` frames into `out` (overwritten).
  void Render(float* out, int64_t frames);

 private:
  void Apply(const MixerCommand& c);

  SpscQueue<MixerCommand> commands_;
  SpscQueue<Voice*> returned_;
  SpscQueue<float> captured_;
  std::atomic<bool> capture_{false};
  std::atomic<int64_t> rendered_{0};
  std::vector<Voice*> voices_;
  std::vector<Voice*> unreturned_;  // removed voices waiting for room in the return queue
};

// libspeexdsp quality of the per-voice resampler (0..10): 2 (a 32-tap filter)
// keeps 32 resampled voices under a tenth of one core (bench_audio).
constexpr int KIT_RESAMPLER_QUALITY = 2;
