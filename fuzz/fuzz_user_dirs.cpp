// The desktop's "user-dirs.dirs" text from the fuzzer: the pictures folder
// found is absolute or empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* home : {"/home/player", ""}) {
    const std::string found = ParsePicturesDir(text, home);
    if (!found.empty() && found.front() != '/') std::abort();
  }
  return 0;
}
