// The data-file envelope and the basic-data reader on arbitrary bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gamedata/basic_data.h"
#include "fuzz_files.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietDataReports();
  QuietErrorReports();
  const std::string gameDat = FuzzFolder("vesk_fuzz_gamedata") + "/Game.dat";
  WriteFuzzFile(gameDat, data, size);
  ResetGameInfo();
  LoadGameInfo(gameDat, true);

  // The same bytes as a file with a check byte, read to the end and verified.
  const std::string tileSet = FuzzFolder("vesk_fuzz_gamedata") + "/TileSetData.dat";
  WriteFuzzFile(tileSet, data, size);
  if (OpenDataFile(DataFileKind::TileSet, tileSet) == DataFileLoad::Ok) {
    while (!DataCursor.overrun && DataCursor.Remaining() > 0) DataCursor.ReadString();
    VerifyDataFile();
  }
  CloseDataFile();
  std::string broken = tileSet + ".broken";
  for (int i = 0; i < 20; ++i, broken += 'x') unlink(broken.c_str());
  return 0;
}
