// The archive path layer as the archive tests use it: fresh, with the
// extension and the builder's key of archive kind 10, registered.
#pragma once

#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_stream_table.h"
#include "gamedata/game_files.h"

inline void UseFreshArchiveLayer(bool archivesOn) {
  ResetArchivePathLayer();
  ResetGamePathCache();
  SetArchiveExtension("vesk");
  SetArchiveKeyText(GetArchiveKindKeyText(10).c_str());
  RegisterArchivePathLayer();
  if (archivesOn) SetArchiveSwitch(true);
  SetStreamTable(nullptr);
}
