/*
 * Turns time stamps into frame numbers and counts a movie's frames from its packets.
 * MoviePacketFrameCount holds packets back to undo the decoding order, then passes the earliest to
 * MovieFrameNumbers::Next. Finish must come after the last Add, as it numbers those still waiting.
 */
#include "platform/movie/movie_frame_numbers.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

int64_t MovieFrameNumbers::Next(int64_t stamp) {
  if (!firstSet_ && stamp != AV_NOPTS_VALUE) {
    first_ = stamp;
    firstSet_ = true;
  }
  last_ = NumberOf(stamp);
  return last_;
}

int64_t MovieFrameNumbers::Count() const { return std::min(last_ + 1, kMaxFrames); }

int64_t MovieFrameNumbers::NumberOf(int64_t stamp) const {
  const int64_t next = last_ + 1;
  if (stamp == AV_NOPTS_VALUE || !firstSet_) return next;
  int64_t ticks = 0;
  if (__builtin_sub_overflow(stamp, first_, &ticks) || ticks <= 0) return next;
  if (base_.num <= 0 || base_.den <= 0) return next;
  const int64_t us = av_rescale_q(ticks, base_, AVRational{1, 1000000});
  const int64_t limit = frameTimeUs_ * (last_ + kMaxFramesPerPicture);
  // A rescale that overflows comes back negative and counts as a jump too far ahead.
  if (us < 0 || us > limit) return last_ + kMaxFramesPerPicture;
  // With 40000 us a frame, 95000 us give (95000 + 20000) / 40000 = 2, or 3 if 2 was already given.
  return std::max(next, (us + frameTimeUs_ / 2) / frameTimeUs_);
}

void MoviePacketFrameCount::Add(int64_t stamp) {
  if (stamp != AV_NOPTS_VALUE) latestStamp_ = latestStamp_ == AV_NOPTS_VALUE ? stamp : std::max(latestStamp_, stamp);
  // AV_NOPTS_VALUE is the least value: an unstamped packet before any stamp
  // comes first.
  waiting_.push_back({stamp != AV_NOPTS_VALUE ? stamp : latestStamp_, added_++, stamp});
  if (waiting_.size() > kReorderWindow) NumberEarliest();
}

int64_t MoviePacketFrameCount::Finish() {
  while (!waiting_.empty() && !Full()) NumberEarliest();
  // Once the count is full, the packets left over are dropped unnumbered.
  waiting_.clear();
  return numbers_.Count();
}

void MoviePacketFrameCount::NumberEarliest() {
  const auto earliest = std::min_element(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
    return a.order != b.order ? a.order < b.order : a.arrival < b.arrival;
  });
  numbers_.Next(earliest->stamp);
  waiting_.erase(earliest);
}
