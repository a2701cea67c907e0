#include "savedata/picture_section.h"

#include <algorithm>
#include <cstdint>

#include "gamedata/save_data_buffer.h"
#include "presentation/picture_list.h"

void WritePictureSection(const Game_PictureList& list, SaveDataBuffer& b) {
  // The count is 16-bit: a list beyond it keeps its first 32,767 pictures.
  const size_t count = std::min<size_t>(list.pictures.size(), INT16_MAX);
  b.WriteInt16(static_cast<int16_t>(count));
  for (size_t i = 0; i < count; ++i) list.pictures[i].WriteSave();
}

// Picture by picture: a damaged count never reserves memory its bytes cannot
// back, and a picture cut short is dropped with every one after it (no
// half-read pictures in the list). The stable sort keeps a damaged order
// from breaking lookups and the drawing bands.
bool ReadPictureSection(Game_PictureList& list, SaveDataBuffer& b, bool live) {
  int16_t count = 0;
  if (!b.ReadInt16(count)) return false;
  if (count < 0) return false;
  list.pictures.clear();
  bool whole = true;
  for (int16_t i = 0; i < count && whole; ++i) {
    Game_Picture picture;
    whole = picture.ReadSave(live) && b.overrun == 0;
    if (whole) list.pictures.push_back(std::move(picture));
  }
  // A picture saved after its erase had finished does not come back.
  list.pictures.EraseIf([](const Game_Picture& p) { return p.erased; });
  std::stable_sort(list.pictures.begin(), list.pictures.end(),
                   [](const Game_Picture& x, const Game_Picture& y) { return x.id < y.id; });
  list.RebuildIndex();
  return whole;
}
