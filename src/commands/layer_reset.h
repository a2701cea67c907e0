// The command handlers' state back to program load, in one place: a module
// of this layer that adds a global adds its reset to ResetCommandsLayer.
#pragma once

// The position warning, the picture effect step, and the system values kept
// outside the records for the whole run (the player's clipboard answer among
// them), which only program load starts afresh.
void ResetCommandsLayer();
