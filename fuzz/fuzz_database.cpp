// Database files: the ".dat" body (types and rows) and the ".project"
// definitions, from any bytes.
#include <cstddef>
#include <cstdint>

#include "gamedata/database.h"
#include "gamedata/record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Data_Database db;
  uint8_t format = 0;
  RecordReader body(data, size);
  db.ReadDataBody(body, format);
  RecordReader project(data, size);
  db.ReadDefinitions(project, size > 0 && (data[0] & 1));
  // Names and cells of whatever was read.
  for (int32_t t = 0; t < db.GetTypeCount() && t < 4; ++t)
    for (int32_t r = 0; r < db.GetRecordCount(t) && r < 4; ++r) {
      db.GetRecordName(t, r);
      db.GetNumberCell(t, r, 0);
    }
  return 0;
}
