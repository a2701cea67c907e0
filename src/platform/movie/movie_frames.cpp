#include "platform/movie/movie_frames.h"

#include <algorithm>
#include <cstring>

MovieFrameQueue::MovieFrameQueue(std::unique_ptr<MovieReader> reader, int64_t shown)
    : width_(reader->Width()),
      height_(reader->Height()),
      count_(reader->FrameCount()),
      reader_(std::move(reader)),
      next_(shown + 1),
      wanted_(shown + 1),
      shown_(shown) {
  // A reader that kept its pictures needs no decoding ahead.
  if (!reader_->KeepsPictures()) worker_ = std::thread([this] { Run(); });
}

MovieFrameQueue::~MovieFrameQueue() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void MovieFrameQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || (!failed_ && ready_.size() < kAhead && next_ < count_); });
    if (stop_) return;
    const int64_t index = next_;
    const uint64_t generation = generation_;
    const bool keep = index >= wanted_;
    lock.unlock();
    // One step at a time, so that a stop or a move is seen between frames.
    bool failed = false;
    const bool there = reader_->StepToward(index, &failed);
    Frame frame;
    if (there && keep) {
      frame.index = index;
      frame.pixels = MakeSurface(width_, height_, false);
      reader_->Convert(&frame.pixels);
    }
    lock.lock();
    if (generation != generation_) continue;  // moved meanwhile: the step stands, its frame does not
    if (failed) {
      failed_ = true;
      changed_.notify_all();
    }
    if (!there) continue;
    if (keep && !frame.pixels.Empty()) ready_.push_back(std::move(frame));
    next_ = index + 1;
    changed_.notify_all();
  }
}

// With the lock held: the ready frame `index` into `out`, dropping older ones.
bool MovieFrameQueue::TakeReady(int64_t index, KitSurface* out) {
  while (!ready_.empty() && ready_.front().index < index) ready_.pop_front();
  if (ready_.empty() || ready_.front().index != index) return false;
  const KitSurface& from = ready_.front().pixels;
  for (int y = 0; y < height_; ++y) std::memcpy(out->Row(y), from.Row(y), static_cast<size_t>(width_) * 4);
  ready_.pop_front();
  return true;
}

bool MovieFrameQueue::ShowFrame(int64_t index, KitSurface* out) {
  index = std::clamp<int64_t>(index, 0, count_ - 1);
  if (index == shown_) return true;
  if (!out || out->width != width_ || out->height != height_) return false;
  if (reader_->KeepsPictures()) {
    // As the worker would give it: blank when it could not be converted.
    const KitSurface& from = reader_->PictureOf(index).pixels;
    for (int y = 0; y < height_; ++y) std::memcpy(out->Row(y), from.Row(y), static_cast<size_t>(width_) * 4);
    shown_ = index;
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  wanted_ = index;
  for (;;) {
    if (TakeReady(index, out)) {
      shown_ = index;
      changed_.notify_all();  // room for the worker to decode further ahead
      return true;
    }
    // Frames past it are ready, or the worker went past it: start it over there.
    if (!ready_.empty() || next_ > index) {
      ready_.clear();
      next_ = index;
      failed_ = false;
      ++generation_;
      changed_.notify_all();
    } else if (failed_) {
      return false;
    }
    changed_.notify_all();  // frames taken or dropped above leave the worker room
    changed_.wait(lock);
  }
}
