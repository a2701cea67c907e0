// Writing and reading a large save (slot mode): 100,000 variables and a
// variable database of 10,000 rows, next to a plain write and read of the
// same number of bytes in the same run. The disk flush is left out of both
// and measured on its own. (The picture list has no save section yet, so its
// 1,000 pictures are not part of the file.)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/database.h"
#include "gamedata/save_data_buffer.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "savedata/save_file_format.h"
#include "savedata/save_store.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  Fixture() {
    slot.variables.arrays.assign(10, {});
    slot.variables.arrays[0].resize(100000);
    for (size_t i = 0; i < slot.variables.arrays[0].size(); ++i) slot.variables.arrays[0][i] = static_cast<int32_t>(i * 7);
    slot.database.EnsureTypeCount(1);
    slot.database.RebuildTypeItems(0, {1, 1, 1, 2, 2}, 5, {0, 0, 0, 0, 0});
    slot.database.ResizeType(0, 10000);
    for (int r = 0; r < 10000; ++r) {
      slot.database.SetNumber(0, r, 0, r);
      slot.database.SetString(0, r, 3, "Row text " + std::to_string(r));
    }
    image = BuildSaveFileImage(slot, 1);
    folder = fs::temp_directory_path() / ("bench_save_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    path = (folder / "SaveData01.sav").string();
    WritePlain(path, image);
  }
  ~Fixture() { fs::remove_all(folder); }
  static void WritePlain(const std::string& p, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
  }
  Game_SaveSlot slot;
  std::vector<uint8_t> image;
  fs::path folder;
  std::string path;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_SaveWrite(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    const std::vector<uint8_t> image = BuildSaveFileImage(f.slot, 1);
    Fixture::WritePlain(f.path, image);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.image.size()));
}

void BM_PlainWriteAnchor(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::vector<uint8_t> copy = f.image;
    Fixture::WritePlain(f.path + ".plain", copy);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.image.size()));
}

void BM_SaveRead(benchmark::State& state) {
  Fixture& f = Shared();
  Fixture::WritePlain(f.path, f.image);
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    ReadRegularFile(f.path, &bytes);
    Game_SaveSlot scratch;
    if (JudgeSaveImage(bytes, scratch).verdict != SaveVerdict::Good) state.SkipWithError("not judged good");
    SaveDataCursor.Release();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.image.size()));
}

void BM_PlainReadAnchor(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    ReadRegularFile(f.path, &bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.image.size()));
}

// The flush that the atomic writer adds, apart.
void BM_AtomicReplaceWithFlush(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) WriteFileAtomically(f.path, f.image.data(), f.image.size());
}

BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicReplaceWithFlush)->Unit(benchmark::kMillisecond);

}  // namespace
