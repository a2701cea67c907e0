#include "savedata/picture_section.h"

#include <algorithm>
#include <cstdint>

#include "gamedata/save_data_buffer.h"
#include "presentation/picture_list.h"

namespace {

// The fixed items every picture's section starts with (ID, two flags, anchor,
// two flags, text count): a count the remaining bytes cannot hold is damage.
constexpr int64_t kSmallestPictureSection = 4 + 1 + 1 + 2 + 1 + 1 + 2;

}  // namespace

void WritePictureSection(const Game_PictureList& list, SaveDataBuffer& b) {
  // The count is 16-bit: a list beyond it keeps its first 32,767 pictures.
  const size_t count = std::min<size_t>(list.pictures.size(), INT16_MAX);
  b.WriteInt16(static_cast<int16_t>(count));
  for (size_t i = 0; i < count; ++i) list.pictures[i].WriteSave();
}

bool ReadPictureSection(Game_PictureList& list, SaveDataBuffer& b, bool live) {
  int16_t count = 0;
  if (!b.ReadInt16(count)) return false;
  if (count < 0) return false;
  if (count * kSmallestPictureSection > b.Remaining()) {
    b.overrun = 1;
    return false;
  }
  list.pictures.resize(static_cast<size_t>(count));
  bool whole = true;
  for (Game_Picture& p : list.pictures) whole = p.ReadSave(live) && whole;
  // A picture saved after its erase had finished does not come back.
  std::erase_if(list.pictures, [](const Game_Picture& p) { return p.erased; });
  list.RebuildIndex();
  return whole && b.overrun == 0;
}
