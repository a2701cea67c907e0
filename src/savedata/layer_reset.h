// The save layer's state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetSaveDataLayer.
#pragma once

// A load still to be completed, then the save store.
void ResetSaveDataLayer();
