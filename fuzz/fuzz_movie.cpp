// Movie reader fuzz target: any bytes give a movie image or -1, never a
// crash or a hang; a movie that opens plays its pictures (decoded ahead on
// their worker) and its sound (through the headless mixer), changes speed,
// seeks back and is closed, its worker joined. Short movies are kept in
// memory from their first decoding; one input in eight (by a hash of its
// bytes, so that the mutants of any input mostly play the cheap way) opens
// and plays the way longer movies do: counted from its packets, then decoding
// as it goes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_movie.h"
#include "platform/kit_sound.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "platform/movie/movie_keep.h"

namespace {

bool StartHeadless() {
  // FFmpeg's reports of damaged streams would fill the log, several lines an input.
  av_log_set_level(AV_LOG_QUIET);
  SelectKitBackend(KitBackend::Headless);
  return InitKit() == 0;
}

bool PlaysTheLongWay(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return (hash >> 29) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartHeadless();
  if (!started) return 0;
  static const MovieKeepLimits kept = MovieKeeping();
  // Pictures the seeds' size and a good deal larger; a movie declaring more
  // is refused before a frame is made, like one beyond the kit's limit.
  MovieMaxPicturePixels() = 256 * 256;
  MovieKeeping() = PlaysTheLongWay(data, size) ? MovieKeepLimits{0, 0} : kept;
  const int image = OpenImageMovieFromMemory(std::vector<uint8_t>(data, data + size));
  if (image <= 0) return 0;
  if (GetImageMovieFrameCount(image) <= 0 || GetImageMovieFrameTime(image) <= 0) __builtin_trap();
  PlayImageMovie(image, 1, 0);
  // At most six frame steps (a few ms of sound each), then back to the start
  // at another speed: bounded work per input.
  const int64_t step = std::min<int64_t>(GetImageMovieFrameTime(image), 50000);
  for (int i = 0; i < 6; ++i) {
    if (i == 3) SetImageMovieSpeed(image, 1.5);
    AdvanceVirtualClock(step);
    RefreshImageMovieFrame(image);
    PumpKitAudio();
  }
  SeekImageMovie(image, 0);
  RefreshImageMovieFrame(image);
  AdvanceVirtualClock(step);
  PumpKitAudio();
  if (GetImageMoviePosition(image) < 0) __builtin_trap();
  DeleteImage(image);
  ResetImageMovies();
  PumpKitAudio();  // the sound's voice comes back and is freed
  return 0;
}
