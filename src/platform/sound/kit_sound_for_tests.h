// The program never calls these: tests use them to see what a sound holds and what the mixer made of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit_sound.h"

// -1 for no sound; positions and lengths count sample frames of the sound's
// own rate.
int GetSoundVolume255(int handle);
int64_t GetSoundPositionSamples(int handle);
int64_t GetSoundLengthSamples(int handle);

// -255 (left only) .. 0 (centre) .. 255 (right only).
int SetSoundPan(int handle, int pan);

struct KitSoundState {
  bool playing = false;
  bool looping = false;
  int volume = 255;
  int pan = 0;
  int frequency = 0;          // the rate in force
  int ownFrequency = 0;       // the file's own rate
  int channels = 0;
  bool compressed = false;    // decoded while playing
  int64_t positionSamples = 0;
  int64_t lengthSamples = 0;
  int64_t loopStartSamples = 0;
  int64_t loopEndSamples = -1;  // -1: the end of the stream
};
// False when `handle` is not a sound.
bool GetKitSoundState(int handle, KitSoundState* out);
int CountKitSounds();

// The frames the mixer has produced since the kit started.
int64_t KitMixedFrames();

// Keeps every mixed frame (interleaved stereo float) in memory while on.
void KeepKitMixedAudio(bool on);
const std::vector<float>& KitMixedAudio();
