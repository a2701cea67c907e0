// The picture list: the pictures by ascending ID with a small index over
// their IDs, and the drawing of one ID band. The per-frame update, the
// graphics restore and the picture-text lookup come with the list's commands;
// until then they do the least their callers need.
#include "presentation/picture_list.h"

#include <cstdint>

#include "gamedata/not_built.h"
#include "presentation/game_screen.h"
#include "presentation/picture_files.h"
#include "presentation/picture_geometry.h"
#include "presentation/screen_mask.h"

Game_PictureList GamePictureList;

namespace {

constexpr int32_t kIndexEntries = 31;

struct Band {
  int64_t low, high;
};
// IDs of each band: -2, -1, 0, 1.
constexpr Band kBands[4] = {{INT32_MIN, -100000}, {-99999, -1}, {0, 99999}, {100000, INT32_MAX}};

}  // namespace

void Game_PictureList::Reset(bool releaseFileGraphics) {
  pictures.clear();
  indexCount = 0;
  idIndex.fill(0);
  if (releaseFileGraphics) {
    ReleaseAllPictureFiles();
    ReleasePictureCutImages();
  }
}

int32_t Game_PictureList::FindFirstIndex(const int32_t& id, int32_t& position) const {
  position = 0;
  for (int32_t k = 0; k < kIndexEntries && idIndex[static_cast<size_t>(k)] < id;) {
    ++k;
    position = static_cast<int32_t>(static_cast<int64_t>(k) * indexCount / 32);
  }
  const int32_t size = static_cast<int32_t>(pictures.size());
  if (position > size) position = size;
  while (position < size && pictures[static_cast<size_t>(position)].id < id) ++position;
  return position;
}

void Game_PictureList::RebuildIndex() {
  indexCount = static_cast<int32_t>(pictures.size());
  if (indexCount <= 0) return;
  for (int32_t k = 0; k < kIndexEntries; ++k)
    idIndex[static_cast<size_t>(k)] = pictures[static_cast<size_t>(static_cast<int64_t>(k + 1) * indexCount / 32)].id;
}

Game_Picture* Game_PictureList::Find(int32_t id) {
  int32_t position = 0;
  FindFirstIndex(id, position);
  if (position < static_cast<int32_t>(pictures.size()) && pictures[static_cast<size_t>(position)].id == id)
    return &pictures[static_cast<size_t>(position)];
  return nullptr;
}

void UpdatePictures() {
  NoteNotBuilt("picture list", "UpdatePictures");
  FreeUnusedPictureFiles();
}

void DrawPictureLayer(int band) {
  if (band >= -2 && band <= 1) {
    const Band b = kBands[band + 2];
    for (Game_Picture& p : GamePictureList.pictures)
      if (p.id >= b.low && p.id <= b.high) p.Draw(true);
  }
  GameScreenMask.SetUse(-1);
}

// The screen captures and the mask are rebuilt already; the pictures
// themselves come with the picture list.
void RestorePictureGraphics(int) {
  NoteNotBuilt("picture list", "RestorePictureGraphics");
  GameScreen.CaptureScreenImage(SCREEN_CAPTURE_RESTORE);
  GameScreenMask.Rebuild();
}

std::string GetPictureText(int32_t) {
  NoteNotBuilt("picture list", "GetPictureText");
  return "<<NotFound>>";
}
