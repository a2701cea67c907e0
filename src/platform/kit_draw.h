// Drawing half of the platform kit: draw target, draw state and draw calls.
#pragma once

#include <cstdint>

#include "platform/surface.h"

// Chooses the surface that draw calls write to: KIT_BACK_SCREEN or an image
// handle made as a render target. Returns 0, or -1 for an unknown handle
// (the target then stays as it was).
int SetDrawTarget(int handle);
int GetDrawTarget();

// The surface behind the current draw target (the back screen when none).
KitSurface& CurrentDrawSurface();

// Fills the whole current draw target with opaque black.
void ClearDrawScreen();

// Draws an 8-bit coverage mask (0..255, `pitch` bytes per row) in one packed
// colour onto the current draw target with its top-left corner at (x, y),
// the coverage acting as the source alpha under the current blend mode,
// brightness and screen mask. Text drawing goes through this call.
void DrawCoverageMask(const uint8_t* coverage, int pitch, int w, int h, int x, int y, uint32_t color);
