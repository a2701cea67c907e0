#include "gamedata/scramble_crew.h"

#include "platform/cpu_cores.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <vector>

namespace scramble_crew {

namespace {

constexpr size_t kMaxHelpers = 3;
constexpr size_t kAutomatic = ~size_t(0);
// How long a thread spins for the next slice (or the last in flight) before
// it sleeps: within a batch slices come microseconds apart, less than a
// sleeping thread takes to wake and get a core again.
constexpr std::chrono::microseconds kSpinTime{300};

std::atomic<size_t> g_fixedCount{kAutomatic};

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until `done` holds or the spin time has passed; whether it holds.
// It gives its core up now and then: where threads outnumber cores, the one
// it waits for may be waiting for that core.
template <typename Done>
bool SpinUntil(Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
}

// The batch's state in one word, so that a slice is taken by one atomic
// exchange and never by a thread that saw an older batch: bit 63 stop, bit
// 62 a batch is on, bits 40-61 the batch's number, bits 20-39 the slices
// published, bits 0-19 the slices taken.
struct Word {
  uint64_t bits;
  static constexpr uint64_t kStop = uint64_t(1) << 63;
  static constexpr uint64_t kOn = uint64_t(1) << 62;
  static constexpr uint64_t kField = SCRAMBLE_BATCH_SLICE_LIMIT;
  static_assert(SCRAMBLE_BATCH_SLICE_LIMIT == (uint64_t(1) << 20) - 1, "the word's fields are 20 bits");
  bool Stop() const { return bits & kStop; }
  bool On() const { return bits & kOn; }
  uint64_t Batch() const { return (bits >> 40) & ((uint64_t(1) << 22) - 1); }
  size_t Published() const { return static_cast<size_t>((bits >> 20) & kField); }
  size_t Taken() const { return static_cast<size_t>(bits & kField); }
  bool HasSlice() const { return On() && Taken() < Published(); }
};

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

  // Under the turn: a new batch, and helpers still missing started. The
  // helpers wake now, while the caller reads the first bytes.
  void Begin(SliceWork& work, size_t helpers) {
    while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
    work_.store(&work, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const Word old{word_.load()};
    word_.store((old.bits & Word::kStop) | Word::kOn | (((old.Batch() + 1) & ((uint64_t(1) << 22) - 1)) << 40));
    WakeOne();
  }

  void Publish(size_t count) {
    Word w{word_.load()};
    while (count > w.Published()) {
      const uint64_t next = (w.bits & ~(Word::kField << 20)) | (uint64_t(count) << 20);
      if (word_.compare_exchange_weak(w.bits, next)) break;
    }
    if (sleepers_.load() > 0) WakeOne();
  }

  // Takes and runs slices until none is left, waits for those in flight and
  // ends the batch.
  void Finish() {
    while (RunOneSlice()) {
    }
    const size_t published = Word{word_.load()}.Published();
    auto allDone = [this, published] { return done_.load(std::memory_order_acquire) == published; };
    while (!SpinUntil(allDone)) std::this_thread::yield();
    word_.fetch_and(~Word::kOn);
  }

  // Runs one published slice not taken yet on the caller; false when none.
  bool TakeOne() { return RunOneSlice(); }

  // At exit: the helpers end and are joined.
  void Stop() {
    if (childOfFork_) return;  // the threads are the parent's
    word_.fetch_or(Word::kStop);
    WakeSleepers();
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }

 private:
  // Takes the next published slice of the batch on and runs it; false when
  // there is none. (After the stop at exit the caller still runs its own.)
  bool RunOneSlice() {
    Word w{word_.load(std::memory_order_acquire)};
    while (w.HasSlice()) {
      if (word_.compare_exchange_weak(w.bits, w.bits + 1, std::memory_order_acq_rel)) {
        // The batch cannot end before this slice is done, so work_ is its work.
        work_.load(std::memory_order_relaxed)->RunSlice(w.Taken());
        done_.fetch_add(1, std::memory_order_release);
        return true;
      }
    }
    return false;
  }

  // The caller wakes one sleeping helper, which wakes the next (see Serve):
  // waking a thread costs the waker several microseconds on some machines,
  // and the caller has the records to read meanwhile.
  void WakeOne() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_one();
  }

  void WakeSleepers() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }

  // A helper spins for the next slice while one has come within the spin
  // time, and sleeps otherwise (between batches, or while a slow read
  // keeps the next piece away) until a slice is published or a batch begins.
  void Serve() {
    uint64_t lastBatch = ~uint64_t(0);
    for (;;) {
      if (Word{word_.load()}.Stop()) return;
      if (RunOneSlice()) continue;
      const Word now{word_.load()};
      if (now.On()) {
        lastBatch = now.Batch();
        if (SpinUntil([this] {
              const Word w{word_.load(std::memory_order_acquire)};
              return w.HasSlice() || !w.On() || w.Stop();
            }))
          continue;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      sleepers_.fetch_add(1);
      wake_.wait(lock, [this, lastBatch] {
        const Word w{word_.load()};
        return w.Stop() || w.HasSlice() || (w.On() && w.Batch() != lastBatch);
      });
      sleepers_.fetch_sub(1);
      lock.unlock();
      const Word woken{word_.load()};
      if (woken.On() && !woken.Stop() && sleepers_.load() > 0) WakeOne();
    }
  }

  std::mutex turn_;                    // one batch at a time
  std::atomic<uint64_t> word_{0};      // see Word
  std::atomic<SliceWork*> work_{nullptr};
  std::atomic<size_t> done_{0};        // slices of the batch run to their end
  std::mutex mutex_;                   // for sleeping only
  std::condition_variable wake_;
  std::atomic<size_t> sleepers_{0};
  bool childOfFork_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

size_t HelperCount() {
  const size_t fixed = g_fixedCount.load();
  if (fixed != kAutomatic) return fixed;
  static const size_t usable = UsableCoreCount();
  // A machine whose cores are all busy gains nothing from helpers: they
  // would wait for a core while the caller waits for their slices.
  return std::min({kMaxHelpers, usable - 1, IdleCoreCount()});
}

void SetHelperCount(size_t count) { g_fixedCount = count; }
void SetAutomaticHelperCount() { g_fixedCount = kAutomatic; }

Batch::Batch(SliceWork& work) : work_(work), onCrew_(!Crew::Get().ChildOfFork()) {
  if (!onCrew_) return;
  turn_ = std::unique_lock<std::mutex>(Crew::Get().Turn());
  Crew::Get().Begin(work, HelperCount());
}

bool CrewAvailable() { return !Crew::Get().ChildOfFork(); }

Batch::~Batch() { Finish(); }

bool Batch::RunOne() { return onCrew_ && !finished_ && Crew::Get().TakeOne(); }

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
