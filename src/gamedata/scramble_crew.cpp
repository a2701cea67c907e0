#include "gamedata/scramble_crew.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <vector>

namespace scramble_crew {

namespace {

constexpr size_t kMaxHelpers = 3;
constexpr size_t kAutomatic = ~size_t(0);
constexpr std::chrono::microseconds kSpinTime{500};

std::atomic<size_t> g_fixedCount{kAutomatic};

size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

class Crew {
 public:
  // Never destroyed: the helpers are stopped and joined by an exit handler
  // instead, which a child of fork skips (destroying a condition variable
  // that the parent's threads were waiting on blocks for ever).
  static Crew& Get() {
    static Crew* crew = [] {
      auto* made = new Crew();
      ::pthread_atfork(nullptr, nullptr, [] { Get().childOfFork_ = true; });
      std::atexit([] { Get().Stop(); });
      return made;
    }();
    return *crew;
  }

  bool ChildOfFork() const { return childOfFork_; }

  std::mutex& Turn() { return turn_; }

  // Under the turn: sets the batch up and starts helpers still missing. The
  // helpers wake now, while the caller reads the first bytes.
  void Begin(SliceWork& work, size_t helpers) {
    while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = &work;
      published_ = taken_ = 0;
      Changed();
    }
    wake_.notify_all();
  }

  void Publish(size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count <= published_) return;
    published_ = count;
    Changed();
    if (sleepers_ > 0) wake_.notify_all();
  }

  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (taken_ < published_) {
      const size_t index = taken_++;
      lock.unlock();
      work_->RunSlice(index);
      lock.lock();
    }
    idle_.wait(lock, [this] { return inFlight_ == 0; });
    work_ = nullptr;
    Changed();
  }

  // At exit: the helpers end and are joined.
  void Stop() {
    if (childOfFork_) return;  // the threads are the parent's
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      Changed();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  // Under the mutex: the batch or the stop flag changed.
  void Changed() { changes_.fetch_add(1, std::memory_order_release); }

  // Spins, without the mutex, until the state changes or a while has passed:
  // within a batch the next slices come a few microseconds apart, less than
  // a sleeping thread takes to wake.
  bool SpinForChange(uint64_t seen) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (;;) {
      for (int i = 0; i < 64; ++i) {
        if (changes_.load(std::memory_order_acquire) != seen) return true;
        Pause();
      }
      if (std::chrono::steady_clock::now() >= until) return false;
    }
  }

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop_) return;
      if (work_ && taken_ < published_) {
        const size_t index = taken_++;
        SliceWork* work = work_;
        ++inFlight_;
        lock.unlock();
        work->RunSlice(index);
        lock.lock();
        if (--inFlight_ == 0) idle_.notify_all();
        continue;
      }
      const uint64_t seen = changes_.load(std::memory_order_relaxed);
      if (work_) {
        lock.unlock();
        SpinForChange(seen);
        lock.lock();
        if (changes_.load(std::memory_order_relaxed) != seen) continue;
      }
      // Between batches (or after a long gap in one): sleep until woken.
      ++sleepers_;
      wake_.wait(lock);
      --sleepers_;
    }
  }

  std::mutex turn_;  // one batch at a time
  std::mutex mutex_;
  std::condition_variable wake_;  // helpers: slices published, or stop
  std::condition_variable idle_;  // the caller: no slice in flight
  SliceWork* work_ = nullptr;
  std::atomic<uint64_t> changes_{0};  // counts every change made under the mutex
  size_t sleepers_ = 0;               // helpers waiting on wake_
  size_t published_ = 0;
  size_t taken_ = 0;
  size_t inFlight_ = 0;
  bool stop_ = false;
  bool childOfFork_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

size_t HelperCount() {
  const size_t fixed = g_fixedCount.load();
  if (fixed != kAutomatic) return fixed;
  static const size_t automatic = std::min(kMaxHelpers, UsableCores() - 1);
  return automatic;
}

void SetHelperCount(size_t count) { g_fixedCount = count; }
void SetAutomaticHelperCount() { g_fixedCount = kAutomatic; }

Batch::Batch(SliceWork& work) : work_(work), onCrew_(!Crew::Get().ChildOfFork()) {
  if (!onCrew_) return;
  turn_ = std::unique_lock<std::mutex>(Crew::Get().Turn());
  Crew::Get().Begin(work, HelperCount());
}

Batch::~Batch() { Finish(); }

void Batch::Publish(size_t count) {
  published_ = std::max(published_, count);
  if (onCrew_) Crew::Get().Publish(count);
}

void Batch::Finish() {
  if (finished_) return;
  finished_ = true;
  if (onCrew_) {
    Crew::Get().Finish();
    turn_.unlock();
    return;
  }
  for (size_t index = 0; index < published_; ++index) work_.RunSlice(index);
}

}  // namespace scramble_crew
