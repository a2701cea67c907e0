// Internal: the frame number of each picture of a movie, in showing order.
// Frame n is the picture shown from n frame times after the first one: a
// picture's number is its time from the first picture with a time stamp, in
// frame times, rounded, and always after the picture before it; a picture
// without a time stamp is the frame after the one before. So a picture the
// file stores once for several frames (Theora writes nothing for a repeated
// picture) covers all of them, and the count is the last number plus one.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

class MovieFrameNumbers {
 public:
  // Frames a movie counts at most: a hostile file cannot stall the game.
  static constexpr int64_t kMaxFrames = 1 << 20;
  // Frames one picture may stand for: time stamps jumping far ahead cannot
  // make a movie of a few pictures last for days.
  static constexpr int64_t kMaxFramesPerPicture = 1 << 12;

  MovieFrameNumbers() = default;
  MovieFrameNumbers(AVRational timeBase, int64_t frameTimeUs) : base_(timeBase), frameTimeUs_(frameTimeUs) {}

  // The number of the next picture shown, from its time stamp in the time
  // base (AV_NOPTS_VALUE for none).
  int64_t Next(int64_t stamp);
  // The number given last, -1 before the first picture.
  int64_t Last() const { return last_; }
  // Frames up to the last one numbered, at most kMaxFrames.
  int64_t Count() const;
  bool Full() const { return last_ + 1 >= kMaxFrames; }

 private:
  int64_t NumberOf(int64_t stamp) const;

  AVRational base_{0, 1};
  int64_t frameTimeUs_ = 1;
  int64_t last_ = -1;
  int64_t first_ = 0;  // time stamp of frame 0, once firstSet_
  bool firstSet_ = false;
};

// The frames of a movie counted from its video packets' time stamps alone,
// read in decoding order without decoding them. A stream with B-frames stores
// a picture before the earlier ones that refer to it; the decoder gives them
// back in showing order, which is the order of their time stamps within its
// reordering window (16 pictures at most in the codecs FFmpeg decodes). The
// count keeps the packets of such a window and numbers the earliest, so it
// gives each picture the number the decoded picture gets, in little memory
// whatever the file holds. A packet without a time stamp waits after those
// read before it: in a stream without B-frames, its picture's place.
class MoviePacketFrameCount {
 public:
  MoviePacketFrameCount(AVRational timeBase, int64_t frameTimeUs) : numbers_(timeBase, frameTimeUs) {}

  // The next packet in decoding order: its showing time stamp, or
  // AV_NOPTS_VALUE for none.
  void Add(int64_t stamp);
  // Whether the count reached MovieFrameNumbers::kMaxFrames: more packets
  // change nothing.
  bool Full() const { return numbers_.Full(); }
  // The frame count once every packet is added.
  int64_t Finish();

 private:
  struct Waiting {
    int64_t order;    // its time stamp, or the latest read before it
    int64_t arrival;  // packets added before it
    int64_t stamp;
  };
  void NumberEarliest();

  static constexpr size_t kReorderWindow = 16;

  MovieFrameNumbers numbers_;
  std::vector<Waiting> waiting_;  // kReorderWindow at most between calls
  int64_t added_ = 0;
  int64_t latestStamp_ = AV_NOPTS_VALUE;
};
