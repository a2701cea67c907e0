// The program never calls these: tests use them to give headless runs a display of another size.
#pragma once

// The size of the display headless runs report (1920 x 1080 until set); a side
// of 0 or less is a display of unknown size. Put back by ResetKit.
void SetVirtualDisplaySize(int width, int height);
