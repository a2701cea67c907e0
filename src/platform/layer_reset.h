// The platform layer's state back to program load, in one place: a module of
// this layer that adds a global adds its reset to ResetPlatformLayer.
#pragma once

// The kit (window, audio, images, drawing state), the atomic writer's
// injected faults, the relaunch's start step (the real one again) and its
// arrival hook, the stop-signal handlers and the notices said in the session.
// Whatever an upper layer holds of the kit (images, a side window, the MIDI
// player) must be let go before.
void ResetPlatformLayer();
