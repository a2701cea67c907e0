// Shared by the audio tests: sounds made by the builder, and the headless kit
// whose mixer follows the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "platform/sound/sound_decoder.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"

namespace audio_test {

using nlohmann::json;

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline json Tone(const char* wave, double frequency, int samples, double amplitude = 0.5) {
  return json{{"wave", wave}, {"frequency", frequency}, {"samples", samples}, {"amplitude", amplitude}};
}

inline std::vector<uint8_t> Build(json file) {
  if (!file.contains("path")) file["path"] = "x";
  return gamebuild::BuildFile(file);
}

inline std::vector<uint8_t> Wav(json parts, int rate = 48000, int channels = 1, const char* coding = "float32") {
  return Build({{"format", "wav"}, {"rate", rate}, {"channels", channels}, {"coding", coding}, {"parts", parts}});
}

inline std::vector<uint8_t> Ogg(json parts, int rate = 48000, int channels = 1, json extra = json::object()) {
  json file = {{"format", "ogg_vorbis"}, {"rate", rate}, {"channels", channels}, {"parts", parts}};
  file.update(extra);
  return Build(file);
}

// Every frame the kit's decoder gives for the image.
inline std::vector<float> Decode(const std::vector<uint8_t>& image, int* channels = nullptr) {
  auto decoder = OpenSoundDecoder(std::make_shared<const std::vector<uint8_t>>(image));
  if (!decoder) return {};
  if (channels) *channels = decoder->Channels();
  std::vector<float> out(static_cast<size_t>(decoder->Length() * decoder->Channels()));
  out.resize(static_cast<size_t>(decoder->Read(out.data(), decoder->Length()) * decoder->Channels()));
  return out;
}

inline int MakeSound(const std::vector<uint8_t>& image) { return CreateSoundFromMemory(image.data(), image.size(), 3, -1); }

// Sign changes from below 0 to 0 or above in one channel of interleaved stereo.
inline int RisingZeroCrossings(const std::vector<float>& stereo, size_t firstFrame, size_t frames, int channel = 0) {
  int n = 0;
  for (size_t f = firstFrame + 1; f < firstFrame + frames && f * 2 + 1 < stereo.size(); ++f)
    if (stereo[(f - 1) * 2 + channel] < 0 && stereo[f * 2 + channel] >= 0) ++n;
  return n;
}

// Moves the virtual clock until the mixer has made `frames` more frames.
inline void MixFrames(int64_t frames) {
  const int64_t target = KitMixedFrames() + frames;
  AdvanceVirtualClock(frames * 1000000 / KIT_MIX_RATE);
  while (KitMixedFrames() < target) AdvanceVirtualClock(1);
}

// The headless kit, the mixed output kept from the start.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    KeepKitMixedAudio(true);
  }
  void TearDown() override { ResetProgramState(); }

  // Mixed frames so far; the virtual clock starts on a frame boundary here.
  const std::vector<float>& Mixed() { return KitMixedAudio(); }
};

}  // namespace audio_test
