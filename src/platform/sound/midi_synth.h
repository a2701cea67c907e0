// The MIDI synthesiser: FluidSynth renders into our mixer as one voice that
// outlives every sound deletion; its MIDI file player runs on the samples the
// mixer asks for, so songs advance with the real and the virtual clock alike.
//
// Calls come from the game thread and go to the rendering side through a
// queue; the state read back (playing, tick) is a pair of atomics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/sound_decoder.h"

// The soundfont files tried, in order: VESK_SOUNDFONT alone when set, else
// these in /usr/share/sounds/sf2/.
std::vector<std::string> MidiSoundfontCandidates();

// Starts the synthesiser with the first soundfont that loads. False when
// FluidSynth fails or no soundfont loads; `tried` names the files tried.
bool OpenMidiSynth(std::string* tried);
void CloseMidiSynth();

// The most tracks a song may have: FluidSynth's file player loads no more.
constexpr int MIDI_SYNTH_TRACK_LIMIT = 128;

enum MidiSynthState { MIDI_SYNTH_STOPPED = 0, MIDI_SYNTH_PLAYING = 1, MIDI_SYNTH_PAUSED = 2 };

// Plays a Standard MIDI File (already checked) from `startTick`, looping to its
// start at its end, with every note of every channel but 10 shifted by
// `keyShift` semitones. Replaces whatever played.
void MidiSynthPlay(const SoundBytes& smf, int64_t startTick, int keyShift);
void MidiSynthStop();
void MidiSynthPause();
void MidiSynthRestart();
// Amplitude factor of the song's own level (0 silent, 1 as written).
void MidiSynthSetGain(float gain);
// Tempo multiplier (1 as written); the caller checks it is finite and above 0.
void MidiSynthSetTempo(double tempo);
int MidiSynthStateNow();
// The player's position in ticks of the song (0 when stopped).
int64_t MidiSynthTick();
