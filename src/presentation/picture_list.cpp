// Stand-in until pictures are built: the list stays empty, so there is
// nothing to update, draw or restore. The picture command says it is not
// built when a game uses it.
#include "presentation/picture_list.h"
#include "gamedata/not_built.h"

Game_PictureList GamePictureList;

void Game_PictureList::Reset(bool) { NoteNotBuilt("picture list", "Game_PictureList::Reset"); }
void UpdatePictures() { NoteNotBuilt("picture list", "UpdatePictures"); }
void DrawPictureLayer(int) { NoteNotBuilt("picture list", "DrawPictureLayer"); }
void RestorePictureGraphics(int) { NoteNotBuilt("picture list", "RestorePictureGraphics"); }
std::string GetPictureText(int32_t) {
  NoteNotBuilt("picture list", "GetPictureText");
  return "<<NotFound>>";
}
