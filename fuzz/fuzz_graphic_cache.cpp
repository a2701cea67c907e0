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
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "gamedata/game_files.h"
#include "gamedata/game_files_for_tests.h"
#include "platform/kit.h"
#include "platform/kit_image.h"
#include "presentation/graphic_cache.h"

namespace {

constexpr int64_t kLargestImagePixels = 128 * 128;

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

// Whether a PNG or BMP header declares more than 128 x 128 pixels but no more
// than the kit decodes: such an image is decoded, filled and cut into cells
// as a small one is, in time in proportion to its pixels (1024 x 1280 took
// 30 ms a run). Sizes the kit refuses stay in: the refusal is quick.
bool DeclaresLargeImage(const uint8_t* file, size_t size) {
  int64_t w = 0, h = 0;
  if (size >= 24 && std::memcmp(file, "\x89PNG", 4) == 0) {
    w = (int64_t{file[16]} << 24) | (file[17] << 16) | (file[18] << 8) | file[19];
    h = (int64_t{file[20]} << 24) | (file[21] << 16) | (file[22] << 8) | file[23];
  } else if (size >= 26 && file[0] == 'B' && file[1] == 'M') {
    w = std::llabs(int64_t{FuzzInt(file + 18)});
    h = std::llabs(int64_t{FuzzInt(file + 22)});
  }
  // The sides first: two 32-bit sides may multiply past 63 bits.
  return w <= KIT_MAX_IMAGE_SIDE && h <= KIT_MAX_IMAGE_SIDE && w * h > kLargestImagePixels &&
         w * h <= KIT_MAX_IMAGE_PIXELS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 17;
  if (size < kHeader) return 0;
  static const std::string folder = StartFuzzGame("vesk_fuzz_graphic_cache");
  const int32_t a = FuzzInt(data), b = FuzzInt(data + 4), a2 = FuzzInt(data + 8), b2 = FuzzInt(data + 12);
  const uint8_t switches = data[16];
  const uint8_t* file = data + kHeader;
  const size_t fileSize = size - kHeader;
  if (DeclaresLargeImage(file, fileSize)) return 0;
  const int imagesBefore = CountLiveImages();

  WriteFuzzFile(folder + "f.png", file, fileSize / 2);
  LoadGraphic(a, b, switches & 1, "f.png");
  WriteFuzzFile(folder + "g.bmp", file, fileSize);
  LoadGraphic(a2, b2, (switches >> 1) & 1, "g.bmp");
  LoadGraphic(b, a, switches & 1, "f.png");
  CheckTable();

  WriteFuzzFile(folder + "f.png", file, fileSize);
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
