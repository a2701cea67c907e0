// The data-file envelope and the basic-data reader on arbitrary bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"

namespace {

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/vesk_fuzz_gamedata_XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    SetDataExitHandler([](int) {});
    SetDataMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
    return true;
  }();
  (void)quiet;
  const std::string gameDat = Folder() + "/Game.dat";
  Write(gameDat, data, size);
  ResetGameInfo();
  LoadGameInfo(gameDat, true);

  // The same bytes as a file with a check byte, read to the end and verified.
  const std::string tileSet = Folder() + "/TileSetData.dat";
  Write(tileSet, data, size);
  if (OpenDataFile(DataFileKind::TileSet, tileSet) == DataFileLoad::Ok) {
    while (!DataCursor.overrun && DataCursor.Remaining() > 0) DataCursor.ReadString();
    VerifyDataFile();
  }
  CloseDataFile();
  std::string broken = tileSet + ".broken";
  for (int i = 0; i < 20; ++i, broken += 'x') unlink(broken.c_str());
  return 0;
}
