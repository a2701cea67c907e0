// Loading a large game's databases and common events, and a large map, next
// to a plain read plus memcpy of the same bytes.
//
// The game: 3 databases of 100 types x 1,000 rows x 20 items (15 numbers, 5
// strings) and 2,000 common events of 200 commands, written by the builder in
// the plain UTF-8 form and in the scrambled code-page form. The map: 256 x 256
// tiles and 2,000 events of 3 pages, scrambled with texts in the code page,
// and the same map plain in UTF-8.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "bench_map_load.h"
#include "db_writer.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/map_file.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

gamebuild::DatabaseDescription LargeDatabase(bool plain) {
  gamebuild::DatabaseDescription spec;
  spec.envelope.form = plain ? DataFileForm::Plain : DataFileForm::Scrambled;
  spec.envelope.utf8 = plain;
  if (!plain) spec.envelope.seeds[0] = 17, spec.envelope.seeds[1] = 42, spec.envelope.seeds[2] = 99;
  for (int t = 0; t < 100; ++t) {
    gamebuild::DbTypeDescription type;
    type.name = "Type" + std::to_string(t);
    for (int i = 0; i < 20; ++i) {
      gamebuild::DbItemDescription item;
      item.name = "Item" + std::to_string(i);
      item.kind = i % 4 == 0 ? 2 : 1;
      item.defaultValue = i;
      type.items.push_back(item);
    }
    for (int r = 0; r < 1000; ++r) {
      gamebuild::DbRowDescription row = gamebuild::DefaultRow(type, "Row" + std::to_string(r));
      for (size_t k = 0; k < row.numbers.size(); ++k) row.numbers[k] = r * 31 + static_cast<int32_t>(k);
      for (size_t k = 0; k < row.strings.size(); ++k) row.strings[k] = "Text " + std::to_string(r) + "/" + std::to_string(k);
      type.rows.push_back(std::move(row));
    }
    spec.types.push_back(std::move(type));
  }
  return spec;
}

gamebuild::CommonEventFileDescription LargeCommonEvents(bool plain) {
  gamebuild::CommonEventFileDescription spec;
  spec.envelope.form = plain ? DataFileForm::Plain : DataFileForm::Scrambled;
  spec.envelope.utf8 = plain;
  if (!plain) spec.envelope.seeds[0] = 5, spec.envelope.seeds[1] = 6, spec.envelope.seeds[2] = 7;
  for (int e = 0; e < 2000; ++e) {
    gamebuild::CommonEventDescription ce;
    ce.name = "Common" + std::to_string(e);
    for (int c = 0; c < 199; ++c) {
      gamebuild::CommandDescription cmd;
      cmd.args = {121, 2000000 + c, c, 0, 0x100};
      cmd.indent = static_cast<uint8_t>(c % 4);
      if (c % 5 == 0) cmd.strings = {"Message " + std::to_string(c)};
      if (c % 50 == 0) {
        gamebuild::MoveRouteDescription route;
        route.commands.resize(4);
        cmd.route = route;
      }
      ce.commands.push_back(std::move(cmd));
    }
    spec.events.push_back(std::move(ce));
  }
  return spec;
}

struct Game {
  fs::path dataFolder;
  std::vector<fs::path> files;
  int64_t bytes = 0;
};

// The games are written below one temporary folder, removed when the program ends.
struct TempRoot {
  fs::path path = fs::temp_directory_path() / ("vesk_bench_load_" + std::to_string(::getpid()));
  ~TempRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
const fs::path& TempFolder() {
  static TempRoot root;
  return root.path;
}

const Game& BuiltGame(bool plain) {
  static Game games[2];
  Game& g = games[plain ? 0 : 1];
  if (!g.files.empty()) return g;
  g.dataFolder = TempFolder() / (plain ? "plain" : "scrambled") / "Data";
  const gamebuild::DatabaseFiles db = gamebuild::BuildDatabaseFiles(LargeDatabase(plain));
  for (const char* name : {"SysDataBase", "DataBase", "CDataBase"}) {
    for (const char* ext : {".dat", ".project"}) {
      fs::path p = g.dataFolder / "BasicData" / (std::string(name) + ext);
      WriteBytes(p, std::string(ext) == ".dat" ? db.dat : db.project);
      g.files.push_back(p);
    }
  }
  fs::path ce = g.dataFolder / "BasicData" / "CommonEvent.dat";
  WriteBytes(ce, gamebuild::BuildCommonEventDat(LargeCommonEvents(plain)));
  g.files.push_back(ce);
  for (const auto& f : g.files) g.bytes += static_cast<int64_t>(fs::file_size(f));
  return g;
}

// Reads every file of the game whole and copies its bytes once.
void ReadAndCopyAll(const Game& g, std::vector<char>& copy) {
  for (const auto& f : g.files) ReadAndCopyFile(f, copy);
}

void PlainReadAndCopy(benchmark::State& state, bool plain) {
  const Game& g = BuiltGame(plain);
  std::vector<char> copy;
  for (auto _ : state) ReadAndCopyAll(g, copy);
  state.SetBytesProcessed(state.iterations() * g.bytes);
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The shortest of five runs of `work`, in milliseconds.
template <class Work>
double BestOfFiveMs(Work&& work) {
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Milliseconds(start));
  }
  return best;
}

bool LoadOnce(const std::string& folder) {
  bool ok = LoadDatabasesFrom(folder, false);
  Data_CommonEventList list;
  ok = LoadCommonEventDataFromPath(list, folder + "BasicData/CommonEvent.dat") && ok;
  benchmark::DoNotOptimize(list.Count());
  return ok;
}

void Load(benchmark::State& state, bool plain) {
  const Game& g = BuiltGame(plain);
  const std::string folder = g.dataFolder.string() + "/";
  // The first load of a run maps its memory fresh (page faults) and so stands
  // apart: it is reported as its own figure, and the timed loads are the
  // steady state, as the plain reads are.
  ResetDatabases();
  const auto start = std::chrono::steady_clock::now();
  if (!LoadOnce(folder)) state.SkipWithError("load failed");
  const double firstMs = Milliseconds(start);
  // The plain read of the same files, timed here too, so that the ratio of
  // the two comes from one stretch of the machine's time (the best of a few).
  std::vector<char> copy;
  const double plainMs = BestOfFiveMs([&] { ReadAndCopyAll(g, copy); });
  const auto loop = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!LoadOnce(folder)) state.SkipWithError("load failed");
  }
  const double loadMs = Milliseconds(loop) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.SetBytesProcessed(state.iterations() * g.bytes);
  state.counters["MB"] = static_cast<double>(g.bytes) / 1e6;
  state.counters["first_load_ms"] = firstMs;
  state.counters["x_plain_read"] = loadMs / plainMs;
}

// The two halves of a load on their own: the three databases, and the common
// events read over the list of the previous round (as a game loads them again).
void LoadDatabasesOnly(benchmark::State& state) {
  const Game& g = BuiltGame(true);
  const std::string folder = g.dataFolder.string() + "/";
  for (auto _ : state)
    if (!LoadDatabasesFrom(folder, false)) state.SkipWithError("load failed");
}

void LoadCommonEventsOnly(benchmark::State& state) {
  const Game& g = BuiltGame(true);
  const std::string path = g.dataFolder.string() + "/BasicData/CommonEvent.dat";
  Data_CommonEventList list;
  for (auto _ : state)
    if (!LoadCommonEventDataFromPath(list, path)) state.SkipWithError("load failed");
}

void LoadWithNameIndex(benchmark::State& state) {
  const Game& g = BuiltGame(true);
  LoadDatabasesFrom(g.dataFolder.string() + "/", false);
  for (auto _ : state) BuildDatabaseNameIndex();
}

// ---- a large map ----

// The same map scrambled in the code page, and plain in UTF-8.
const fs::path& BuiltMap(bool plain = false) {
  static const fs::path paths[2] = {[] {
    fs::path p = TempFolder() / "map" / "Data" / "MapData" / "Large.mps";
    WriteBytes(p, gamebuild::BuildMapFile(LargeMap(false)));
    return p;
  }(), [] {
    fs::path p = TempFolder() / "map" / "Data" / "MapData" / "LargeUtf8.mps";
    WriteBytes(p, gamebuild::BuildMapFile(LargeMap(true)));
    return p;
  }()};
  return paths[plain ? 1 : 0];
}

void ReadAndCopyMap(std::vector<char>& copy, bool plain = false) {
  ReadAndCopyFile(BuiltMap(plain), copy);
}

void ReadAndCopyMapOf(benchmark::State& state, bool plain) {
  std::vector<char> copy;
  for (auto _ : state) ReadAndCopyMap(copy, plain);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(BuiltMap(plain))));
}

void LoadMapOf(benchmark::State& state, bool plain) {
  const fs::path& f = BuiltMap(plain);
  const std::string name = f.filename().string();
  BasePath = f.parent_path().string() + "/";
  Data_MapFile map;
  if (!map.Load(name) || map.events.size() != 2000) state.SkipWithError("load failed");
  // The plain read timed in the same stretch as the loads (the best of a few).
  std::vector<char> copy;
  const double plainMs = BestOfFiveMs([&] { ReadAndCopyMap(copy, plain); });
  const auto loop = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Data_MapFile fresh;
    if (!fresh.Load(name)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(fresh.events.data());
  }
  const double loadMs = Milliseconds(loop) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  const int64_t bytes = static_cast<int64_t>(fs::file_size(f));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["x_plain_read"] = loadMs / plainMs;
  BasePath.clear();
}

void PlainReadAndCopyMap(benchmark::State& state) { ReadAndCopyMapOf(state, false); }
void LoadMap(benchmark::State& state) { LoadMapOf(state, false); }
void PlainReadAndCopyMapPlainUtf8(benchmark::State& state) { ReadAndCopyMapOf(state, true); }
void LoadMapPlainUtf8(benchmark::State& state) { LoadMapOf(state, true); }

BENCHMARK_CAPTURE(PlainReadAndCopy, utf8_plain, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Load, utf8_plain, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainReadAndCopy, codepage_scrambled, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Load, codepage_scrambled, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadDatabasesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadCommonEventsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadWithNameIndex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReadAndCopyMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReadAndCopyMapPlainUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadMapPlainUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
