// Short generated sounds for test games: tones, sweeps and noise as WAV (any
// coding libsndfile writes) or Ogg Vorbis (with comments and loop tags), and
// small Standard MIDI Files. The same description gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

// Interleaved float frames of the description's "parts" (see SOUNDS.md).
std::vector<float> SynthesizeSound(const nlohmann::json& file, int rate, int channels);

std::vector<uint8_t> BuildWavFile(const nlohmann::json& file);
std::vector<uint8_t> BuildOggVorbisFile(const nlohmann::json& file);
std::vector<uint8_t> BuildMidiFile(const nlohmann::json& file);

// What the kit's decoders read from a sound file (rate, channels, length,
// comments, loop area), or from a MIDI file (tracks, tempo map, length).
nlohmann::json DumpSoundFile(const std::string& path);
nlohmann::json DumpMidiFile(const std::string& path);

}  // namespace gamebuild
