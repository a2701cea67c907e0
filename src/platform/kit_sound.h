// Sound half of the platform kit: sounds made from file images in memory or
// from files, played through our own float mixer (48 kHz stereo asked of the
// device) with per-voice volume, pan, frequency and sample-exact loop points.
//
// Sound handles are ints from 1 upwards, never reused after deletion; -1 means
// none or failure. Every operation on -1, 0 or a deleted handle does nothing
// (queries answer -1). A sound is one voice: playing it again restarts it;
// DuplicateSound gives another voice over the same data.
//
// Decoders are chosen by content: Ogg Vorbis, Ogg Opus, MP3 (gapless) and WAV
// in every coding games ship (PCM, float, ADPCM, mu-law, A-law).
//
// Threads: every call comes from the game thread and never waits for the mixer.
// The sdl back end mixes in the audio device's callback; without a device, and
// on the headless back end, the game thread mixes exactly the samples its clock
// has passed (the virtual clock headless), so a call acts at the sample of the
// time it is made. The game thread's own view counts a started sound as playing
// at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// StartSoundPlayback play types.
constexpr int KIT_PLAY_ONCE = 1;  // once, in the background
constexpr int KIT_PLAY_LOOP = 3;  // looping

// SetCreateSoundDataType modes.
constexpr int KIT_SOUND_DECODED = 0;     // decoded whole into memory at creation
constexpr int KIT_SOUND_COMPRESSED = 2;  // kept as the file image, decoded while playing

// The mixer's output format.
constexpr int KIT_MIX_RATE = 48000;
constexpr int KIT_MIX_CHANNELS = 2;
// The lowest playback rate a sound takes; lower positive rates are raised to it.
constexpr int KIT_MIN_SOUND_FREQUENCY = 100;

// Frames over which a change of volume or pan is ramped.
constexpr int KIT_GAIN_RAMP_FRAMES = 256;

// A decoded sound beyond this size is kept compressed instead.
constexpr size_t KIT_MAX_DECODED_SOUND_BYTES = size_t{256} << 20;

// ---- creation settings (in force for every later creation) ----------------------
void SetCreateSoundDataType(int mode);       // KIT_SOUND_DECODED or KIT_SOUND_COMPRESSED
// 1: sounds made from now on ignore the loop area their file names (Ogg Vorbis
// LOOPSTART / LOOPLENGTH comments); 0: they take it.
void SetCreateSoundIgnoreLoopArea(int on);
// 1: the old volume curve for every sound (see SetSoundVolume255).
void UseOldVolumeCurve(int on);

// ---- creating and deleting --------------------------------------------------------
// A sound from a file image in memory (the bytes are copied). bufferCount and the
// last value are accepted for the callers' sake; every sound has one voice.
int CreateSoundFromMemory(const void* data, size_t size, int bufferCount = 3, int unused = -1);
// The same, taking the file image over instead of copying it: a sound kept
// compressed holds these very bytes, a decoded one frees them once decoded.
int CreateSoundFromImage(std::vector<uint8_t>&& image);
// A sound from a file, decoded while it plays. -1 when the file cannot be read
// or decoded.
int LoadStreamingSound(const char* path);
// Another voice over the same data (loop area, frequency and volume copied). -1
// when `handle` is not a sound.
int DuplicateSound(int handle, int option = 1);
// 0, or -1 for no sound. A sound deleted while it plays falls silent.
int DeleteSound(int handle);
// Deletes every sound. The argument is accepted for the callers' sake.
void DeleteAllSounds(int keepSoftSounds);

// ---- playing -------------------------------------------------------------------------
// KIT_PLAY_ONCE or KIT_PLAY_LOOP; fromTop 1 starts at the beginning, 0 at the
// position in force. 0, or -1 for no sound or another play type.
int StartSoundPlayback(int handle, int playType, int fromTop = 1);
int StopSound(int handle);
// 1 playing, 0 not, -1 no sound.
int CheckSoundPlaying(int handle);

// ---- volume, pan, frequency ------------------------------------------------------------
// 0 silent, 255 full; above 255 acts as 255, below 0 as 0. Changes while the
// sound plays are ramped over KIT_GAIN_RAMP_FRAMES so they never click.
int SetSoundVolume255(int handle, int volume);
// The playback rate in Hz; -1 the sound's own rate. Other values of 0 or less are
// refused (-1 returned, the rate in force stays); huge ones are limited.
int SetSoundFrequency(int handle, int hz);
// The rate in force (the own rate until set), -1 for no sound.
int GetSoundFrequency(int handle);

// ---- positions, lengths and loops ------------------------------------------------------
// Positions and lengths count sample frames of the sound's own rate.
int SetSoundPosition(int handle, int ms);
int SetSoundPositionSamples(int handle, int64_t sample);
int GetSoundPosition(int handle);                 // ms, -1 for no sound
int GetSoundLength(int handle);                   // ms, -1 for no sound
// Where a looping sound goes back to on reaching its loop end.
int SetSoundLoopStart(int handle, int ms);
int SetSoundLoopStartSamples(int handle, int64_t sample);
// The sample at which a looping sound jumps back; -1 or a value past the stream
// means its end. A loop start at or past the loop end loops from 0.
int SetSoundLoopEndSamples(int handle, int64_t sample);

// ---- the mix --------------------------------------------------------------------------------
// Headless and device-less runs: mixes up to the clock now (every sound call does
// this first). With a device: collects what the device callback returned.
void PumpKitAudio();
// Writes everything mixed from now on to `path` as 32-bit float stereo WAV,
// streamed. False with a message when the file cannot be written. With
// `append`, a capture the run before a restart finished goes on in the same file.
bool StartKitAudioCapture(const std::string& path, std::string* error, bool append = false);
// Mixes up to now and finishes the capture file; true when none runs. False
// with a message when writing failed at any point.
bool FinishKitAudioCapture(std::string* error);
