// The stages of loading the large map of bench_load, each on its own, so that
// a change to one of them can be weighed against the whole: reading the file
// into the loader's reused buffer, unscrambling it with its checksum, reading
// the body (code page or UTF-8), and freeing the map read. The whole load and
// the plain read with a copy are timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_map_load.h"
#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/record_reader.h"
#include "gamedata/scramble.h"
#include "gamedata/scramble_for_tests.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_codec.h"
#include "platform/cpu_features.h"

namespace {

namespace fs = std::filesystem;

struct TempRoot {
  fs::path path = fs::temp_directory_path() / ("vesk_bench_map_load_" + std::to_string(::getpid()));
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The map written once per run: [0] scrambled in the code page, [1] plain UTF-8.
const fs::path& MapPath(bool plain) {
  static TempRoot root;
  static const fs::path paths[2] = {root.path / "Large.mps", root.path / "LargeUtf8.mps"};
  static const bool written = [] {
    fs::create_directories(root.path);
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t> bytes = gamebuild::BuildMapFile(LargeMap(i == 1));
      std::ofstream(paths[i], std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return true;
  }();
  (void)written;
  return paths[plain ? 1 : 0];
}

std::vector<uint8_t> FileBytes(bool plain) {
  std::vector<uint8_t> bytes;
  ReadWholeGameFile(MapPath(plain).string(), bytes, 0x7FFFFFF0);
  return bytes;
}

// The map header's size and the places of its three seeds.
constexpr size_t kHeader = 20;
std::vector<uint8_t> SeedsOf(const std::vector<uint8_t>& file) { return {file[0], file[3], file[9]}; }

void PlainReadAndCopy(benchmark::State& state) {
  const fs::path& f = MapPath(false);
  std::vector<char> copy;
  for (auto _ : state) ReadAndCopyFile(f, copy);
}

void WholeLoad(benchmark::State& state) {
  BasePath = MapPath(false).parent_path().string() + "/";
  for (auto _ : state) {
    Data_MapFile map;
    if (!map.Load(MapPath(false).filename().string())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(map.events.data());
  }
  BasePath.clear();
}

// The file into a buffer that is read over each time, as the loader's is
// (`fresh`: into a new buffer each time, to weigh the reuse).
void StageReadFile(benchmark::State& state, bool fresh) {
  const std::string path = MapPath(false).string();
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    if (fresh) std::vector<uint8_t>().swap(bytes);
    if (!ReadWholeGameFile(path, bytes, 0x7FFFFFF0)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.data());
  }
}

// Unscrambling with the checksum (the same bytes scrambled and unscrambled in turn).
void StageUnscramble(benchmark::State& state) {
  std::vector<uint8_t> bytes = FileBytes(false);
  const std::vector<uint8_t> seeds = SeedsOf(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(ScrambleBytesSummed(bytes.data(), kHeader, bytes.size(), 3, seeds.data()));
}

// Unscrambling one byte at a time and with the AVX2 kernels pass by pass
// (the default where the processor has AVX2), to weigh one against the other.
void StageUnscrambleForm(benchmark::State& state, bool vectors) {
  if (vectors && !CpuHasAvx2()) {
    state.SkipWithError("not offered by this processor");
    return;
  }
  const bool vectorsBefore = ScrambleVectorsEnabled();
  SetScrambleVectorsEnabled(vectors);
  StageUnscramble(state);
  SetScrambleVectorsEnabled(vectorsBefore);
}

// The body read from unscrambled bytes, as Load sets its reader up (the map
// copies the bytes). The map is freed outside the timed part and its freeing
// reported as its own figure.
void StageReadBody(benchmark::State& state, bool plain) {
  std::vector<uint8_t> bytes = FileBytes(plain);
  if (!plain) ScrambleBytes(bytes.data(), kHeader, bytes.size(), 3, SeedsOf(bytes).data());
  const LocaleTextDecoder decoder = TextDecoderOfLocale(CurrentLocaleName());
  double freeSeconds = 0;
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    state.PauseTiming();
    buffer = bytes;
    state.ResumeTiming();
    auto* map = new Data_MapFile();
    RecordReader r(buffer.data(), buffer.size(), kHeader, buffer[16] == 'U');
    r.convert = ConvertGameText;
    r.asciiKept = LocaleKeepsAscii(CurrentLocaleName());
    r.decode = decoder.decode;
    r.decodeContext = decoder.context;
    if (!ReadMapFileBody(*map, r)) state.SkipWithError("body not read");
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    delete map;
    freeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["free_ms"] = benchmark::Counter(freeSeconds * 1e3 / static_cast<double>(state.iterations()));
}

BENCHMARK(PlainReadAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageReadFile, reused, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageReadFile, fresh, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StageUnscramble)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageUnscrambleForm, scalar, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageUnscrambleForm, avx2_per_pass, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageReadBody, codepage, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StageReadBody, utf8, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// The envelope as the loader goes through it: the file read into the reused
// buffer and unscrambled, then the checksum verified as after a reader that
// reached the end; the body itself is not read.
void StageOpenAndVerify(benchmark::State& state) {
  BasePath.clear();
  const std::string path = MapPath(false).string();
  for (auto _ : state) {
    if (OpenDataFile(DataFileKind::Map, path) != DataFileLoad::Ok) state.SkipWithError("open failed");
    DataCursor.position = static_cast<int>(DataCursor.Size());
    if (!VerifyDataFile()) state.SkipWithError("checksum failed");
    benchmark::DoNotOptimize(DataCursor.buffer.data());
    CloseDataFile();
  }
}

BENCHMARK(StageOpenAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
