// Bringing every image back after the graphics were lost: a restored device
// (the kit's restore callback) keeps the image handles and refills them; a
// switch between window and full screen makes every handle anew.
#pragma once

// The kit's restore callback (installed with the game's hooks).
void OnGraphicsRestored();
// After a window-mode change.
void RebuildScreenResources();
