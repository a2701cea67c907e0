// "CommonEvent.dat" bodies and ".common" files from any bytes.
#include <cstddef>
#include <cstdint>

#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    // Installed once, on the first input; each message box is answered with 1 at once.
    SetDataMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
    return true;
  }();
  (void)quiet;
  Data_CommonEventList list;
  RecordReader r(data, size);
  ReadCommonEventBody(list, r);
  Data_CommonEventList other;
  // The first byte also picks the third argument, 13 giving 5; empty input gives 0 without reading
  // data[0].
  ReadCommonEventFileBytes(data, size, size > 0 ? data[0] % 8 : 0, other);
  return 0;
}
