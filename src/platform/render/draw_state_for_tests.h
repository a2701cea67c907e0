// The program never calls these: tests use them to read back the draw state in force.
#pragma once

// The blend and brightness in force, as SetDrawBlend and SetDrawBrightness set them.
void GetDrawBlend(int* mode, int* param);
void GetDrawBrightness(int* r, int* g, int* b);
