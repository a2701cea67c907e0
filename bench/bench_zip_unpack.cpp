// Unpacking a downloaded zip archive of 1,000 to 100,000 small entries into a
// game folder: the cost per entry should not grow with the archive. Entries
// lie 1,000 to a folder, as a pack of maps or pictures would. The time
// includes the one flush to the disk at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <zlib.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata/game_paths.h"
#include "shellstate/game_download.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntriesPerFolder = 1000;

// Little-endian fields of the zip format.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// The archive, written once for each entry count: stored entries and, past
// 65,535 of them, the zip64 end records that archivers write (minizip's own
// writer does not).
std::string ArchiveOf(const fs::path& folder, int entries) {
  const fs::path path = folder / ("pack" + std::to_string(entries) + ".zip");
  const std::string body(200, 'v');
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
  std::string data, central;
  for (int i = 0; i < entries; ++i) {
    const std::string name = "Pack/F" + std::to_string(i / kEntriesPerFolder) + "/entry" + std::to_string(i) + ".txt";
    const uint64_t offset = data.size();
    Put(data, 0x04034b50, 4), Put(data, 20, 2), Put(data, 0, 2), Put(data, 0, 2), Put(data, 0, 4);
    Put(data, crc, 4), Put(data, body.size(), 4), Put(data, body.size(), 4), Put(data, name.size(), 2), Put(data, 0, 2);
    data += name + body;
    Put(central, 0x02014b50, 4), Put(central, 20, 2), Put(central, 20, 2), Put(central, 0, 2), Put(central, 0, 2);
    Put(central, 0, 4), Put(central, crc, 4), Put(central, body.size(), 4), Put(central, body.size(), 4);
    Put(central, name.size(), 2), Put(central, 0, 2), Put(central, 0, 2), Put(central, 0, 2), Put(central, 0, 2);
    Put(central, 0, 4), Put(central, offset, 4);
    central += name;
  }
  const uint64_t centralAt = data.size();
  data += central;
  const uint64_t end64At = data.size();
  Put(data, 0x06064b50, 4), Put(data, 44, 8), Put(data, 45, 2), Put(data, 45, 2), Put(data, 0, 4), Put(data, 0, 4);
  Put(data, entries, 8), Put(data, entries, 8), Put(data, central.size(), 8), Put(data, centralAt, 8);
  Put(data, 0x07064b50, 4), Put(data, 0, 4), Put(data, end64At, 8), Put(data, 1, 4);
  const uint64_t shortCount = std::min(entries, 0xFFFF);
  Put(data, 0x06054b50, 4), Put(data, 0, 2), Put(data, 0, 2), Put(data, shortCount, 2), Put(data, shortCount, 2);
  Put(data, central.size(), 4), Put(data, centralAt, 4), Put(data, 0, 2);
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  return path.string();
}

void BM_UnpackZipEntries(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const fs::path root = fs::temp_directory_path() / ("bench_zip_unpack_" + std::to_string(::getpid()));
  const fs::path game = root / "game";
  fs::create_directories(game);
  const std::string archive = ArchiveOf(root, entries);
  SetGameFolder(game.string());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(game / "Data");
    fs::create_directories(game / "Data");
    const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    const std::atomic<bool> cancel{false};
    state.ResumeTiming();
    const bool complete = ExtractZipArchive(fd, "Data/", cancel);
    state.PauseTiming();
    ::close(fd);
    if (!complete) state.SkipWithError("the archive was not unpacked whole");
    state.ResumeTiming();
  }
  SetGameFolder("");
  fs::remove_all(root);
  state.counters["per_entry"] =
      benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnpackZipEntries)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
