// Stand-in until pictures are built: the list stays empty, so there is
// nothing to update, draw or restore. The picture command says it is not
// built when a game uses it.
#include "presentation/picture_list.h"
#include "gamedata/not_built.h"
#include "presentation/game_screen.h"
#include "presentation/screen_mask.h"

Game_PictureList GamePictureList;

void Game_PictureList::Reset(bool) { NoteNotBuilt("picture list", "Game_PictureList::Reset"); }
void UpdatePictures() { NoteNotBuilt("picture list", "UpdatePictures"); }
void DrawPictureLayer(int) { NoteNotBuilt("picture list", "DrawPictureLayer"); }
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
