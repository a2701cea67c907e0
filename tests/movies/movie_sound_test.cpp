// A movie's sound track reaches the mixer and follows the movie: it plays
// while the movie plays, falls silent when paused, at speed 0, at the end and
// when the image is deleted, moves with seeks, plays faster with the speed
// and softer with the volume. Headless, the virtual clock decides every sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_movie.h"
#include "platform/kit_sound.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

constexpr double kHz = 441;
constexpr double kLevel = 0.5;

// Ten frames at 25 per second (400 ms), each a different red, with a 441 Hz tone.
std::vector<uint8_t> ToneMovie(const std::string& container, bool tone = true) {
  json d = {{"path", "t." + container}, {"format", "movie"},           {"container", container},
            {"fps", 25},                {"frames", json::array()}};
  for (int i = 0; i < 10; ++i) d["frames"].push_back({40 + 20 * i, 0, 0});
  if (tone) d["tone"] = {{"hz", kHz}, {"level", kLevel}};
  return gamebuild::BuildFile(d);
}

struct Window {
  double rms = 0;
  int crossings = 0;  // sign changes of the left channel
};

// The mixed audio between two times after the capture began.
Window Measure(const std::vector<float>& mixed, int64_t fromUs, int64_t toUs) {
  const int64_t from = fromUs * KIT_MIX_RATE / 1000000, to = toUs * KIT_MIX_RATE / 1000000;
  Window w;
  double sum = 0;
  for (int64_t f = from; f < to && f * 2 + 1 < static_cast<int64_t>(mixed.size()); ++f) {
    const float left = mixed[f * 2];
    sum += left * left;
    if (f > from && (left >= 0) != (mixed[(f - 1) * 2] >= 0)) ++w.crossings;
  }
  w.rms = std::sqrt(sum / static_cast<double>(to - from));
  return w;
}

class MovieSound : public HeadlessKitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    HeadlessKitTest::SetUp();
    image_ = OpenImageMovieFromMemory(ToneMovie(GetParam()));
    ASSERT_GT(image_, 0);
    KeepKitMixedAudio(true);
  }
  void TearDown() override {
    KeepKitMixedAudio(false);
    ResetImageMovies();
    HeadlessKitTest::TearDown();
  }
  // Lets `us` of virtual time pass and measures it, leaving out its first
  // and last 10 ms (codec edges, gain ramps).
  Window Pass(int64_t us) {
    const int64_t start = static_cast<int64_t>(KitMixedAudio().size() / 2) * 1000000 / KIT_MIX_RATE;
    AdvanceVirtualClock(us);
    return Measure(KitMixedAudio(), start + 10000, start + us - 10000);
  }
  int image_ = -1;
};

TEST_P(MovieSound, TheToneFollowsPlayPauseSeekSpeedAndVolume) {
  const double full = kLevel / std::sqrt(2.0);
  // Paused at open: nothing.
  EXPECT_LT(Pass(50000).rms, 1e-4);
  // Playing: the tone at full volume, 441 Hz (two crossings a period).
  PlayImageMovie(image_, 1, 0);
  Window w = Pass(120000);
  EXPECT_NEAR(w.rms, full, full * 0.15);
  EXPECT_NEAR(w.crossings, 2 * kHz * 0.1, 4);
  // Paused again: silence while the clock runs.
  PauseImageMovie(image_, 0);
  EXPECT_LT(Pass(60000).rms, 1e-4);
  // Speed 0 while playing: silent too.
  SetImageMovieSpeed(image_, 0);
  PlayImageMovie(image_, 1, 0);
  EXPECT_LT(Pass(60000).rms, 1e-4);
  // Double speed: twice the pitch.
  SetImageMovieSpeed(image_, 2.0);
  SeekImageMovie(image_, 0);
  w = Pass(100000);
  EXPECT_NEAR(w.crossings, 2 * 2 * kHz * 0.08, 6);
  // Volume 5000 of 10000 is sound volume 127.5 of 255: a quarter of the amplitude.
  SetImageMovieSpeed(image_, 1.0);
  SeekImageMovie(image_, 0);
  SetImageMovieVolume(5000, image_);
  w = Pass(100000);
  EXPECT_NEAR(w.rms, full / 4, full / 4 * 0.15);
  SetImageMovieVolume(0, image_);
  EXPECT_LT(Pass(60000).rms, 1e-4);
  // The end of the pictures ends the sound.
  SetImageMovieVolume(10000, image_);
  AdvanceVirtualClock(400000);
  EXPECT_EQ(GetImageMovieState(image_), 0);
  EXPECT_LT(Pass(60000).rms, 1e-4);
  // Played again from the start it sounds again.
  SeekImageMovie(image_, 0);
  PlayImageMovie(image_, 1, 0);
  EXPECT_NEAR(Pass(100000).rms, full, full * 0.15);
}

TEST_P(MovieSound, DeletingTheImageSilencesItButDeletingSoundsDoesNot) {
  PlayImageMovie(image_, 1, 0);
  DeleteAllSounds(0);
  const double full = kLevel / std::sqrt(2.0);
  EXPECT_NEAR(Pass(100000).rms, full, full * 0.15);
  DeleteImage(image_);
  EXPECT_LT(Pass(60000).rms, 1e-4);
  EXPECT_EQ(CountImageMovies(), 0);
}

TEST_P(MovieSound, TheSameVirtualTimesGiveTheSameSamples) {
  std::vector<std::vector<float>> runs;
  for (int run = 0; run < 2; ++run) {
    KeepKitMixedAudio(true);
    SeekImageMovie(image_, 0);
    PlayImageMovie(image_, 1, 0);
    AdvanceVirtualClock(70000);
    SeekImageMovie(image_, 30);
    AdvanceVirtualClock(50000);
    PauseImageMovie(image_, 0);
    runs.push_back(KitMixedAudio());
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_GT(Measure(runs[0], 10000, 60000).rms, 0.1);
}

TEST_P(MovieSound, TheToneIsInTheAudioCapture) {
  TempCurrentFolder folder;
  std::string why;
  ASSERT_TRUE(StartKitAudioCapture("movie.wav", &why)) << why;
  PlayImageMovie(image_, 1, 0);
  AdvanceVirtualClock(100000);
  ASSERT_TRUE(FinishKitAudioCapture(&why)) << why;
  std::ifstream in("movie.wav", std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  std::vector<float> samples((wav.size() - data - 8) / sizeof(float));
  std::memcpy(samples.data(), wav.data() + data + 8, samples.size() * sizeof(float));
  EXPECT_EQ(samples.size(), 2u * KIT_MIX_RATE / 10);
  EXPECT_NEAR(Measure(samples, 10000, 90000).rms, kLevel / std::sqrt(2.0), 0.06);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieSound, ::testing::Values("avi", "mp4", "mpg", "ogv"));

class MovieWithoutSound : public HeadlessKitTest {};

TEST_F(MovieWithoutSound, PlaysSilently) {
  const int image = OpenImageMovieFromMemory(ToneMovie("ogv", false));
  ASSERT_GT(image, 0);
  KeepKitMixedAudio(true);
  PlayImageMovie(image, 1, 0);
  AdvanceVirtualClock(100000);
  EXPECT_LT(Measure(KitMixedAudio(), 0, 100000).rms, 1e-6);
  EXPECT_EQ(GetImageMoviePosition(image), 100);
  KeepKitMixedAudio(false);
  ResetImageMovies();
}

}  // namespace

namespace {

TEST(MovieBuilderTone, BadTonesAreRefused) {
  const json good = {{"path", "m.ogv"}, {"format", "movie"}, {"container", "ogv"}, {"tone", {{"hz", 440}}}};
  EXPECT_FALSE(gamebuild::BuildFile(good).empty());
  const std::vector<json> tones = {
      440, json::object(), {{"hz", 0}}, {{"hz", 30000}}, {{"hz", 440}, {"rate", 8000}},
      {{"hz", 440}, {"level", 2}}, {{"hz", 440}, {"pitch", 1}},
  };
  for (const json& tone : tones) {
    json d = good;
    d["tone"] = tone;
    EXPECT_THROW(gamebuild::BuildFile(d), gamebuild::BuildError) << tone.dump();
  }
}

}  // namespace
