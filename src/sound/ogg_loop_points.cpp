/*
 * Walks the start of the image byte by byte, and at each match of a tag reads the digits behind it
 * into the result. The scan limit bounds only where a tag may begin; tag and digits are checked
 * against the full size.
 */
#include "sound/ogg_loop_points.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

bool TagAt(const uint8_t* image, size_t size, size_t at, const char* tag, size_t* digitsAt) {
  const size_t n = std::strlen(tag);
  // The subtraction cannot wrap, since the scan keeps at below size.
  if (size - at < n || std::memcmp(image + at, tag, n) != 0) return false;
  *digitsAt = at + n;
  return true;
}

int32_t Digits(const uint8_t* image, size_t size, size_t at) {
  int32_t value = 0;
  for (; at < size && image[at] >= '0' && image[at] <= '9'; ++at) {
    const int digit = image[at] - '0';
    // Tested before multiplying: 214748364 followed by 7 still fits exactly, followed by 8 it
    // becomes kMax.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

}  // namespace

int32_t OggLoopTags::LoopEnd() const {
  const int64_t end = static_cast<int64_t>(start) + length;
  return static_cast<int32_t>(std::min<int64_t>(end, kMax));
}

OggLoopTags FindOggLoopTags(const uint8_t* image, size_t size) {
  OggLoopTags tags;
  if (!image) return tags;
  const size_t scan = std::min(size, OGG_LOOP_TAG_SCAN_BYTES);
  for (size_t at = 0; at < scan; ++at) {
    if (image[at] != 'L') continue;
    size_t digits = 0;
    if (TagAt(image, size, at, "LOOPSTART=", &digits)) tags.start = Digits(image, size, digits);
    else if (TagAt(image, size, at, "LOOPLENGTH=", &digits)) tags.length = Digits(image, size, digits);
  }
  return tags;
}
