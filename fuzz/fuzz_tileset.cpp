// Whole "TileSetData.dat" files from any bytes, in every envelope form (the
// header decides), read as the title point reads them; and the same bytes as
// a bare body at each format level.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_files.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"
#include "gamedata/tileset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietDataReports();
  const std::string path = FuzzFolder("vesk_fuzz_tileset") + "/TileSetData.dat";
  WriteFuzzFile(path, data, size);
  Data_TileSetList list;
  LoadTileSetDataFromPath(list, path);
  // A failed checksum moves the file aside.
  std::string broken = path + ".broken";
  for (int i = 0; i < 20; ++i, broken += 'x') unlink(broken.c_str());

  // The bytes after a plain header, in UTF-8 and in the game's code page.
  if (size > 10) {
    Data_TileSetList body;
    RecordReader r(data, size, 10, (data[0] & 1) != 0);
    r.convert = ConvertGameText;
    ReadTileSetBody(body, r);
  }
  return 0;
}
