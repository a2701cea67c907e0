// The screen-size globals a fixture sets when it draws without start-up
// (which sets them from the basic data).
#pragma once

// A game screen of `width` x `height` game pixels shown at window scale
// `scale`: WindowScale, and ScreenPixelWidth/Height in window pixels.
void SetGameScreenSize(int width = 640, int height = 480, int scale = 1);
// The same, with the kit's back screen made that size in window pixels.
void SetGameScreenAndBackScreen(int width = 640, int height = 480, int scale = 1);
