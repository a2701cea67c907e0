// A full-screen pass timed beside a memcpy of one frame in the same run:
// every iteration runs the pass and then four copies, each timed on its own, so
// pass and copy meet the same machine load. Only the fastest copy counts: after
// a pass that fills the caches with its own data the first copies may still
// miss, the last ones are as warm as in a loop of copies, so the pass is held
// to the copy at its fastest. Times are the thread's processor time, so that on a shared
// machine the time the thread waits for a core counts for neither.
// "x_memcpy" is the pass's time as a multiple of the copy's, "target" the
// multiple the pass must stay within. Register with UseManualTime().
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `pass` once an iteration beside a memcpy of one frame of `pixels` pixels.
template <class Pass>
void BesideMemcpy(benchmark::State& st, int64_t pixels, double target, Pass pass) {
  const size_t bytes = static_cast<size_t>(pixels) * 4;
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  double passSeconds = 0, copySeconds = 0;
  for (auto _ : st) {
    const double t0 = ThreadSeconds();
    pass();
    benchmark::ClobberMemory();
    const double t1 = ThreadSeconds();
    double fastest = 1e9;
    for (int copy = 0; copy < 4; ++copy) {
      const double c0 = ThreadSeconds();
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::ClobberMemory();
      fastest = std::min(fastest, ThreadSeconds() - c0);
    }
    passSeconds += t1 - t0;
    copySeconds += fastest;
    st.SetIterationTime(t1 - t0);
  }
  st.SetItemsProcessed(st.iterations() * pixels);
  st.counters["x_memcpy"] = copySeconds > 0 ? passSeconds / copySeconds : 0;
  st.counters["target"] = target;
}
