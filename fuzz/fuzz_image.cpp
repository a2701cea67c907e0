// Image loader fuzz target: any bytes give a handle or -1, never a crash.
//
// A run-length BMP of a hundred bytes may declare the kit's largest image
// (end of bitmap leaves the rest palette entry 0): once the fuzzer found one,
// each such input took up to a second and the target fell from about 10000
// to 30 inputs a second. BMP files declaring more pixels than the seeds' size
// and a good deal larger are passed over, as the movie target does with its
// pictures; the decoder clips and skips the same way at any size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/kit.h"

namespace {

constexpr int64_t kLargestBmpPixels = 256 * 256;

int64_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
}

// The pixels a BMP file's header declares (0 when it is no BMP or too short).
int64_t DeclaredBmpPixels(const uint8_t* data, size_t size) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return 0;
  if (Le32(data + 14) == 12) return int64_t{data[18] | (data[19] << 8)} * (data[20] | (data[21] << 8));
  return std::llabs(Le32(data + 18)) * std::llabs(Le32(data + 22));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DeclaredBmpPixels(data, size) > kLargestBmpPixels) return 0;
  const int h = CreateImageFromMemory(data, static_cast<int64_t>(size));
  if (h > 0) {
    int w = 0, ht = 0;
    GetImageSize(h, &w, &ht);
    if (w <= 0 || ht <= 0) __builtin_trap();
    DeleteImage(h);
  }
  return 0;
}
