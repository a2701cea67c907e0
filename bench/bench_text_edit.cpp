// Editing long texts as the string command does: every "a" removed from a text
// of "a" (each removal joins nothing new), every "ab" removed from "a...ab...b"
// (each removal joins a new "ab"), and every "a" replaced by "bb", at 1 and
// 32 MiB. One removal at a time moved the rest of the text each time: a MiB
// took seconds and 32 MiB hours; the time here should grow with the length.
#include <benchmark/benchmark.h>

#include <string>

#include "gamedata/text_helpers.h"

namespace {

void BM_RemoveEveryA(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)) << 20, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(RemoveTokenOccurrences(text, "a"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RemoveEveryA)->Arg(1)->Arg(32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

void BM_RemoveJoinedAb(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0)) << 19;
  const std::string text = std::string(n, 'a') + std::string(n, 'b');
  for (auto _ : state) benchmark::DoNotOptimize(RemoveTokenOccurrences(text, "ab"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RemoveJoinedAb)->Arg(1)->Arg(32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

void BM_ReplaceEveryA(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)) << 20, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceTokenOccurrences(text, "a", "bb", size_t{256} << 20));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReplaceEveryA)->Arg(1)->Arg(32)->ArgNames({"MiB"})->Unit(benchmark::kMillisecond);

}  // namespace
