// Frames decoded ahead on the movie's worker thread: whatever order frames
// are asked for in, each shows exactly the pixels of its number, the same as
// played straight through; deleting a movie while its worker is busy waits for
// it and leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_movie.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "support/headless_kit.h"
#include "support/image_pixels.h"

namespace {

using nlohmann::json;

constexpr int kFrames = 30;
constexpr int64_t kFrameUs = 40000;  // 25 per second

std::vector<uint8_t> CountingMovie(const std::string& container) {
  json d = {{"path", "c." + container}, {"format", "movie"}, {"container", container},
            {"width", 48},              {"height", 32},      {"fps", 25},
            {"frames", json::array()}};
  for (int i = 0; i < kFrames; ++i) d["frames"].push_back({(i * 37) % 256, (i * 91) % 256, (255 - i * 8) % 256});
  return gamebuild::BuildFile(d);
}

// Shows frame `index` of a paused movie by seeking to the middle of it.
std::vector<uint32_t> FrameAt(int image, int index) {
  SeekImageMovie(image, (index * kFrameUs + kFrameUs / 2) / 1000);
  EXPECT_EQ(RefreshImageMovieFrame(image), 0);
  return ImagePixels(image);
}

class MovieFrames : public HeadlessKitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    ResetImageMovies();
    HeadlessKitTest::TearDown();
  }
};

TEST_P(MovieFrames, AnyOrderShowsTheFramesOfStraightPlay) {
  const std::vector<uint8_t> bytes = CountingMovie(GetParam());
  // Straight through by the clock.
  const int straight = OpenImageMovieFromMemory(bytes);
  ASSERT_GT(straight, 0);
  ASSERT_EQ(GetImageMovieFrameCount(straight), kFrames);
  std::vector<std::vector<uint32_t>> expected;
  PlayImageMovie(straight, 1, 0);
  AdvanceVirtualClock(kFrameUs / 2);
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(RefreshImageMovieFrame(straight), 0);
    expected.push_back(ImagePixels(straight));
    AdvanceVirtualClock(kFrameUs);
  }
  for (int i = 1; i < kFrames; ++i) EXPECT_NE(expected[i], expected[i - 1]) << i;
  // Jumps back and forth, repeats, neighbours and skips, from a fixed seed.
  const int jumping = OpenImageMovieFromMemory(bytes);
  ASSERT_GT(jumping, 0);
  std::mt19937 random(21);
  std::vector<int> order = {0, 1, 2, 2, 29, 28, 0, 15, 16, 17, 3, 25};
  for (int i = 0; i < 40; ++i) order.push_back(static_cast<int>(random() % kFrames));
  for (int index : order) EXPECT_EQ(FrameAt(jumping, index), expected[index]) << "frame " << index;
}

TEST_P(MovieFrames, DeletingWhileTheWorkerDecodesWaitsForIt) {
  const std::vector<uint8_t> bytes = CountingMovie(GetParam());
  for (int round = 0; round < 6; ++round) {
    const int image = OpenImageMovieFromMemory(bytes);
    ASSERT_GT(image, 0);
    PlayImageMovie(image, 1, 0);
    AdvanceVirtualClock(kFrameUs * (round + 1));
    if (round % 2) RefreshImageMovieFrame(image);  // the worker is mid-way on some rounds
    DeleteImage(image);
    EXPECT_EQ(GetImageMovieState(image), -1);
  }
  EXPECT_EQ(CountImageMovies(), 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieFrames, ::testing::Values("avi", "mp4", "mpg", "ogv"));

}  // namespace
