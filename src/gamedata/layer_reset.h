// The data layer's state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetGameDataLayer.
#pragma once

// The values start-up sets, the basic data, the game folder's caches and the
// archives, the databases (the variable database among them), the common
// events, the tilesets, the error context and the message box (the
// platform's again).
void ResetGameDataLayer();
