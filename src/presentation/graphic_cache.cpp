// Stand-in until the graphic cache is built: nothing is ever cached, so
// clearing, reloading and forgetting have nothing to act on.
#include "presentation/graphic_cache.h"
#include "gamedata/not_built.h"

void ClearGraphicCache() { NoteNotBuilt("graphic cache", "ClearGraphicCache"); }
void ReLoadGraphic(int) { NoteNotBuilt("graphic cache", "ReLoadGraphic"); }
void ForgetPictureFile(const std::string&) { NoteNotBuilt("graphic cache", "ForgetPictureFile"); }
