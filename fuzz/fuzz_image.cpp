// Image loader fuzz target: any bytes give a handle or -1, never a crash.
#include <cstddef>
#include <cstdint>

#include "platform/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int h = CreateImageFromMemory(data, static_cast<int64_t>(size));
  if (h > 0) {
    int w = 0, ht = 0;
    GetImageSize(h, &w, &ht);
    if (w <= 0 || ht <= 0) __builtin_trap();
    DeleteImage(h);
  }
  return 0;
}
