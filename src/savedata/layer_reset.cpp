/*
 * Returns this layer's globals to their starting state by overwriting them.
 */
#include "savedata/layer_reset.h"

#include "savedata/live_load.h"
#include "savedata/save_store.h"

void ResetSaveDataLayer() {
  DropPendingLiveLoad();
  GameSaveStore = Game_SaveStore();
}
