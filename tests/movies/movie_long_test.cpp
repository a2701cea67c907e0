// A movie too long to keep its pictures is counted from its packets as it
// opens: in every container it opens with the frames and length decoding the
// whole of it gives, and plays to its last frame and ends there. A movie whose
// later pictures do not decode still counts their packets, which shows that
// opening did not decode them, and holds its last decoded picture to its end.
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
#include "platform/kit_movie.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "platform/movie/movie_keep.h"
#include "platform/movie/movie_reader.h"
#include "platform/movie/movie_source.h"
#include "support/headless_kit.h"
#include "support/image_pixels.h"

namespace {

using nlohmann::json;

constexpr int kLongFrames = 60;
constexpr int kLongWidth = 48, kLongHeight = 32;
constexpr int64_t kLongFrameUs = 40000;  // 25 per second
// Pictures kept at most: far fewer than the movie has.
constexpr int64_t kLongKeptBytes = int64_t{kLongWidth} * kLongHeight * 4 * 4;

// Runs of four frames of one picture (Ogg stores each run once), the last
// frame a picture of its own unless `endsOnARun`.
std::vector<uint8_t> LongMovie(const std::string& container, bool endsOnARun = false) {
  json d = {{"path", "l." + container}, {"format", "movie"}, {"container", container},
            {"width", kLongWidth},      {"height", kLongHeight}, {"fps", 25},
            {"frames", json::array()}};
  for (int i = 0; i < kLongFrames; ++i) {
    const int shade = i == kLongFrames - 1 && !endsOnARun ? 40 : i / 4;
    d["frames"].push_back({(shade * 53) % 256, (shade * 29) % 256, 255 - shade * 6});
  }
  return gamebuild::BuildFile(d);
}

struct LongPlayed {
  int64_t frameCount = 0, frameTimeUs = 0;
  std::vector<std::vector<uint32_t>> frames;  // each frame, played by the clock
  int stateAtEnd = -1;
  int64_t positionAtEnd = -1;
  std::vector<uint32_t> shownAtEnd;
};

// Plays the movie from its start by the clock, each frame at its middle, and
// on for a second past its end.
LongPlayed PlayLong(const std::vector<uint8_t>& bytes) {
  LongPlayed p;
  const int image = OpenImageMovieFromMemory(bytes);
  EXPECT_GT(image, 0);
  if (image <= 0) return p;
  p.frameCount = GetImageMovieFrameCount(image);
  p.frameTimeUs = GetImageMovieFrameTime(image);
  PlayImageMovie(image, 1, 0);
  AdvanceVirtualClock(p.frameTimeUs / 2);
  for (int64_t i = 0; i < p.frameCount; ++i) {
    EXPECT_EQ(RefreshImageMovieFrame(image), 0) << "frame " << i;
    p.frames.push_back(ImagePixels(image));
    AdvanceVirtualClock(p.frameTimeUs);
  }
  AdvanceVirtualClock(1000000);
  p.stateAtEnd = GetImageMovieState(image);
  p.positionAtEnd = GetImageMoviePosition(image);
  EXPECT_EQ(RefreshImageMovieFrame(image), 0);
  p.shownAtEnd = ImagePixels(image);
  DeleteImage(image);
  return p;
}

// Restores the keep limits a test lowers.
class MovieLongKit : public HeadlessKitTest {
 protected:
  void SetUp() override {
    HeadlessKitTest::SetUp();
    before_ = MovieKeeping();
  }
  void TearDown() override {
    MovieKeeping() = before_;
    ResetImageMovies();
    HeadlessKitTest::TearDown();
  }
  MovieKeepLimits before_;
};

class MovieLong : public MovieLongKit, public ::testing::WithParamInterface<const char*> {};

TEST_P(MovieLong, CountedFromPacketsAsDecodingCountsIt) {
  const std::vector<uint8_t> bytes = LongMovie(GetParam());
  const std::shared_ptr<MovieSource> source = MemoryMovieSource(bytes);
  // Short enough to keep, the movie is decoded whole as it opens.
  const std::unique_ptr<MovieReader> decoded = MovieReader::Open(source);
  ASSERT_NE(decoded, nullptr);
  ASSERT_TRUE(decoded->KeepsPictures());
  EXPECT_EQ(decoded->FrameCount(), kLongFrames);
  const LongPlayed whole = PlayLong(bytes);
  ASSERT_EQ(whole.frames.size(), size_t{kLongFrames});
  MovieKeeping().pictureBytes = kLongKeptBytes;
  const std::unique_ptr<MovieReader> counted = MovieReader::Open(source);
  ASSERT_NE(counted, nullptr);
  EXPECT_FALSE(counted->KeepsPictures());
  EXPECT_EQ(counted->FrameCount(), kLongFrames);
  EXPECT_EQ(counted->FrameTimeUs(), kLongFrameUs);
  EXPECT_EQ(counted->LengthUs(), kLongFrames * kLongFrameUs);

  const LongPlayed played = PlayLong(bytes);
  EXPECT_EQ(played.frameCount, kLongFrames);
  EXPECT_EQ(played.frameTimeUs, kLongFrameUs);
  ASSERT_EQ(played.frames.size(), size_t{kLongFrames});
  for (int i = 0; i < kLongFrames; ++i) EXPECT_TRUE(played.frames[i] == whole.frames[i]) << "frame " << i;
  // The last frame is a picture of its own, shown to the end and after it.
  EXPECT_FALSE(played.frames[kLongFrames - 1] == played.frames[kLongFrames - 2]);
  EXPECT_EQ(played.stateAtEnd, 0);
  EXPECT_EQ(played.positionAtEnd, kLongFrames * kLongFrameUs / 1000);
  EXPECT_TRUE(played.shownAtEnd == played.frames[kLongFrames - 1]);
}

TEST_P(MovieLong, EndingOnARepeatedPictureCountsAsDecoding) {
  // Ogg stores no packet for the repeated pictures of the last run: decoding
  // ends on its first frame, and so does the count.
  const std::shared_ptr<MovieSource> source = MemoryMovieSource(LongMovie(GetParam(), true));
  const std::unique_ptr<MovieReader> decoded = MovieReader::Open(source);
  ASSERT_NE(decoded, nullptr);
  ASSERT_TRUE(decoded->KeepsPictures());
  MovieKeeping().pictureBytes = kLongKeptBytes;
  const std::unique_ptr<MovieReader> counted = MovieReader::Open(source);
  ASSERT_NE(counted, nullptr);
  EXPECT_FALSE(counted->KeepsPictures());
  EXPECT_EQ(counted->FrameCount(), decoded->FrameCount());
  EXPECT_EQ(counted->FrameCount(), std::string(GetParam()) == "ogv" ? kLongFrames - 3 : kLongFrames);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieLong, ::testing::Values("avi", "mp4", "mpg", "ogv"));

// The AVI's video chunks from the `first`-th on, their bytes replaced by noise
// in which no MPEG-4 start code can be found: the container still lists every
// packet, the decoder makes no picture of them.
void SpoilVideoChunks(std::vector<uint8_t>* avi, int first) {
  const auto at = [&](size_t pos, const char* id) { return std::memcmp(avi->data() + pos, id, 4) == 0; };
  size_t pos = 0;
  while (pos + 12 <= avi->size() && !(at(pos, "LIST") && at(pos + 8, "movi"))) ++pos;
  ASSERT_LT(pos + 12, avi->size()) << "no movi list";
  uint32_t listSize = 0;
  std::memcpy(&listSize, avi->data() + pos + 4, 4);
  const size_t end = std::min(avi->size(), pos + 8 + listSize);
  int chunk = 0;
  for (pos += 12; pos + 8 <= end;) {
    uint32_t size = 0;
    std::memcpy(&size, avi->data() + pos + 4, 4);
    ASSERT_LE(pos + 8 + size, end);
    if (at(pos, "00dc") && chunk++ >= first)
      for (uint32_t i = 0; i < size; ++i) (*avi)[pos + 8 + i] = static_cast<uint8_t>(0x80 | (i * 37 % 127));
    pos += 8 + size + (size & 1);
  }
  ASSERT_EQ(chunk, kLongFrames);
}

TEST_F(MovieLongKit, PacketsPastTheKeptPicturesAreNotDecoded) {
  constexpr int kDecodable = 10;
  std::vector<uint8_t> bytes = LongMovie("avi");
  SpoilVideoChunks(&bytes, kDecodable);
  if (HasFatalFailure()) return;
  const std::shared_ptr<MovieSource> source = MemoryMovieSource(bytes);
  // Decoded whole, the movie ends with its last decodable picture.
  const std::unique_ptr<MovieReader> decoded = MovieReader::Open(source);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->FrameCount(), kDecodable);
  // Counted past its first pictures, it has every packet's frame.
  MovieKeeping().pictureBytes = kLongKeptBytes;
  const std::unique_ptr<MovieReader> counted = MovieReader::Open(source);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->FrameCount(), kLongFrames);
  // Playing it holds the last picture that decodes to the end.
  const LongPlayed played = PlayLong(bytes);
  ASSERT_EQ(played.frames.size(), size_t{kLongFrames});
  for (int i = kDecodable; i < kLongFrames; ++i)
    EXPECT_TRUE(played.frames[i] == played.frames[kDecodable - 1]) << "frame " << i;
  EXPECT_FALSE(played.frames[kDecodable - 1] == played.frames[0]);
  EXPECT_EQ(played.stateAtEnd, 0);
  EXPECT_EQ(played.positionAtEnd, kLongFrames * kLongFrameUs / 1000);
  EXPECT_TRUE(played.shownAtEnd == played.frames[kDecodable - 1]);
}

}  // namespace
