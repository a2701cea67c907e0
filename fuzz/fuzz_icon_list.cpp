// Arbitrary bytes as the icon list file: every line gives an entry, whatever
// its length or bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "presentation/font_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<IconFileEntry> entries = ParseIconList(std::string(reinterpret_cast<const char*>(data), size));
  for (const IconFileEntry& e : entries)
    if (e.file.compare(0, 10, "BasicData\\") != 0) __builtin_trap();
  return 0;
}
