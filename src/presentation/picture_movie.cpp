/*
 * Drives a picture's movie through the movie kit and mirrors the player's state in the picture's
 * movie fields. Loading a movie fills these fields; each step then sends pending settings out and
 * reads position and state back. That order matters, because the read-back overwrites the fields
 * the settings are taken from. The position and length queries work on the image alone.
 */
#include "presentation/picture_movie.h"

#include <algorithm>
#include <limits>

#include "platform/kit_movie.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/int_clamp.h"

namespace {

// Short of the end by at most this many milliseconds, a stopped movie reports
// its whole length (the last frame's start is never exactly the length).
constexpr int64_t kEndSlackMs = 24;

}  // namespace

int32_t PictureMovieKitVolume(int64_t percent, int64_t correction) {
  percent = std::clamp<int64_t>(percent, -1000000, 1000000);
  correction = std::clamp<int64_t>(correction, -1000000, 1000000);
  // The curve is cubic: at correction 100, volume 100 gives 10000, 50 gives 10000 - 1250 = 8750
  // and 0 gives 0. The limit of 100000 keeps the cube within 64 bits.
  const int64_t v = std::clamp<int64_t>(100 - percent * correction / 100, -100000, 100000);
  return static_cast<int32_t>(std::clamp<int64_t>(10000 - v * v * v / 100, 0, 10000));
}

void StartLoadedPictureMovie(Game_Picture& p, int32_t image, const std::string& path) {
  // The first call also serves as the test: on -1 the picture's movie fields stay untouched.
  if (PlayImageMovie(image, 1, 0) == -1) return;
  SeekImageMovie(image, 0);
  PlayImageMovie(image, 1, 0);
  SetImageMovieVolume(PictureMovieKitVolume(100, GameScreen.bgmVolumeCorrection), image);
  // Exact case only: "_Loop." does not loop.
  const bool loops = path.find("_loop.") != std::string::npos || path.find("_LOOP.") != std::string::npos;
  p.movieLoops = loops ? 1 : 0;
  p.moviePosition = 0;
  p.movieState = 1;
  p.movieVolume = 100;
  p.movieSpeed = 100;
}

void RestartPictureMovie(int32_t image) {
  if (PlayImageMovie(image, 1, 0) == -1) return;
  SeekImageMovie(image, 0);
  PlayImageMovie(image, 1, 0);
}

void StepPictureMovie(Game_Picture& p) {
  if (p.movieSettingsPending == 1) {
    p.movieSettingsPending = 0;
    SeekImageMovie(p.handle, p.moviePosition);
    SetImageMovieSpeed(p.handle, p.movieSpeed * 0.01);
    SetImageMovieVolume(PictureMovieKitVolume(p.movieVolume, GameScreen.bgmVolumeCorrection), p.handle);
    if (p.movieState == 1)
      PlayImageMovie(p.handle, 1, 0);
    else
      PauseImageMovie(p.handle, 0);
  }
  if (p.movie != 1) return;
  const int32_t wasPlaying = p.movieState;
  p.moviePosition = SaturateInt32(GetImageMoviePosition(p.handle));
  p.movieState = GetImageMovieState(p.handle);
  // Only a movie that was playing before this read and has now stopped starts again, so a paused
  // one stays paused.
  if (p.movieLoops == 1 && wasPlaying == 1 && p.movieState == 0) {
    SeekImageMovie(p.handle, 0);
    p.moviePosition = 0;
    PlayImageMovie(p.handle, 1, 0);
    // Without this the next step would see a stopped movie and not loop it again.
    p.movieState = 1;
  }
  RefreshImageMovieFrame(p.handle);
}

int32_t PictureMovieLength(int32_t image) {
  const int64_t frameTime = std::max<int64_t>(GetImageMovieFrameTime(image), 1);
  const int64_t count = GetImageMovieFrameCount(image);
  if (count <= 0) return 0;
  // Frame time x count can pass 2^31 for a long movie: saturate, never wrap.
  const int64_t cap = std::numeric_limits<int64_t>::max() / frameTime;
  return SaturateInt32(std::min(count, cap) * frameTime / 1000);
}

int32_t PictureMoviePosition(int32_t image) {
  const int64_t position = GetImageMoviePosition(image);
  const int64_t length = PictureMovieLength(image);
  // With a length of 10000, a movie stopped at 9980 reports 10000, one stopped at 9970 reports
  // 9970.
  if (GetImageMovieState(image) == 0 && length > 0 && length - position <= kEndSlackMs) return SaturateInt32(length);
  return SaturateInt32(position);
}
