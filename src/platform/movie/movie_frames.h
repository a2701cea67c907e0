// Internal: a movie's pictures decoded ahead on a worker thread. The worker
// alone uses the reader once it runs; the game thread asks for a frame number
// and gets exactly that frame's pixels, waiting for the worker when they are
// not ready yet, so the frame shown depends only on the number asked for
// (headless runs stay deterministic). The two share only what the mutex guards.
// A reader that kept every picture from its count (a short movie) needs no
// worker: its frames are copied from those pictures.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/movie/movie_reader.h"
#include "platform/surface.h"

class MovieFrameQueue {
 public:
  // `reader` holds frame `shown`, which `out` of the caller already shows; the
  // worker goes on from the frame after it.
  MovieFrameQueue(std::unique_ptr<MovieReader> reader, int64_t shown);
  // Stops the worker and waits for it.
  ~MovieFrameQueue();
  MovieFrameQueue(const MovieFrameQueue&) = delete;
  MovieFrameQueue& operator=(const MovieFrameQueue&) = delete;

  // Game thread: frame `index` (clamped to the frames there are) into `out`,
  // which has the movie's size. False when the frame cannot be decoded.
  bool ShowFrame(int64_t index, KitSurface* out);

 private:
  struct Frame {
    int64_t index = 0;
    KitSurface pixels;
  };
  void Run();
  bool TakeReady(int64_t index, KitSurface* out);

  // Frames decoded ahead at most: a few frames of memory per movie.
  static constexpr size_t kAhead = 3;

  const int width_, height_;
  const int64_t count_;
  std::unique_ptr<MovieReader> reader_;  // the worker's alone

  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::deque<Frame> ready_;  // decoded frames, in order
  int64_t next_ = 0;         // the frame the worker makes next
  int64_t wanted_ = 0;       // frames below it are decoded but not converted
  uint64_t generation_ = 0;  // bumped when the game thread moves the worker
  bool failed_ = false;      // the worker could not decode frame next_
  bool stop_ = false;

  int64_t shown_ = -1;  // game thread only: the frame `out` holds
  std::thread worker_;  // started once everything above is set; none when the reader kept its pictures
};
