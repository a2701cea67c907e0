// Movie reader fuzz target: any bytes give a movie image or -1, never a
// crash; a movie that opens plays, seeks back and shows a few frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int image = OpenImageMovieFromMemory(std::vector<uint8_t>(data, data + size));
  if (image <= 0) return 0;
  if (GetImageMovieFrameCount(image) <= 0 || GetImageMovieFrameTime(image) <= 0) __builtin_trap();
  PlayImageMovie(image, 1, 0);
  // At most four frame steps, then back to the start: bounded work per input.
  for (int i = 0; i < 4; ++i) {
    AdvanceVirtualClock(GetImageMovieFrameTime(image));
    RefreshImageMovieFrame(image);
  }
  SeekImageMovie(image, 0);
  RefreshImageMovieFrame(image);
  if (GetImageMoviePosition(image) < 0) __builtin_trap();
  DeleteImage(image);
  ResetImageMovies();
  return 0;
}
