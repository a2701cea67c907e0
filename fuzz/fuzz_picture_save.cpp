// Picture save-section fuzz target: any save version, text form and bytes,
// read into a fresh picture, measuring only (live false) or bringing the
// graphic back (live true; no game files exist, so loads fail quietly). The
// reader never reads outside the buffer and no list grows beyond what the
// bytes could back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "presentation/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool quiet = [] {
    SetErrorReportHooks({[](int, std::string, std::string, std::string) {}, [](std::string& out) { out.clear(); }});
    return true;
  }();
  (void)quiet;
  const int16_t version = static_cast<int16_t>(data[0] | (data[1] << 8));
  const bool utf8 = data[2] & 1;
  const bool live = data[2] & 2;
  SaveDataBuffer& b = SaveDataCursor;
  b.BeginRead(data + 3, static_cast<int32_t>(size - 3), utf8, version);
  Game_Picture p;
  const bool ok = p.ReadSave(live);
  if (b.position > b.size) __builtin_trap();
  if (!ok && !b.overrun) __builtin_trap();
  size_t values = p.filterRows.size();
  for (const auto& row : p.filterRows) values += row.size();
  if (values > size) __builtin_trap();
  b.Release();
  return 0;
}
