// Graphic cache fuzz target: image bytes and divisions through LoadGraphic,
// ReLoadGraphic and ClearGraphicCache. Any input gives an entry or a report,
// never a crash, a read outside the table or a handle left behind.
//
// Input: 4 int32 (a, b, second a, second b), 1 byte of switches, then the
// file's bytes; the first half of them is the file at the first load, the
// whole the file at the reload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/graphic_cache.h"

namespace {

void IgnoreReport(int, std::string, std::string, std::string) {}

const std::string& DataFolderPath() {
  static const std::string folder = [] {
    const std::filesystem::path game =
        std::filesystem::temp_directory_path() / ("vesk_fuzz_graphic_cache_" + std::to_string(::getpid()));
    std::filesystem::create_directories(game / "Data");
    static const std::filesystem::path removeAtExit = game;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    SetGameFolder(game.string());
    BasePath = game.string() + "/Data/";
    ErrorReportHooks hooks;
    hooks.show = IgnoreReport;
    SetErrorReportHooks(hooks);
    return BasePath;
  }();
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int32_t ReadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Every cell handle of every entry is live or -1, and lies inside the table.
void CheckTable() {
  const GraphicCacheStore& c = GraphicCache;
  if (c.cellColumns.size() != c.handleLists.size() || c.cellRows.size() != c.handleLists.size() ||
      c.indexByName.size() != c.handleLists.size())
    __builtin_trap();
  for (size_t id = 0; id < c.handleLists.size(); ++id) {
    const int32_t count = GetGraphicHandleCount(static_cast<int32_t>(id));
    if (count < 1 || count > 1 + GRAPHIC_CACHE_MAX_CELLS) __builtin_trap();
    for (int32_t k = 0; k < count; ++k) {
      const int32_t h = GetGraphicHandle(static_cast<int32_t>(id), k);
      if (h != -1 && !FindImageSurface(h)) __builtin_trap();
    }
    if (GetGraphicHandle(static_cast<int32_t>(id), count) != -1) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 17;
  if (size < kHeader) return 0;
  const std::string& folder = DataFolderPath();
  const int32_t a = ReadInt(data), b = ReadInt(data + 4), a2 = ReadInt(data + 8), b2 = ReadInt(data + 12);
  const uint8_t switches = data[16];
  const uint8_t* file = data + kHeader;
  const size_t fileSize = size - kHeader;
  const int imagesBefore = CountLiveImages();

  WriteFile(folder + "f.png", file, fileSize / 2);
  LoadGraphic(a, b, switches & 1, "f.png");
  WriteFile(folder + "g.bmp", file, fileSize);
  LoadGraphic(a2, b2, (switches >> 1) & 1, "g.bmp");
  LoadGraphic(b, a, switches & 1, "f.png");
  CheckTable();

  WriteFile(folder + "f.png", file, fileSize);
  if (switches & 4) std::filesystem::remove(folder + "g.bmp");
  ReLoadGraphic((switches & 8) != 0);
  CheckTable();
  ReLoadGraphic((switches & 16) != 0);
  CheckTable();

  std::vector<int32_t> cells;
  const int32_t divided = LoadDividedGraphic(a2, b2, (switches & 32) ? &cells : nullptr, true, "f.png");
  if (divided > 0) {
    DeleteImage(divided);
    for (size_t k = 1; k < cells.size(); ++k) DeleteImage(cells[k]);
  }

  ClearGraphicCache();
  if (CountLiveImages() != imagesBefore || CountOpenGameFiles() != 0) __builtin_trap();
  return 0;
}
