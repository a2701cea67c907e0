// CSV texts from the fuzzer, imported into a type of number and string items
// (the first byte picks the first row and the row count). Tokens and quotes
// never take the parser past the text's end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_files.h"
#include "gamedata/database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietErrorReports();
  if (size < 1) return 0;
  Data_Database db;
  db.EnsureTypeCount(1);
  db.RebuildTypeItems(0, {1, 2, 1, 2}, 4, {0, 0, 0, 0});
  db.ResizeType(0, 4);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  db.ParseCsvText(text, 0, data[0] & 3, (data[0] >> 2) & 7, true);
  const std::string out = db.BuildCsvText(0, 0, 4);
  db.ParseCsvText(out, 0, 0, 4, false);
  return 0;
}
