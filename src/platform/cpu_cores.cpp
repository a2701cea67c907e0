/*
 * Counts cores from the scheduler's affinity mask, and estimates idle ones as online cores minus
 * load, cached in atomics shared by all threads.
 */
#include "platform/cpu_cores.h"

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

size_t UsableCoreCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max<size_t>(1, static_cast<size_t>(CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

size_t IdleCoreCount() {
  static const size_t online = static_cast<size_t>(std::max<long>(1, ::sysconf(_SC_NPROCESSORS_ONLN)));
  static std::atomic<int64_t> lookedUp{INT64_MIN};
  static std::atomic<size_t> idle{online};
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  // The exchange lets the first caller in a new second refresh the figure; others return the
  // stored one.
  if (lookedUp.exchange(now, std::memory_order_relaxed) != now) {
    double load = 0;
    // With 8 cores online, a load of 2.5 stores 5; a failed reading keeps the previous value.
    if (::getloadavg(&load, 1) == 1)
      idle.store(load >= static_cast<double>(online) ? 0 : static_cast<size_t>(static_cast<double>(online) - load),
                 std::memory_order_relaxed);
  }
  return idle.load(std::memory_order_relaxed);
}
