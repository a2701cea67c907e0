// Stand-in until downloads are built: no download is ever started, so there
// is nothing to poll or stop.
#include "shellstate/game_download.h"

#include "gamedata/not_built.h"

void PollDownload() { NoteNotBuilt("download job", "PollDownload"); }
void StopDownload() { NoteNotBuilt("download job", "StopDownload"); }
