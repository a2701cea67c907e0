// Picture save-section fuzz target: any save version, text form and bytes,
// read as one picture's section or as a whole list section, measuring only
// (live false) or bringing the graphics back (live true; no game files
// exist, so loads fail quietly). The reader never reads outside the buffer,
// no list grows beyond what the bytes could back, and a list read is sorted
// by ID without erased pictures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "presentation/picture.h"
#include "presentation/picture_list.h"
#include "savedata/picture_section.h"

namespace {

void CheckPicture(const Game_Picture& p, size_t size) {
  size_t values = p.filterRows.size();
  for (const auto& row : p.filterRows) values += row.size();
  if (values > size) __builtin_trap();
}

void ReadOnePicture(SaveDataBuffer& b, bool live, size_t size) {
  Game_Picture p;
  const bool ok = p.ReadSave(live);
  if (!ok && !b.overrun) __builtin_trap();
  CheckPicture(p, size);
}

void ReadList(SaveDataBuffer& b, bool live, size_t size) {
  Game_PictureList list;
  const bool ok = ReadPictureSection(list, b, live);
  if (ok && b.overrun) __builtin_trap();
  // Every picture read took bytes of its own.
  if (list.pictures.size() > size) __builtin_trap();
  const auto byId = [](const Game_Picture& x, const Game_Picture& y) { return x.id < y.id; };
  if (!std::is_sorted(list.pictures.begin(), list.pictures.end(), byId)) __builtin_trap();
  for (const Game_Picture& p : list.pictures) {
    if (p.erased) __builtin_trap();
    CheckPicture(p, size);
    if (list.Find(p.id) == nullptr) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool quiet = [] {
    InstalledErrorReportHooks = {[](int, std::string, std::string, std::string) {}, [](std::string& out) { out.clear(); }};
    return true;
  }();
  (void)quiet;
  const int16_t version = static_cast<int16_t>(data[0] | (data[1] << 8));
  const bool utf8 = data[2] & 1;
  const bool live = data[2] & 2;
  const bool wholeList = data[2] & 4;
  SaveDataBuffer& b = SaveDataCursor;
  b.BeginRead(data + 3, static_cast<int32_t>(size - 3), utf8, version);
  if (wholeList)
    ReadList(b, live, size);
  else
    ReadOnePicture(b, live, size);
  if (b.position > b.size) __builtin_trap();
  b.Release();
  return 0;
}
