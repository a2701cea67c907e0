// A full-screen pass timed beside a memcpy of one frame in the same run:
// every iteration runs the pass four times and then four copies, each timed
// on its own, so pass and copy meet the same machine load. Only the fastest
// of each counts: the first run after the other's runs may still find its
// data pushed out of the caches, the later ones are as warm as in a loop of
// their own. Both sides get the same rule, so that a memcpy run as the pass
// scores 1 (BM_MemcpyAsPass checks the harness that way); holding the pass's
// first, cold run to the copies' warmest would measure the caches, not the
// pass. Times are the thread's processor time, so that on a shared machine
// the time the thread waits for a core counts for neither.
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

// The fastest of `runs` runs of `work`, in thread seconds.
template <class Work>
double FastestRun(int runs, Work&& work) {
  double fastest = 1e9;
  for (int run = 0; run < runs; ++run) {
    const double t0 = ThreadSeconds();
    work();
    benchmark::ClobberMemory();
    fastest = std::min(fastest, ThreadSeconds() - t0);
  }
  return fastest;
}

// Runs `pass` beside a memcpy of one frame of `pixels` pixels; returns the
// pass's mean time (seconds), as the benchmark reports it.
template <class Pass>
double BesideMemcpy(benchmark::State& st, int64_t pixels, double target, Pass pass) {
  constexpr int kRuns = 4;
  const size_t bytes = static_cast<size_t>(pixels) * 4;
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  double passSeconds = 0, copySeconds = 0;
  for (auto _ : st) {
    const double passTime = FastestRun(kRuns, pass);
    passSeconds += passTime;
    copySeconds += FastestRun(kRuns, [&] { std::memcpy(to.data(), from.data(), bytes); });
    st.SetIterationTime(passTime);
  }
  st.SetItemsProcessed(st.iterations() * pixels);
  st.counters["x_memcpy"] = copySeconds > 0 ? passSeconds / copySeconds : 0;
  st.counters["target"] = target;
  return st.iterations() > 0 ? passSeconds / static_cast<double>(st.iterations()) : 0;
}
