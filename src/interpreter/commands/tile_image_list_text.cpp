// Stand-in until the tile image list is built.
#include "interpreter/commands/tile_image_list_text.h"

#include "gamedata/not_built.h"

void ApplyTileImageListText(const std::string&) { NoteNotBuilt("tile image list", "ApplyTileImageListText"); }
