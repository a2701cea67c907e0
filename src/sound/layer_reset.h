// The sound layer's state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetSoundLayer, and one
// whose state holds kit objects lets go of them in ReleaseSoundKitObjects.
#pragma once

// Before the kit's reset: the MIDI binding, whose player lives in the kit's mixer.
void ReleaseSoundKitObjects();
// The sound manager.
void ResetSoundLayer();
