// Frames counted from packet time stamps in decoding order give the count the
// decoded pictures give in showing order: B-frames stored before the pictures
// they follow, pictures stored once for several frames, packets without a
// time stamp, duplicates, far jumps and hostile stamps, and the frame cap.
// The builder writes no B-frames, so their orders are tabled here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/movie/movie_frame_numbers.h"

namespace {

constexpr AVRational kPerFrame = {1, 25};  // one tick a frame
constexpr int64_t kTickUs = 40000;
constexpr int64_t kNone = AV_NOPTS_VALUE;

int64_t PacketCount(const std::vector<int64_t>& stamps, AVRational base = kPerFrame, int64_t frameUs = kTickUs) {
  MoviePacketFrameCount count(base, frameUs);
  for (const int64_t s : stamps) count.Add(s);
  return count.Finish();
}

// The numbers decoding gives pictures handed over in showing order.
std::vector<int64_t> ShownNumbers(const std::vector<int64_t>& stamps, AVRational base = kPerFrame) {
  MovieFrameNumbers numbers(base, kTickUs);
  std::vector<int64_t> out;
  for (const int64_t s : stamps) out.push_back(numbers.Next(s));
  return out;
}

TEST(MovieFrameNumbers, PicturesInShowingOrder) {
  const struct {
    const char* what;
    std::vector<int64_t> stamps;
    std::vector<int64_t> numbers;
  } cases[] = {
      {"one a frame", {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"a later start is frame 0", {7, 8, 10}, {0, 1, 3}},
      {"repeated pictures stored once", {0, 3, 5, 8, 9}, {0, 3, 5, 8, 9}},
      {"unstamped pictures are the next frame", {kNone, kNone, 0, kNone, 5}, {0, 1, 2, 3, 5}},
      {"a stamp at or before the one before is the next frame", {0, 4, 4, 2, 6}, {0, 4, 5, 6, 7}},
      {"a far jump stands for the most frames a picture may, as long as it lasts",
       {0, 1, int64_t{1} << 40, (int64_t{1} << 40) + 1},
       {0, 1, 1 + MovieFrameNumbers::kMaxFramesPerPicture, 1 + 2 * MovieFrameNumbers::kMaxFramesPerPicture}},
      {"stamps that overflow subtracted",
       {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min() + 1, 3},
       {0, 1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownNumbers(c.stamps), c.numbers) << c.what;
  // Half a frame rounds up; a time base with no length numbers by order.
  EXPECT_EQ(ShownNumbers({0, 1, 3, 5}, AVRational{1, 50}), (std::vector<int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(ShownNumbers({0, 9, 20}, AVRational{0, 1}), (std::vector<int64_t>{0, 1, 2}));
}

TEST(MoviePacketFrameCount, DecodingOrderCountsAsShowingOrder) {
  const struct {
    const char* what;
    std::vector<int64_t> decodingOrder;
    int64_t count;
  } cases[] = {
      {"no B-frames", {0, 1, 2, 3, 4, 5}, 6},
      {"I P B B", {0, 3, 1, 2, 6, 4, 5, 9, 7, 8}, 10},
      {"B-frames ending the stream", {0, 3, 1, 2, 5, 4}, 6},
      {"a B-pyramid", {0, 8, 4, 2, 1, 3, 6, 5, 7, 16, 12, 10, 9, 11, 14, 13, 15}, 17},
      {"sixteen B-frames after their picture", {0, 17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}, 19},
      {"repeated pictures stored once", {0, 3, 5, 8, 9}, 10},
      {"repeated pictures last: no packet stands for them", {0, 3, 5}, 6},
      {"no time stamps", {kNone, kNone, kNone, kNone}, 4},
      {"unstamped packets in their decoding place", {0, kNone, 10, kNone}, 12},
      {"unstamped before the first stamp", {kNone, kNone, 5, 6}, 4},
      {"duplicate stamps", {0, 0, 0, 1}, 4},
      {"a far jump", {0, int64_t{1} << 50}, MovieFrameNumbers::kMaxFramesPerPicture + 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PacketCount(c.decodingOrder), c.count) << c.what;
    // Decoding the same stream hands the pictures over sorted by time.
    std::vector<int64_t> shown = c.decodingOrder;
    if (std::find(shown.begin(), shown.end(), kNone) == shown.end()) {
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(ShownNumbers(shown).back() + 1, c.count) << c.what;
    }
  }
  // MPEG program streams: a time stamp in 90 kHz ticks on the first packet
  // only, decoding stamps on the rest.
  EXPECT_EQ(PacketCount({48600, 48600, 52200, 55800, 59400}, AVRational{1, 90000}), 5);
  // Nothing added counts nothing.
  EXPECT_EQ(PacketCount({}), 0);
}

TEST(MoviePacketFrameCount, StopsAtTheFrameCap) {
  MoviePacketFrameCount count(kPerFrame, kTickUs);
  int64_t added = 0;
  while (!count.Full() && added < 2 * MovieFrameNumbers::kMaxFrames) count.Add(added++);
  EXPECT_LT(added, MovieFrameNumbers::kMaxFrames + 20);
  EXPECT_EQ(count.Finish(), MovieFrameNumbers::kMaxFrames);
  // Stamps jumping as far as they may reach the cap in few packets.
  MoviePacketFrameCount jumping(kPerFrame, kTickUs);
  for (int64_t i = 0; i < 1000; ++i) jumping.Add(i << 40);
  EXPECT_EQ(jumping.Finish(), MovieFrameNumbers::kMaxFrames);
}

}  // namespace
