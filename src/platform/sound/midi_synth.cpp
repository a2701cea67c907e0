#include "platform/sound/midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/kit_sound.h"
#include "platform/sound/audio_link.h"
#include "platform/sound/spsc_queue.h"

namespace {

// The song's own level goes through this synthesiser gain (FluidSynth's
// default 0.2 is quiet next to sampled music).
constexpr float kBaseGain = 0.5f;

struct SynthCommand {
  enum Kind { Play, Stop, Pause, Restart, Gain, Tempo };
  SynthCommand() = default;
  explicit SynthCommand(Kind k) : kind(k) {}
  Kind kind = Stop;
  SoundBytes smf;
  int64_t tick = 0;
  int keyShift = 0;
  double value = 0;
};

int KeyShiftEvent(void* user, fluid_midi_event_t* event);

// The synthesiser as a decoder of an endless stream: Read drains the commands,
// then renders.
class SynthStream : public SoundDecoder {
 public:
  SynthStream(fluid_settings_t* settings, fluid_synth_t* synth) : synth_(synth), settings_(settings), commands_(256) {
    rate_ = KIT_MIX_RATE;
    channels_ = 2;
    length_ = int64_t{1} << 60;
  }
  ~SynthStream() override {
    DropPlayer();
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }

  bool Send(SynthCommand c) { return commands_.Push(std::move(c)); }
  int State() const { return state_.load(std::memory_order_relaxed); }
  uint64_t Applied() const { return applied_.load(std::memory_order_acquire); }
  int64_t Tick() const { return tick_.load(std::memory_order_relaxed); }

  int64_t Read(float* out, int64_t frames) override {
    SynthCommand c;
    while (commands_.Pop(&c)) {
      Apply(c);
      applied_.fetch_add(1, std::memory_order_release);
    }
    fluid_synth_write_float(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
    LoopAtTheEnd();
    // Silent means silent: the effects' tails would leave a whisper at gain 0.
    if (gain_ == 0) std::fill(out, out + frames * 2, 0.0f);
    if (player_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING)
      tick_.store(fluid_player_get_current_tick(player_), std::memory_order_relaxed);
    return frames;
  }
  bool Seek(int64_t) override { return true; }

  fluid_synth_t* synth_;
  int keyShift_ = 0;

 private:
  void StartPlayer(int64_t tick) {
    startedAt_ = tick;
    player_ = new_fluid_player(synth_);
    if (!player_) return;
    fluid_player_set_playback_callback(player_, KeyShiftEvent, this);
    fluid_player_add_mem(player_, song_->data(), song_->size());
    fluid_player_set_tempo(player_, FLUID_PLAYER_TEMPO_INTERNAL, tempo_);
    // Asked before it plays: the file loads at the first rendered block, and
    // only then does the player know how long it is.
    if (tick > 0) fluid_player_seek(player_, static_cast<int>(std::min<int64_t>(tick, INT32_MAX)));
    fluid_player_play(player_);
  }

  // The song loops to its start here, at most once a block, not through the
  // player's own playlist loop: a song the player cannot load, or one without
  // length, would make that loop spin inside one block for ever.
  void LoopAtTheEnd() {
    if (!player_ || state_.load(std::memory_order_relaxed) != MIDI_SYNTH_PLAYING) return;
    // The player's clock runs on past the last event; its end is the song's length.
    const int total = fluid_player_get_total_ticks(player_);
    const int tick = fluid_player_get_current_tick(player_);
    const bool atEnd = total > 0 && tick >= total;
    if (!atEnd && fluid_player_get_status(player_) != FLUID_PLAYER_DONE) return;
    // A player done where it started has played nothing: it failed to load
    // the song, perhaps after some of its tracks. Loading it again would cost
    // the whole file in every block for ever.
    const bool played = atEnd || (total > 0 && tick > startedAt_);
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
    if (played) StartPlayer(0);
    else state_.store(MIDI_SYNTH_STOPPED, std::memory_order_relaxed);
  }

  void DropPlayer() {
    if (!player_) return;
    fluid_player_stop(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
    song_.reset();
  }

  void Apply(const SynthCommand& c) {
    switch (c.kind) {
      case SynthCommand::Play:
        DropPlayer();
        fluid_synth_system_reset(synth_);
        song_ = c.smf;
        keyShift_ = c.keyShift;
        StartPlayer(c.tick);
        tick_.store(c.tick, std::memory_order_relaxed);
        state_.store(MIDI_SYNTH_PLAYING, std::memory_order_relaxed);
        break;
      case SynthCommand::Stop:
        DropPlayer();
        fluid_synth_all_sounds_off(synth_, -1);
        tick_.store(0, std::memory_order_relaxed);
        state_.store(MIDI_SYNTH_STOPPED, std::memory_order_relaxed);
        break;
      case SynthCommand::Pause:
        if (!player_ || state_.load() != MIDI_SYNTH_PLAYING) break;
        fluid_player_stop(player_);  // keeps its position
        fluid_synth_all_notes_off(synth_, -1);
        state_.store(MIDI_SYNTH_PAUSED, std::memory_order_relaxed);
        break;
      case SynthCommand::Restart:
        if (!player_ || state_.load() != MIDI_SYNTH_PAUSED) break;
        fluid_player_play(player_);
        state_.store(MIDI_SYNTH_PLAYING, std::memory_order_relaxed);
        break;
      case SynthCommand::Gain:
        gain_ = static_cast<float>(c.value);
        fluid_synth_set_gain(synth_, gain_ * kBaseGain);
        break;
      case SynthCommand::Tempo:
        tempo_ = c.value;
        if (player_) fluid_player_set_tempo(player_, FLUID_PLAYER_TEMPO_INTERNAL, tempo_);
        break;
    }
  }

  fluid_settings_t* settings_;
  fluid_player_t* player_ = nullptr;
  int64_t startedAt_ = 0;  // the tick the player started from
  SoundBytes song_;
  double tempo_ = 1.0;
  float gain_ = 1.0f;
  SpscQueue<SynthCommand> commands_;
  std::atomic<int> state_{MIDI_SYNTH_STOPPED};
  std::atomic<int64_t> tick_{0};
  std::atomic<uint64_t> applied_{0};
};

// Notes of every channel but the drums (channel 10, index 9) sound shifted; a
// note shifted out of the keyboard is left out, on and off alike. The player's
// own events are not changed, so the shift never adds up over loops.
int KeyShiftEvent(void* user, fluid_midi_event_t* event) {
  auto* stream = static_cast<SynthStream*>(user);
  const int type = fluid_midi_event_get_type(event);
  const int channel = fluid_midi_event_get_channel(event);
  const bool keyed = type == 0x80 || type == 0x90 || type == 0xA0;
  if (!keyed || channel == 9 || stream->keyShift_ == 0) return fluid_synth_handle_midi_event(stream->synth_, event);
  const int key = fluid_midi_event_get_key(event) + stream->keyShift_;
  if (key < 0 || key > 127) return FLUID_OK;
  const int value = fluid_midi_event_get_velocity(event);
  if (type == 0x90) return fluid_synth_noteon(stream->synth_, channel, key, value);
  if (type == 0x80) return fluid_synth_noteoff(stream->synth_, channel, key);
  return fluid_synth_key_pressure(stream->synth_, channel, key, value);
}

struct SynthSlot {
  SynthStream* stream = nullptr;  // owned by its voice in the mixer
  int voice = 0;
  uint64_t sent = 0;
  // The game thread's view until the rendering side has caught up with it.
  int state = MIDI_SYNTH_STOPPED;
  int64_t tick = 0;
};
SynthSlot g_synth;

void Send(SynthCommand c) {
  if (!g_synth.stream) return;
  PumpKitAudio();
  // The queue holds far more than a frame's calls; a full one drops the call.
  if (g_synth.stream->Send(std::move(c))) ++g_synth.sent;
}

bool CaughtUp() { return g_synth.stream->Applied() >= g_synth.sent; }

}  // namespace

std::vector<std::string> MidiSoundfontCandidates() {
  if (const char* chosen = std::getenv("VESK_SOUNDFONT"); chosen && *chosen) return {chosen};
  const std::string folder = "/usr/share/sounds/sf2/";
  return {folder + "default-GM.sf2", folder + "FluidR3_GM.sf2", folder + "TimGM6mb.sf2"};
}

bool OpenMidiSynth(std::string* tried) {
  if (g_synth.stream) return true;
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return false;
  fluid_settings_setnum(settings, "synth.sample-rate", KIT_MIX_RATE);
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth) {
    delete_fluid_settings(settings);
    return false;
  }
  bool loaded = false;
  // A candidate that is missing or not a soundfont is expected: the caller
  // says in its own words which files were tried, so the library's own
  // error line for each would only repeat it.
  fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
  for (const std::string& file : MidiSoundfontCandidates()) {
    if (tried) *tried += (tried->empty() ? "" : ", ") + file;
    if (fluid_is_soundfont(file.c_str()) && fluid_synth_sfload(synth, file.c_str(), 1) != FLUID_FAILED) {
      loaded = true;
      break;
    }
  }
  fluid_set_log_function(FLUID_ERR, fluid_default_log_function, nullptr);
  if (!loaded) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return false;
  }
  fluid_synth_set_gain(synth, kBaseGain);
  auto stream = std::make_unique<SynthStream>(settings, synth);
  g_synth.stream = stream.get();
  g_synth.voice = kit::AttachLastingVoice(std::move(stream));
  return true;
}

void CloseMidiSynth() {
  if (!g_synth.stream) return;
  kit::DetachLastingVoice(g_synth.voice);
  g_synth = SynthSlot{};
}

void MidiSynthPlay(const SoundBytes& smf, int64_t startTick, int keyShift) {
  SynthCommand c;
  c.kind = SynthCommand::Play;
  c.smf = smf;
  c.tick = std::max<int64_t>(startTick, 0);
  c.keyShift = keyShift;
  g_synth.tick = c.tick;
  Send(std::move(c));
  g_synth.state = MIDI_SYNTH_PLAYING;
}

void MidiSynthStop() {
  Send(SynthCommand{SynthCommand::Stop});
  g_synth.state = MIDI_SYNTH_STOPPED;
  g_synth.tick = 0;
}

void MidiSynthPause() {
  if (MidiSynthStateNow() != MIDI_SYNTH_PLAYING) return;
  g_synth.tick = MidiSynthTick();
  Send(SynthCommand{SynthCommand::Pause});
  g_synth.state = MIDI_SYNTH_PAUSED;
}

void MidiSynthRestart() {
  if (MidiSynthStateNow() != MIDI_SYNTH_PAUSED) return;
  Send(SynthCommand{SynthCommand::Restart});
  g_synth.state = MIDI_SYNTH_PLAYING;
}

void MidiSynthSetGain(float gain) {
  SynthCommand c{SynthCommand::Gain};
  c.value = std::max(gain, 0.0f);
  Send(std::move(c));
}

void MidiSynthSetTempo(double tempo) {
  SynthCommand c{SynthCommand::Tempo};
  c.value = tempo;
  Send(std::move(c));
}

int MidiSynthStateNow() {
  if (!g_synth.stream) return MIDI_SYNTH_STOPPED;
  PumpKitAudio();
  return CaughtUp() ? g_synth.stream->State() : g_synth.state;
}

int64_t MidiSynthTick() {
  if (!g_synth.stream) return 0;
  PumpKitAudio();
  return CaughtUp() ? g_synth.stream->Tick() : g_synth.tick;
}
