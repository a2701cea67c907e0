// The sound manager's own reading of an Ogg file's loop tags: a scan of the raw
// bytes near the start of the file image for "LOOPSTART=" and "LOOPLENGTH="
// (the Vorbis comment header lies there), independent of the decoder's reading.
#pragma once

#include <cstddef>
#include <cstdint>

// Tags must begin within this many bytes of the image; their digits may run on.
constexpr size_t OGG_LOOP_TAG_SCAN_BYTES = 1000;

struct OggLoopTags {
  int32_t start = 0;   // loop-back sample, 0 = none
  int32_t length = 0;  // 0 = none
  // The sample at which playback jumps back (start + length), saturated.
  int32_t LoopEnd() const;
};

// Every tag found counts, the later one of a kind replacing the earlier; the
// value is the run of digits right after the "=" (none gives 0, values past
// the 32-bit range saturate). Never reads outside the image.
OggLoopTags FindOggLoopTags(const uint8_t* image, size_t size);
