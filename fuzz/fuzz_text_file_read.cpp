// Arbitrary bytes read as a text file into a string variable: every read
// argument, in games whose texts are UTF-8 and in games with a code page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/text_file_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  for (int32_t argument : {0, 1, 2, 3, -1}) {
    const TextFileEncoding encoding = TextFileEncodingOfArgument(argument);
    for (const char* locale : {"jpn_jpn.932", "KOR_KOR.949", "ENU_USA.1252", ""}) {
      DecodeTextFile(bytes, encoding, true, locale);
      DecodeTextFile(bytes, encoding, false, locale);
    }
  }
  return 0;
}
