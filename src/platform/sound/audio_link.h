// How the rest of the kit reaches the sound half; not for use outside src/platform/.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/sound_decoder.h"

namespace kit {
// The device callback (sdl back end): mixes `frames` stereo frames into `out`.
void RenderDeviceAudio(float* out, int frames);
// The device is open but paused: the game thread mixes up to now and hands the
// mixer to the callback.
void AudioDeviceOpened();
// The device is closed (its callback has returned for good): the game thread
// mixes again, against the clock, from now on.
void AudioDeviceClosed();
// A voice outside the sound handles (the MIDI synthesiser): it plays from now
// on, looping, at full volume, and no deletion of sounds removes it. Returns its id.
int AttachLastingVoice(std::unique_ptr<SoundDecoder> stream);
void DetachLastingVoice(int id);
// A movie's sound: a lasting voice (no deletion of sounds removes it) that
// stays silent until played. DetachLastingVoice removes it. Returns its id.
int AttachMovieVoice(std::unique_ptr<SoundDecoder> stream);
// Plays on from the position in force, or stops there.
void PlayMovieVoice(int id, bool play);
// Moves to a frame of the stream's own rate.
void SeekMovieVoice(int id, int64_t frame);
// The rate the stream is played at (its own rate x the movie's speed).
void SetMovieVoiceRate(int id, int hz);
// 0..10000 onto the sounds' volume curve: 10000 x v / 255 acts as sound volume v.
void SetMovieVoiceVolume(int id, int volume);
// Whether VESK_AUDIO_WAV (or a test) is recording what the mixer produces.
bool AudioCaptureActive();
// Whether what the mixer produces goes anywhere: to a device, or recorded.
bool AudioHeardOrKept();
// Whether the sound device is still being opened (sdl back end): whether
// there is one is not known yet.
bool AudioDeviceOpening();
// Every sound deleted, the handles counting from 1 again (ResetKit).
void ResetAudio();
}  // namespace kit
