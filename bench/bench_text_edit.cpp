// Editing long texts as the string command does: every "a" removed from a text
// of "a" (each removal joins nothing new), every "ab" removed from "a...ab...b"
// (each removal joins a new "ab"), and every "a" replaced by "bb", from 1 to
// 32 MiB. One removal at a time moved the rest of the text each time: a MiB
// took seconds and 32 MiB hours; the time here should grow with the length.
//
// page_faults counts the fresh pages an edit touches: results of 32 MiB and
// more are mapped anew by the allocator at every edit, and where a page fault
// is dear (50 us on a loaded virtual machine) they, not the edit, set the time
// of the largest cases; the replacement into kept memory times the edit alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "gamedata/text_helpers.h"

namespace {

int64_t MinorPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Runs edit() as the timed body, after one edit outside it, and reports bytes
// and page faults per edit.
template <class Edit>
void RunEdits(benchmark::State& state, size_t bytes, Edit edit) {
  edit();
  const int64_t faultsBefore = MinorPageFaults();
  for (auto _ : state) edit();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.counters["page_faults"] =
      static_cast<double>(MinorPageFaults() - faultsBefore) / static_cast<double>(state.iterations());
}

size_t Mebibytes(const benchmark::State& state) { return static_cast<size_t>(state.range(0)) << 20; }

void BM_RemoveEveryA(benchmark::State& state) {
  const std::string text(Mebibytes(state), 'a');
  RunEdits(state, text.size(), [&] { benchmark::DoNotOptimize(RemoveTokenOccurrences(text, "a")); });
}
BENCHMARK(BM_RemoveEveryA)->RangeMultiplier(2)->Range(1, 32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

void BM_RemoveJoinedAb(benchmark::State& state) {
  const std::string text = std::string(Mebibytes(state) / 2, 'a') + std::string(Mebibytes(state) / 2, 'b');
  RunEdits(state, text.size(), [&] { benchmark::DoNotOptimize(RemoveTokenOccurrences(text, "ab")); });
}
BENCHMARK(BM_RemoveJoinedAb)->RangeMultiplier(2)->Range(1, 32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

// The result in fresh memory each time, as a command that keeps it makes it.
void BM_ReplaceEveryA(benchmark::State& state) {
  const std::string text(Mebibytes(state), 'a');
  RunEdits(state, text.size(), [&] {
    std::string out;
    benchmark::DoNotOptimize(ReplaceTokenOccurrences(text, "a", "bb", size_t{256} << 20, out));
  });
}
BENCHMARK(BM_ReplaceEveryA)->RangeMultiplier(2)->Range(1, 32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

// The same into memory kept from the last time: the edit alone.
void BM_ReplaceEveryAIntoKeptMemory(benchmark::State& state) {
  const std::string text(Mebibytes(state), 'a');
  std::string out;
  RunEdits(state, text.size(),
           [&] { benchmark::DoNotOptimize(ReplaceTokenOccurrences(text, "a", "bb", size_t{256} << 20, out)); });
}
BENCHMARK(BM_ReplaceEveryAIntoKeptMemory)
    ->RangeMultiplier(2)
    ->Range(1, 32)
    ->ArgNames({"MiB"})
    ->Unit(benchmark::kMillisecond);

// Few occurrences far apart between tokens: the search, not the copying, is
// the work.
void BM_ReplaceRareBetweenTokens(benchmark::State& state) {
  std::string text;
  const std::string token("\x01\x03\x65x", 4);
  for (size_t piece = 0; text.size() < Mebibytes(state); ++piece) text += (piece % 4096 == 0 ? "a" : "cdefghijklm") + token;
  std::string out;
  RunEdits(state, text.size(),
           [&] { benchmark::DoNotOptimize(ReplaceTokenOccurrences(text, "a", "bb", size_t{256} << 20, out)); });
}
BENCHMARK(BM_ReplaceRareBetweenTokens)->RangeMultiplier(2)->Range(1, 32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

}  // namespace
