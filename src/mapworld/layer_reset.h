// The map world's state back to program load, in one place: a module of this
// layer that adds a global adds its reset to ResetMapWorldLayer.
#pragma once

// The animation thresholds, the map's layers in use, the player and the map
// (with its common-event runners).
void ResetMapWorldLayer();
