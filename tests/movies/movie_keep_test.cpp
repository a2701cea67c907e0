// Short movies are kept in memory from their first decoding (pictures and
// sound) and longer ones decode as they play: both ways show the same pixels
// for every frame asked for, in any order, and mix the same samples through
// play, seeks back and speed changes; a kept movie does not open its file
// again to rewind, a movie decoding as it plays does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_image.h"
#include "platform/kit_movie.h"
#include "platform/kit_sound.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "platform/movie/movie_keep.h"
#include "platform/movie/movie_reader.h"
#include "platform/movie/movie_source.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "support/headless_kit.h"
#include "support/image_pixels.h"

namespace {

using nlohmann::json;

constexpr int kKeepFrames = 12;
constexpr int kKeepWidth = 40, kKeepHeight = 24;

// Twelve frames at 25 per second, the fourth to sixth one picture, with a tone.
std::vector<uint8_t> KeepMovie(const std::string& container, bool tone = true) {
  json d = {{"path", "k." + container}, {"format", "movie"}, {"container", container},
            {"width", kKeepWidth},      {"height", kKeepHeight}, {"fps", 25},
            {"frames", json::array()}};
  if (tone) d["tone"] = {{"hz", 330}, {"level", 0.4}};
  for (int i = 0; i < kKeepFrames; ++i) {
    const int shade = i >= 3 && i <= 5 ? 3 : i;
    d["frames"].push_back({(shade * 53) % 256, (shade * 29) % 256, 255 - shade * 17});
  }
  return gamebuild::BuildFile(d);
}

struct Played {
  int64_t frameCount = 0, frameTimeUs = 0;
  std::vector<std::vector<uint32_t>> frames;  // in the order asked for
  std::vector<float> mixed;
};

// Frames asked for out of order (back and forth, one twice), then the sound
// played, sought back and played faster.
Played PlayWith(const std::vector<uint8_t>& bytes, MovieKeepLimits limits) {
  const MovieKeepLimits before = MovieKeeping();
  MovieKeeping() = limits;
  Played p;
  KeepKitMixedAudio(true);
  const int image = OpenImageMovieFromMemory(bytes);
  EXPECT_GT(image, 0);
  if (image <= 0) return p;
  p.frameCount = GetImageMovieFrameCount(image);
  p.frameTimeUs = GetImageMovieFrameTime(image);
  p.frames.push_back(ImagePixels(image));
  for (const int frame : {7, 2, 11, 11, 4, 0, 9, 5, 1}) {
    SeekImageMovie(image, (frame * p.frameTimeUs + p.frameTimeUs / 2) / 1000);
    EXPECT_EQ(RefreshImageMovieFrame(image), 0);
    p.frames.push_back(ImagePixels(image));
  }
  SeekImageMovie(image, 0);
  PlayImageMovie(image, 1, 0);
  for (int i = 0; i < 5; ++i) {
    AdvanceVirtualClock(30000);
    RefreshImageMovieFrame(image);
  }
  SeekImageMovie(image, 40);
  SetImageMovieSpeed(image, 1.5);
  AdvanceVirtualClock(200000);
  SeekImageMovie(image, 0);
  AdvanceVirtualClock(700000);  // to the end and past it
  p.frames.push_back(ImagePixels(image));
  DeleteImage(image);
  PumpKitAudio();
  p.mixed = KitMixedAudio();
  KeepKitMixedAudio(false);
  MovieKeeping() = before;
  return p;
}

class MovieKeep : public HeadlessKitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    ResetImageMovies();
    HeadlessKitTest::TearDown();
  }
};

TEST_P(MovieKeep, KeptAndDecodedAsItPlaysAgree) {
  const std::vector<uint8_t> bytes = KeepMovie(GetParam());
  const Played kept = PlayWith(bytes, MovieKeepLimits{});
  ASSERT_EQ(kept.frameCount, kKeepFrames);
  EXPECT_GT(kept.mixed.size(), 0u);
  const int64_t picture = int64_t{kKeepWidth} * kKeepHeight * 4;
  const struct {
    const char* what;
    MovieKeepLimits limits;
  } ways[] = {
      {"nothing kept", {0, 0}},
      {"pictures outgrow the limit half way", {picture * kKeepFrames / 2, 0}},
      {"pictures kept, sound not", {MovieKeepLimits{}.pictureBytes, 0}},
      {"sound kept, pictures not", {0, MovieKeepLimits{}.soundSamples}},
  };
  for (const auto& way : ways) {
    const Played other = PlayWith(bytes, way.limits);
    EXPECT_EQ(other.frameCount, kept.frameCount) << way.what;
    EXPECT_EQ(other.frameTimeUs, kept.frameTimeUs) << way.what;
    EXPECT_TRUE(other.frames == kept.frames) << way.what;
    EXPECT_TRUE(other.mixed == kept.mixed) << way.what;
  }
}

TEST_P(MovieKeep, OnlyShortMoviesKeepTheirPictures) {
  const std::shared_ptr<MovieSource> source = MemoryMovieSource(KeepMovie(GetParam()));
  const int64_t picture = int64_t{kKeepWidth} * kKeepHeight * 4;
  // Twelve pictures, or ten where the container stores a repeated one once.
  const struct {
    int64_t limit;
    bool keeps;
  } cases[] = {{MovieKeepLimits{}.pictureBytes, true},
               {picture * kKeepFrames, true},
               {picture * 10 - 1, false},
               {0, false}};
  const MovieKeepLimits before = MovieKeeping();
  for (const auto& c : cases) {
    MovieKeeping().pictureBytes = c.limit;
    const std::unique_ptr<MovieReader> reader = MovieReader::Open(source);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->KeepsPictures(), c.keeps) << c.limit;
  }
  MovieKeeping() = before;
}

// A lowered picture limit refuses a movie whose picture is larger, as the
// kit's own limit does; a picture of exactly the limit opens.
TEST_P(MovieKeep, APictureAboveTheLimitIsRefused) {
  const std::shared_ptr<MovieSource> source = MemoryMovieSource(KeepMovie(GetParam()));
  const int64_t pixels = int64_t{kKeepWidth} * kKeepHeight;
  const int64_t before = MovieMaxPicturePixels();
  for (const auto& [limit, opens] : {std::pair{before, true}, {pixels, true}, {pixels - 1, false}}) {
    MovieMaxPicturePixels() = limit;
    EXPECT_EQ(MovieReader::Open(source) != nullptr, opens) << limit;
  }
  MovieMaxPicturePixels() = before;
}

// A stream reader over one movie in memory that counts the streams opened.
std::vector<uint8_t>& KeepFileBytes() {
  static std::vector<uint8_t> bytes;
  return bytes;
}
int& KeepFileOpens() {
  static int opens = 0;
  return opens;
}
struct KeepFileStream {
  int64_t pos = 0;
};
constexpr KitStreamReader kCountingReader = {
    [](const char*) -> intptr_t {
      ++KeepFileOpens();
      return reinterpret_cast<intptr_t>(new KeepFileStream());
    },
    [](intptr_t s, void* buffer, int64_t size) -> int64_t {
      auto* f = reinterpret_cast<KeepFileStream*>(s);
      const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(KeepFileBytes().size()) - f->pos, 0, size);
      std::memcpy(buffer, KeepFileBytes().data() + f->pos, static_cast<size_t>(n));
      f->pos += n;
      return n;
    },
    [](intptr_t s, int64_t offset, int origin) {
      auto* f = reinterpret_cast<KeepFileStream*>(s);
      const int64_t base = origin == 0 ? 0 : origin == 1 ? f->pos : static_cast<int64_t>(KeepFileBytes().size());
      if (base + offset < 0 || base + offset > static_cast<int64_t>(KeepFileBytes().size())) return -1;
      f->pos = base + offset;
      return 0;
    },
    [](intptr_t s) { return reinterpret_cast<KeepFileStream*>(s)->pos; },
    [](intptr_t s) { delete reinterpret_cast<KeepFileStream*>(s); }};

TEST_P(MovieKeep, AKeptMovieRewindsWithoutOpeningItsFile) {
  KeepFileBytes() = KeepMovie(GetParam());
  SetMovieStreamReader(&kCountingReader);
  const MovieKeepLimits before = MovieKeeping();
  for (const bool keep : {true, false}) {
    MovieKeeping() = keep ? MovieKeepLimits{} : MovieKeepLimits{0, 0};
    KeepFileOpens() = 0;
    const int image = OpenImageMovieFile("k.movie");
    ASSERT_GT(image, 0);
    PlayImageMovie(image, 1, 0);
    AdvanceVirtualClock(200000);
    ASSERT_EQ(RefreshImageMovieFrame(image), 0);
    PumpKitAudio();
    const int opened = KeepFileOpens();
    for (int rewind = 0; rewind < 3; ++rewind) {
      SeekImageMovie(image, 0);
      ASSERT_EQ(RefreshImageMovieFrame(image), 0);
      AdvanceVirtualClock(200000);
      ASSERT_EQ(RefreshImageMovieFrame(image), 0);
      PumpKitAudio();
    }
    if (keep)
      EXPECT_EQ(KeepFileOpens(), opened);
    else
      EXPECT_GE(KeepFileOpens(), opened + 3);
    DeleteImage(image);
    PumpKitAudio();
  }
  MovieKeeping() = before;
  SetMovieStreamReader(nullptr);
}

// A kept movie's sound is decoded in the same pass as its pictures: the movie
// opens its file no more often than the same movie without sound, and its
// sound plays.
TEST_P(MovieKeep, AKeptMovieReadsPicturesAndSoundInOnePass) {
  SetMovieStreamReader(&kCountingReader);
  int opens[2] = {0, 0};
  for (const bool tone : {false, true}) {
    KeepFileBytes() = KeepMovie(GetParam(), tone);
    KeepFileOpens() = 0;
    KeepKitMixedAudio(true);
    const int image = OpenImageMovieFile("k.movie");
    ASSERT_GT(image, 0);
    opens[tone] = KeepFileOpens();
    PlayImageMovie(image, 1, 0);
    AdvanceVirtualClock(200000);
    PumpKitAudio();
    const std::vector<float> mixed = KitMixedAudio();
    KeepKitMixedAudio(false);
    EXPECT_EQ(std::any_of(mixed.begin(), mixed.end(), [](float v) { return v > 0.1f; }), tone);
    DeleteImage(image);
    PumpKitAudio();
  }
  EXPECT_EQ(opens[true], opens[false]);
  SetMovieStreamReader(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieKeep, ::testing::Values("avi", "mp4", "mpg", "ogv"));

}  // namespace
