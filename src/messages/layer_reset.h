// The message catalogue's state back to program load, in one place: a module
// of this layer that adds a global adds its reset to ResetMessagesLayer.
#pragma once

// The language of the runtime's own messages.
void ResetMessagesLayer();
