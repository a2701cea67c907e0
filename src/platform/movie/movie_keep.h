// Internal: the limits a movie reads when it opens. How much of a short movie
// is kept in memory from its first decoding (its pictures from the frame
// count, its sound track converted whole), so that playing and rewinding it
// decode nothing again; a longer movie stops decoding there, is counted from
// its packets and decodes as it plays. Tests and the fuzz target set both
// limits to 0 to play short movies that longer way too. And the largest
// picture a movie may have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kit_image.h"

struct MovieKeepLimits {
  int64_t pictureBytes = int64_t{8} << 20;  // converted pictures, 4 bytes a pixel
  size_t soundSamples = size_t{1} << 20;     // converted samples (about 11 s of stereo)
};

// Read on the game thread when a movie opens.
inline MovieKeepLimits& MovieKeeping() {
  static MovieKeepLimits limits;
  return limits;
}

// The most pixels a movie's picture may have and still open, at most the
// kit's image limit. The movie fuzz target lowers it: a fuzzed movie that
// declares a huge picture spends its run allocating and clearing frames
// (under ASan, four fuzzing seeds: 266-685 runs per CPU-second
// before, 673-778 after).
inline int64_t& MovieMaxPicturePixels() {
  static int64_t pixels = KIT_MAX_IMAGE_PIXELS;
  return pixels;
}
