#include "savedata/picture_section.h"

#include "gamedata/not_built.h"
#include "gamedata/save_data_buffer.h"
#include "presentation/picture_list.h"

void WritePictureSection(const Game_PictureList&, SaveDataBuffer& b) { b.WriteInt16(0); }

bool ReadPictureSection(Game_PictureList&, SaveDataBuffer& b, bool) {
  int16_t count;
  if (!b.ReadInt16(count)) return false;
  if (count == 0) return true;
  NoteNotBuilt("picture list", "Game_PictureList::ReadSave");
  b.overrun = 1;
  return false;
}
