/*
 * Walks the kernel's cache entries of core 0 and keeps the size of the highest level, turning its
 * text into bytes.
 */
#include "platform/cache_sizes.h"

#include <fstream>
#include <string>

namespace {

// "32768K", "1M", "512": a size as the kernel writes it.
int64_t ParseCacheSize(const std::string& text) {
  size_t used = 0;
  int64_t n = 0;
  try {
    n = std::stoll(text, &used);
  } catch (...) {
    return 0;
  }
  if (n <= 0) return 0;
  // The suffix scales by powers of 1024, so "32768K" gives 32768 << 10 = 33554432; without one the
  // number is already bytes.
  const char unit = used < text.size() ? text[used] : '\0';
  if (unit == 'K') return n << 10;
  if (unit == 'M') return n << 20;
  if (unit == 'G') return n << 30;
  return n;
}

}  // namespace

int64_t LastLevelCacheBytes() {
  int bestLevel = 0;
  int64_t bytes = 0;
  for (int index = 0; index < 16; ++index) {
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
    std::ifstream levelFile(dir + "level"), sizeFile(dir + "size");
    int level = 0;
    std::string size;
    // The first index lacking a level or size ends the walk.
    if (!(levelFile >> level) || !(sizeFile >> size)) break;
    if (level > bestLevel) {
      bestLevel = level;
      bytes = ParseCacheSize(size);
    }
  }
  return bytes;
}
