// Opening a movie file, on the game thread: the reader finds the container and
// the decoder and counts the frames.
//  - long: 100 s of 640 x 480 at 30 per second (3000 frames, solid colours),
//    too long to keep its pictures;
//  - short: 2 s of 160 x 120 at 30 per second, whose pictures are kept;
//  - short with sound: the same with a tone, opened through the kit as a
//    game opens it (pictures and sound kept).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_image.h"
#include "platform/kit_movie.h"
#include "platform/kit_sound.h"
#include "platform/movie/movie_reader.h"
#include "platform/movie/movie_source.h"

namespace {

using nlohmann::json;

struct BenchMovie {
  int width, height, frames;
  bool tone = false;
};
constexpr BenchMovie kLong = {640, 480, 3000};
constexpr BenchMovie kShort = {160, 120, 60};
constexpr BenchMovie kShortTone = {160, 120, 60, true};

// A folder of its own under /tmp, removed with what it holds at exit.
struct BenchFolder {
  std::string path;
  std::vector<std::string> files;
  BenchFolder() {
    char name[] = "/tmp/vesk-bench-movie-XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~BenchFolder() {
    for (const std::string& f : files) std::remove(f.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
};

// The builder's MP4, written once.
std::string MovieFile(const BenchMovie& m) {
  static BenchFolder folder;
  const std::string path = folder.path + "/m" + std::to_string(m.frames) + (m.tone ? "t" : "") + ".mp4";
  if (access(path.c_str(), R_OK) == 0) return path;
  json d = {{"path", "m.mp4"}, {"format", "movie"}, {"container", "mp4"}, {"width", m.width},
            {"height", m.height}, {"fps", 30},       {"frames", json::array()}};
  // A new colour each second.
  for (int i = 0; i < m.frames; ++i) d["frames"].push_back({(i / 30 * 37) % 256, (i / 30 * 91) % 256, 128});
  if (m.tone) d["tone"] = {{"hz", 440}};
  const std::vector<uint8_t> bytes = gamebuild::BuildFile(d);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  folder.files.push_back(path);
  return path;
}

void BM_MovieOpen(benchmark::State& state) {
  const BenchMovie& m = state.range(0) ? kLong : kShort;
  const std::string path = MovieFile(m);
  for (auto _ : state) {
    std::unique_ptr<MovieReader> reader = MovieReader::Open(FileMovieSource(path, CurrentMovieStreamReader()));
    if (!reader || reader->FrameCount() != m.frames) {
      state.SkipWithError("the movie did not open with its frames");
      return;
    }
    benchmark::DoNotOptimize(reader.get());
  }
  state.SetLabel(state.range(0) ? "long" : "short");
}
BENCHMARK(BM_MovieOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_KitMovieOpenWithSound(benchmark::State& state) {
  SelectKitBackend(KitBackend::Headless);
  if (InitKit() != 0) {
    state.SkipWithError("the headless kit did not start");
    return;
  }
  const std::string path = MovieFile(kShortTone);
  for (auto _ : state) {
    const int image = OpenImageMovieFile(path.c_str());
    if (image <= 0 || GetImageMovieFrameCount(image) != kShortTone.frames) {
      state.SkipWithError("the movie did not open with its frames");
      return;
    }
    DeleteImage(image);
    ResetImageMovies();
    PumpKitAudio();  // the sound's voice comes back and is freed
  }
  state.SetLabel("short with sound");
}
BENCHMARK(BM_KitMovieOpenWithSound)->Unit(benchmark::kMillisecond);

}  // namespace
