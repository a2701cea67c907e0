// A few threads kept for the scrambler, so that a large body is unscrambled
// on several cores at once, and while the rest of its file is still being
// read. They are started on first use and joined at exit.
#pragma once

#include <cstddef>
#include <mutex>

namespace scramble_crew {

// Work cut into numbered slices, each of which may run on any thread.
class SliceWork {
 public:
  virtual void RunSlice(size_t index) = 0;

 protected:
  ~SliceWork() = default;
};

// The helper threads a batch uses besides its caller: one fewer than the
// cores this process may run on, at most three, and no more than the
// machine has had idle of late; 0 on a one-core or a busy machine.
size_t HelperCount();
// Whether batches run on the helper threads: false in a child of fork,
// where the caller runs every slice at Finish (and RunOne runs none).
bool CrewAvailable();
// Tests fix the count (0: the caller does every slice), whatever the
// machine; SetAutomaticHelperCount goes back to counting the cores.
void SetHelperCount(size_t count);
void SetAutomaticHelperCount();

// The most slices a batch may have.
constexpr size_t SCRAMBLE_BATCH_SLICE_LIMIT = (size_t(1) << 20) - 1;

// One batch of slices. Helpers take slices [0, count of the last Publish) as
// soon as they are published; Finish runs on the calling thread the slices
// no helper has taken and waits for those in flight, so every slice has run
// once it returns. The destructor finishes a batch not finished. Batches run
// one at a time: a second caller waits for the first batch to end. In a
// child of fork, which has none of its parent's threads, the caller runs
// every slice at Finish.
class Batch {
 public:
  explicit Batch(SliceWork& work);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void Publish(size_t count);
  // Takes the next published slice no helper has taken and runs it on the
  // calling thread; false when there is none. For a caller that would
  // otherwise wait for that slice.
  bool RunOne();
  void Finish();

 private:
  SliceWork& work_;
  bool onCrew_;
  size_t published_ = 0;
  std::unique_lock<std::mutex> turn_;
  bool finished_ = false;
};

}  // namespace scramble_crew
