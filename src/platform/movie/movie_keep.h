// Internal: how much of a short movie is kept in memory from its first
// decoding (its pictures from the frame count, its sound track converted
// whole), so that playing and rewinding it decode nothing again. A longer
// movie decodes as it plays. Tests and the fuzz target set both limits to 0
// to play short movies that longer way too.
#pragma once

#include <cstddef>
#include <cstdint>

struct MovieKeepLimits {
  int64_t pictureBytes = int64_t{8} << 20;  // converted pictures, 4 bytes a pixel
  size_t soundSamples = size_t{1} << 20;     // converted samples (about 11 s of stereo)
};

// Read on the game thread when a movie opens.
inline MovieKeepLimits& MovieKeeping() {
  static MovieKeepLimits limits;
  return limits;
}
