// The game thread's side of the kit's sounds: handles, the game thread's own
// view of each sound, and driving the mixer (through its command queue) where
// no device callback does.
#include "platform/kit_sound.h"
#include "platform/sound/kit_sound_for_tests.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <map>
#include <memory>

#include "platform/handle_table.h"
#include "platform/kit_core.h"
#include "platform/kit_state.h"
#include "platform/regular_file.h"
#include "platform/sound/audio_link.h"
#include "platform/sound/loop_area.h"
#include "platform/sound/midi_synth.h"
#include "platform/sound/mixer.h"
#include "platform/sound/wav_writer.h"

namespace {

constexpr int kMinFrequency = KIT_MIN_SOUND_FREQUENCY;
constexpr int kMaxFrequency = KIT_MIX_RATE * 16;

// One sound as the game thread knows it. CreateFromBytes fills either pcm or bytes, not both, and
// DecoderFor chooses by that. The voice is a plain pointer: once its Add command is sent it
// belongs to the mixer, and destroying this object does not free it.
struct SoundObject {
  SoundBytes bytes;                      // the file image (compressed sounds)
  std::shared_ptr<const PcmSound> pcm;   // the decoded frames (decoded sounds)
  Voice* voice = nullptr;
  KitSoundState view;                    // what the game thread set and expects
  uint64_t playSerial = 0;               // last command that started or stopped it
  uint64_t positionSerial = 0;           // last command that moved its position
};

struct Audio {
  std::unique_ptr<Mixer> mixer;
  HandleTable<SoundObject> sounds;
  // Sent strictly from the front, so a later command cannot overtake one that found the queue
  // full.
  std::deque<MixerCommand> unsent;       // commands waiting for room in the queue
  uint64_t serial = 0;
  bool deviceMode = false;               // a device callback renders
  int64_t clockOriginUs = 0;             // clock time when game-thread mixing began
  int64_t clockBaseFrames = 0;           // frames made before that
  int64_t skippedFrames = 0;             // silent frames not rendered (nothing to hear or keep)
  int dataType = KIT_SOUND_DECODED;
  bool ignoreLoopArea = false;
  bool oldCurve = false;
  WavFloatWriter capture;
  bool keepMixed = false;
  std::vector<float> kept;
  std::map<int, Voice*> lasting;
  int nextLasting = 1;
};

Audio& A() {
  static Audio audio;
  return audio;
}

int64_t RealUs() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// Without a device the mixer follows the virtual clock headless, the real one otherwise.
int64_t ClockUs() { return kit::Headless() ? VirtualClockMicroseconds() : RealUs(); }

// The mixer is made on first use, and the clock origin is taken at that moment, so time that
// passed earlier is not rendered as a burst of frames.
Mixer& TheMixer() {
  Audio& a = A();
  if (!a.mixer) {
    a.mixer = std::make_unique<Mixer>();
    a.clockOriginUs = ClockUs();
    a.clockBaseFrames = 0;
    a.skippedFrames = 0;
  }
  return *a.mixer;
}

// Both the capture file and the in-memory copy are fed here, whether the samples come from
// MixToClock or from DrainCaptured. count is in samples, not frames.
void Keep(const float* samples, size_t count) {
  Audio& a = A();
  if (a.capture.IsOpen()) a.capture.Write(samples, count);
  if (a.keepMixed) a.kept.insert(a.kept.end(), samples, samples + count);
}

void FlushUnsent() {
  Audio& a = A();
  while (!a.unsent.empty() && TheMixer().Send(a.unsent.front())) a.unsent.pop_front();
}

// Voices the mixer has let go of are deleted here, on the caller's side, and not while rendering.
void CollectReturned() {
  while (Voice* v = TheMixer().TakeReturned()) delete v;
}

// Skipped silence counts as produced, so this total keeps pace with the clock even when nothing
// was rendered.
int64_t KitMixedFramesNow() { return TheMixer().Rendered() + A().skippedFrames; }

// Game-thread mixing: exactly the frames the clock has passed since the last call.
void MixToClock() {
  Audio& a = A();
  Mixer& mixer = TheMixer();
  // The target is worked out from the origin each time, not added up call by call, so rounding
  // does not accumulate. At a rate of 48000, 10000 us after the origin means 480 frames past the
  // base.
  const int64_t target = a.clockBaseFrames + (ClockUs() - a.clockOriginUs) * KIT_MIX_RATE / 1000000;
  float block[1024 * KIT_MIX_CHANNELS];
  mixer.Render(block, 0);  // commands act even when no time has passed
  // With no sounds, no lasting voices and nobody keeping the output, the time is only counted.
  // Commands have already been applied by the empty render above.
  const bool silentSkip = a.sounds.Size() == 0 && a.lasting.empty() && !a.capture.IsOpen() && !a.keepMixed;
  if (silentSkip && target > KitMixedFramesNow()) a.skippedFrames += target - KitMixedFramesNow();
  // Each render raises the mixer's own count, which ends the loop. When the target is already
  // reached, nothing is made.
  while (KitMixedFramesNow() < target) {
    const int64_t n = std::min<int64_t>(target - KitMixedFramesNow(), 1024);
    mixer.Render(block, n);
    Keep(block, static_cast<size_t>(n * KIT_MIX_CHANNELS));
  }
}

// In device mode the samples reach the game thread one by one through the mixer's capture queue;
// they are gathered into blocks of 2048 before being kept, and the last block may be partial or
// empty.
void DrainCaptured() {
  float sample;
  float block[2048];
  size_t n = 0;
  while (TheMixer().TakeCaptured(&sample)) {
    block[n++] = sample;
    if (n == 2048) Keep(block, n), n = 0;
  }
  Keep(block, n);
}

// Pumping first renders the time already passed under the old settings, so the command acts from
// now on. The serial is raised for each command, and callers read A().serial straight afterwards
// to learn which number theirs got. Without an object, c.voice stays as the caller set it.
void SendToMixer(MixerCommand c, SoundObject* o = nullptr) {
  Audio& a = A();
  PumpKitAudio();
  c.serial = ++a.serial;
  if (o) c.voice = o->voice;
  a.unsent.push_back(c);
  FlushUnsent();
}

// The pump brings the voice's status up to date before the caller reads it. It does not change the
// sound table, so the returned pointer stays good across further commands, until the sound is
// erased.
SoundObject* FindSound(int handle) {
  PumpKitAudio();
  return handle > 0 ? A().sounds.Find(handle) : nullptr;
}

// Volume curves, 0..255 to an amplitude factor: the default is (v / 255)^2,
// about 48 dB from 1 to 255, closer to how loudness is heard; the old curve is
// linear, v / 255. 0 is silent either way and values above 255 act as 255.
float CurveGain(int volume) {
  // Volume 128 gives about 0.50 on the old curve and 0.25 on the default one.
  const float x = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
  return A().oldCurve ? x : x * x;
}

// Pan only lowers the opposite side and never raises the near one: at volume 255 and pan 102, left
// is 153 / 255 = 0.6 and right stays 1.0. Both sides are recomputed from the view, so volume and
// pan may be set in either order.
void SendGain(SoundObject* o) {
  const float g = CurveGain(o->view.volume);
  const int pan = o->view.pan;
  MixerCommand c;
  c.kind = MixerCommand::Gain;
  c.left = g * (pan > 0 ? static_cast<float>(255 - pan) / 255.0f : 1.0f);
  c.right = g * (pan < 0 ? static_cast<float>(255 + pan) / 255.0f : 1.0f);
  SendToMixer(c, o);
}

void SendLoop(SoundObject* o) {
  MixerCommand c;
  c.kind = MixerCommand::Loop;
  c.a = o->view.loopStartSamples;
  c.b = o->view.loopEndSamples;
  SendToMixer(c, o);
}

// Negative times count as 0. 1500 ms at 44100 Hz is 66150 frames; fractions are dropped.
int64_t MsToFrames(int64_t ms, int rate) { return std::max<int64_t>(ms, 0) * rate / 1000; }
// A result too large for an int is held at INT32_MAX, and a rate that is not positive gives 0
// instead of a division by zero.
int FramesToMs(int64_t frames, int rate) {
  if (rate <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(frames * 1000 / rate, INT32_MAX));
}

// Each call opens a new decoder with its own read position, while the frames or file image beneath
// it are shared.
std::unique_ptr<SoundDecoder> DecoderFor(const SoundObject& o) {
  return o.pcm ? OpenPcmDecoder(o.pcm) : OpenSoundDecoder(o.bytes);
}

// Takes the object into the table and hands its voice to the mixer. Add must be queued before Gain
// and Loop, which refer to the same voice. The playback rate is not sent here, so a caller that
// wants another one must set it afterwards.
int AddSound(SoundObject object, std::unique_ptr<SoundDecoder> decoder) {
  // The voice shares ownership of the data, because it can outlive the SoundObject: after a delete
  // it exists until the mixer returns it.
  std::shared_ptr<const void> keep = object.pcm ? std::shared_ptr<const void>(object.pcm)
                                                : std::shared_ptr<const void>(object.bytes);
  object.voice = new Voice(std::move(keep), std::move(decoder));
  Voice* voice = object.voice;
  const int handle = A().sounds.Add(std::move(object));
  if (handle < 0) {
    // The mixer has not heard of this voice yet, so it will not come back through the return queue
    // and must be deleted here.
    delete voice;
    return -1;
  }
  MixerCommand c;
  c.kind = MixerCommand::Add;
  c.voice = voice;
  SendToMixer(c);
  // The object was moved into the table, so it is looked up again there.
  SoundObject* o = A().sounds.Find(handle);
  SendGain(o);
  SendLoop(o);
  return handle;
}

// Decoded whole unless asked to stay compressed or too large decoded.
std::shared_ptr<const PcmSound> DecodeWhole(SoundDecoder& decoder) {
  const int64_t samples = decoder.Length() * decoder.Channels();
  // Null is no failure of the sound: CreateFromBytes then keeps it compressed and decodes while
  // playing.
  if (samples <= 0 || static_cast<uint64_t>(samples) * sizeof(float) > KIT_MAX_DECODED_SOUND_BYTES) return nullptr;
  auto pcm = std::make_shared<PcmSound>();
  pcm->rate = decoder.Rate();
  pcm->channels = decoder.Channels();
  pcm->samples.resize(static_cast<size_t>(samples));
  const int64_t got = decoder.Read(pcm->samples.data(), decoder.Length());
  if (got <= 0) return nullptr;
  // Trimmed to what was really decoded, which may be less than the length the decoder announced.
  pcm->samples.resize(static_cast<size_t>(got * pcm->channels));
  return pcm;
}

// Opens the image, reads its loop area and decides between decoded and compressed. Streaming
// sounds stay compressed whatever the data type setting says. Any failure gives -1 before a handle
// exists.
int CreateFromBytes(SoundBytes bytes, bool streaming) {
  std::unique_ptr<SoundDecoder> decoder = OpenSoundDecoder(bytes);
  if (!decoder) return -1;
  SoundObject o;
  o.view.ownFrequency = o.view.frequency = decoder->Rate();
  o.view.channels = decoder->Channels();
  LoopArea area;
  if (!A().ignoreLoopArea && ReadLoopAreaComments(decoder->Comments(), decoder->Length(), &area)) {
    o.view.loopStartSamples = area.start;
    o.view.loopEndSamples = area.end;
  }
  std::shared_ptr<const PcmSound> pcm;
  if (!streaming && A().dataType == KIT_SOUND_DECODED) pcm = DecodeWhole(*decoder);
  if (pcm) {
    o.pcm = pcm;
    decoder = OpenPcmDecoder(pcm);
  } else {
    o.bytes = std::move(bytes);
    o.view.compressed = true;
    // A DecodeWhole that gave up may have moved the decoder, so playback has to begin from a
    // rewound one.
    if (!decoder->Seek(0)) return -1;
  }
  // Asked of the final decoder, because a decoded sound may have turned out shorter than
  // announced.
  o.view.lengthSamples = decoder->Length();
  return AddSound(std::move(o), std::move(decoder));
}

// Until the mixer has applied the last start or stop, its status is out of date and the game
// thread's expectation answers: with playSerial 7 and 6 applied, view.playing is returned. The
// serial is loaded with acquire so that the status read after it is not older.
bool Playing(const SoundObject& o) {
  if (o.voice->status.appliedSerial.load(std::memory_order_acquire) < o.playSerial) return o.view.playing;
  return o.voice->status.playing.load(std::memory_order_relaxed);
}

// Works as Playing does, but against its own serial, since setting a position does not change
// whether the sound plays.
int64_t Position(const SoundObject& o) {
  if (o.voice->status.appliedSerial.load(std::memory_order_acquire) < o.positionSerial) return o.view.positionSamples;
  return o.voice->status.position.load(std::memory_order_relaxed);
}

// The command must go out first: SendToMixer takes the voice from the object that Erase destroys.
void Forget(int handle, SoundObject* o) {
  MixerCommand c;
  c.kind = MixerCommand::Remove;
  SendToMixer(c, o);
  A().sounds.Erase(handle);  // the voice comes back through the return queue
}

}  // namespace

// ---- creation settings ------------------------------------------------------------------

void SetCreateSoundDataType(int mode) { A().dataType = mode == KIT_SOUND_COMPRESSED ? mode : KIT_SOUND_DECODED; }
void SetCreateSoundIgnoreLoopArea(int on) { A().ignoreLoopArea = on != 0; }
// Gains are computed on the game thread, so every live sound is sent its gain again under the new
// curve.
void UseOldVolumeCurve(int on) {
  A().oldCurve = on != 0;
  for (auto& [handle, o] : A().sounds.Live()) SendGain(&o);
}

// ---- creating and deleting ---------------------------------------------------------------

int CreateSoundFromMemory(const void* data, size_t size, int, int) {
  if (!data || size == 0) return -1;
  const auto* p = static_cast<const uint8_t*>(data);
  return CreateFromBytes(std::make_shared<const std::vector<uint8_t>>(p, p + size), false);
}

// Takes over the caller's buffer instead of copying it, as CreateSoundFromMemory does.
int CreateSoundFromImage(std::vector<uint8_t>&& image) {
  if (image.empty()) return -1;
  return CreateFromBytes(std::make_shared<const std::vector<uint8_t>>(std::move(image)), false);
}

int LoadStreamingSound(const char* path) {
  if (!path) return -1;
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, &bytes)) return -1;
  return CreateFromBytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), true);
}

// The duplicate shares the data but has its own voice. It inherits volume, pan, loop area and
// frequency, and starts stopped at frame 0.
int DuplicateSound(int handle, int) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  std::unique_ptr<SoundDecoder> decoder = DecoderFor(*o);
  if (!decoder) return -1;
  SoundObject copy;
  copy.bytes = o->bytes;
  copy.pcm = o->pcm;
  copy.view = o->view;
  copy.view.playing = false;
  copy.view.positionSamples = 0;
  const int frequency = copy.view.frequency;
  // AddSound does not send a rate, so one that differs from the file's own needs its own command.
  // The value is read before copy is moved away.
  const bool ownRate = frequency == copy.view.ownFrequency;
  const int duplicate = AddSound(std::move(copy), std::move(decoder));
  if (duplicate > 0 && !ownRate) SetSoundFrequency(duplicate, frequency);
  return duplicate;
}

int DeleteSound(int handle) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  Forget(handle, o);
  return 0;
}

void DeleteAllSounds(int) {
  PumpKitAudio();
  if (A().sounds.Size() == 0) return;
  MixerCommand c;
  c.kind = MixerCommand::RemoveAll;
  SendToMixer(c);
  // This drops only the table entries; the voices they point to are left to the RemoveAll command.
  A().sounds.Clear();
}

// ---- playing ----------------------------------------------------------------------------------

int StartSoundPlayback(int handle, int playType, int fromTop) {
  SoundObject* o = FindSound(handle);
  if (!o || (playType != KIT_PLAY_ONCE && playType != KIT_PLAY_LOOP)) return -1;
  MixerCommand c;
  c.kind = MixerCommand::Start;
  c.a = playType == KIT_PLAY_LOOP;
  c.b = fromTop != 0;
  if (fromTop) o->view.positionSamples = 0;
  else o->view.positionSamples = Position(*o);
  o->view.playing = true;
  o->view.looping = playType == KIT_PLAY_LOOP;
  SendToMixer(c, o);
  // A().serial is now the number of the Start command, so the view answers until the mixer has
  // applied it.
  o->playSerial = o->positionSerial = A().serial;
  return 0;
}

int StopSound(int handle) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  // The place reached is fixed in the view first, so that the position does not jump while the
  // Stop is still waiting.
  o->view.positionSamples = Position(*o);
  o->view.playing = false;
  MixerCommand c;
  c.kind = MixerCommand::Stop;
  SendToMixer(c, o);
  o->playSerial = o->positionSerial = A().serial;
  return 0;
}

int CheckSoundPlaying(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? (Playing(*o) ? 1 : 0) : -1;
}

// ---- volume, pan, frequency --------------------------------------------------------------------

int SetSoundVolume255(int handle, int volume) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  o->view.volume = std::clamp(volume, 0, 255);
  SendGain(o);
  return 0;
}

int GetSoundVolume255(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? o->view.volume : -1;
}

int SetSoundPan(int handle, int pan) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  o->view.pan = std::clamp(pan, -255, 255);
  SendGain(o);
  return 0;
}

int SetSoundFrequency(int handle, int hz) {
  SoundObject* o = FindSound(handle);
  // -1 returns to the file's own rate. 0 and other negative values are refused, while positive
  // ones are clamped to the allowed range.
  if (!o || (hz <= 0 && hz != -1)) return -1;
  o->view.frequency = hz == -1 ? o->view.ownFrequency : std::clamp(hz, kMinFrequency, kMaxFrequency);
  MixerCommand c;
  c.kind = MixerCommand::Rate;
  c.a = o->view.frequency;
  SendToMixer(c, o);
  return 0;
}

int GetSoundFrequency(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? o->view.frequency : -1;
}

// ---- positions, lengths, loops ------------------------------------------------------------------

int SetSoundPositionSamples(int handle, int64_t sample) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  // The length itself is allowed, which places the sound at its end.
  o->view.positionSamples = std::clamp<int64_t>(sample, 0, o->view.lengthSamples);
  MixerCommand c;
  c.kind = MixerCommand::Position;
  c.a = o->view.positionSamples;
  SendToMixer(c, o);
  o->positionSerial = A().serial;
  return 0;
}

int SetSoundPosition(int handle, int ms) {
  SoundObject* o = FindSound(handle);
  // Milliseconds are counted at the file's own rate, so a changed playback frequency does not
  // alter what a given time means.
  return o ? SetSoundPositionSamples(handle, MsToFrames(ms, o->view.ownFrequency)) : -1;
}

int64_t GetSoundPositionSamples(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? Position(*o) : -1;
}

int GetSoundPosition(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? FramesToMs(Position(*o), o->view.ownFrequency) : -1;
}

int64_t GetSoundLengthSamples(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? o->view.lengthSamples : -1;
}

int GetSoundLength(int handle) {
  SoundObject* o = FindSound(handle);
  return o ? FramesToMs(o->view.lengthSamples, o->view.ownFrequency) : -1;
}

int SetSoundLoopStartSamples(int handle, int64_t sample) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  o->view.loopStartSamples = std::max<int64_t>(sample, 0);
  SendLoop(o);
  return 0;
}

int SetSoundLoopStart(int handle, int ms) {
  SoundObject* o = FindSound(handle);
  return o ? SetSoundLoopStartSamples(handle, MsToFrames(ms, o->view.ownFrequency)) : -1;
}

int SetSoundLoopEndSamples(int handle, int64_t sample) {
  SoundObject* o = FindSound(handle);
  if (!o) return -1;
  // Any negative end becomes -1, the mark for the end of the stream.
  o->view.loopEndSamples = sample < 0 ? -1 : sample;
  SendLoop(o);
  return 0;
}

// ---- observation ------------------------------------------------------------------------------------

bool GetKitSoundState(int handle, KitSoundState* out) {
  SoundObject* o = FindSound(handle);
  if (!o) return false;
  *out = o->view;
  out->playing = Playing(*o);
  out->positionSamples = Position(*o);
  return true;
}

int CountKitSounds() { return static_cast<int>(A().sounds.Size()); }

// The order matters: waiting commands go first so that this render applies them, and voices are
// collected last so that those the render released are freed in the same call. With a device the
// callback renders, and only its captured samples are fetched here.
void PumpKitAudio() {
  Audio& a = A();
  TheMixer();
  FlushUnsent();
  if (a.deviceMode) DrainCaptured();
  else MixToClock();
  CollectReturned();
}

int64_t KitMixedFrames() {
  PumpKitAudio();
  return KitMixedFramesNow();
}

// Pumping first puts the frames already due under the old setting. Either switch empties the
// buffer.
void KeepKitMixedAudio(bool on) {
  PumpKitAudio();
  A().keepMixed = on;
  A().kept.clear();
}

// This refers to the live buffer: later pumps may append to it and move its storage.
const std::vector<float>& KitMixedAudio() {
  PumpKitAudio();
  return A().kept;
}

bool StartKitAudioCapture(const std::string& path, std::string* error, bool append) {
  PumpKitAudio();
  std::string ignored;
  // Any capture in progress is closed before the new file is opened, even if that opening then
  // fails.
  A().capture.Finish(&ignored);
  const bool opened = append ? A().capture.OpenToAppend(path, KIT_MIX_RATE, KIT_MIX_CHANNELS, error)
                             : A().capture.Open(path, KIT_MIX_RATE, KIT_MIX_CHANNELS, error);
  if (!opened) return false;
  // The capture queue is needed only when a device renders; otherwise MixToClock passes its blocks
  // to Keep directly.
  TheMixer().SetCapture(A().deviceMode);
  return true;
}

namespace kit {
bool AudioCaptureActive() { return A().capture.IsOpen(); }
bool AudioHeardOrKept() { return A().deviceMode || A().capture.IsOpen() || A().keepMixed; }
}  // namespace kit

bool FinishKitAudioCapture(std::string* error) {
  PumpKitAudio();
  // The pump above has already written the samples due so far.
  TheMixer().SetCapture(false);
  return A().capture.Finish(error);
}

// ---- the rest of the kit ------------------------------------------------------------------------------

namespace kit {

// Nothing is kept here; in device mode the samples come to Keep through DrainCaptured.
void RenderDeviceAudio(float* out, int frames) { TheMixer().Render(out, frames); }

void AudioDeviceOpened() {
  // Runs while game-thread mixing is still in force, so the frames due up to this moment are made
  // before the device takes over.
  PumpKitAudio();
  Audio& a = A();
  a.deviceMode = true;
  TheMixer().SetCapture(a.capture.IsOpen() || a.keepMixed);
}

void AudioDeviceClosed() {
  Audio& a = A();
  if (!a.deviceMode) return;
  a.deviceMode = false;
  TheMixer().SetCapture(false);
  DrainCaptured();
  // The clock starts afresh from the frames already produced. If the device made 96000, the target
  // is 96000 at this moment, so the time it was open is not rendered again.
  a.clockOriginUs = ClockUs();
  a.clockBaseFrames = KitMixedFramesNow();
  PumpKitAudio();
}

namespace {

// Lasting voices live outside the handle table, under ids of their own. The id counter is not
// reset by ResetAudio, so an old id finds nothing instead of another voice. No shared data is
// passed, since the stream is owned by the voice.
int AddLastingVoice(std::unique_ptr<SoundDecoder> stream) {
  Audio& a = A();
  Voice* voice = new Voice(nullptr, std::move(stream));
  voice->lasting = true;
  const int id = a.nextLasting++;
  a.lasting[id] = voice;
  MixerCommand c;
  c.kind = MixerCommand::Add;
  c.voice = voice;
  SendToMixer(c);
  return id;
}

void SendLasting(int id, MixerCommand c) {
  auto it = A().lasting.find(id);
  if (it == A().lasting.end()) return;
  c.voice = it->second;
  SendToMixer(c);
}

}  // namespace

int AttachLastingVoice(std::unique_ptr<SoundDecoder> stream) {
  const int id = AddLastingVoice(std::move(stream));
  MixerCommand c;
  c.kind = MixerCommand::Start;
  // As in StartSoundPlayback, a asks for looping and b for a start from the top.
  c.a = 1;
  c.b = 1;
  SendLasting(id, c);
  return id;
}

// Only added, not started: it waits for PlayMovieVoice.
int AttachMovieVoice(std::unique_ptr<SoundDecoder> stream) { return AddLastingVoice(std::move(stream)); }

void PlayMovieVoice(int id, bool play) {
  MixerCommand c;
  c.kind = play ? MixerCommand::Start : MixerCommand::Stop;
  SendLasting(id, c);  // a start goes on from the position in force, once
}

void SeekMovieVoice(int id, int64_t frame) {
  MixerCommand c;
  c.kind = MixerCommand::Position;
  c.a = std::max<int64_t>(frame, 0);
  SendLasting(id, c);
}

void SetMovieVoiceRate(int id, int hz) {
  MixerCommand c;
  c.kind = MixerCommand::Rate;
  c.a = std::clamp(hz, kMinFrequency, kMaxFrequency);
  SendLasting(id, c);
}

void SetMovieVoiceVolume(int id, int volume) {
  // On this 0..10000 scale, 5000 gives 0.25 on the default curve and 0.5 on the old one.
  const float x = static_cast<float>(std::clamp(volume, 0, 10000)) / 10000.0f;
  MixerCommand c;
  c.kind = MixerCommand::Gain;
  c.left = c.right = A().oldCurve ? x : x * x;
  SendLasting(id, c);
}

void DetachLastingVoice(int id) {
  Audio& a = A();
  auto it = a.lasting.find(id);
  if (it == a.lasting.end()) return;
  MixerCommand c;
  c.kind = MixerCommand::Remove;
  c.voice = it->second;
  SendToMixer(c);
  // Only the id is forgotten here; the voice itself is the mixer's to return.
  a.lasting.erase(it);
}

// The synthesiser goes first, while its voice can still be detached. Leaving device mode makes the
// following pump render on this thread, so the removals are applied and returned voices collected
// before the mixer is destroyed. Serials may restart at 0 only because the sounds, waiting
// commands and mixer that used the old ones go too.
void ResetAudio() {
  Audio& a = A();
  CloseMidiSynth();
  AudioDeviceClosed();
  DeleteAllSounds(0);
  PumpKitAudio();
  std::string ignored;
  a.capture.Finish(&ignored);
  a.mixer.reset();
  a.lasting.clear();
  a.sounds = HandleTable<SoundObject>{};
  a.unsent.clear();
  a.serial = 0;
  a.dataType = KIT_SOUND_DECODED;
  a.ignoreLoopArea = false;
  a.oldCurve = false;
  a.keepMixed = false;
  a.kept.clear();
}

}  // namespace kit
