// The program never calls this: the program-reset test compares the title's counts with program load.
#pragma once

// Whether the gauge flag, the frame counts and the values last shown are as at program load.
bool WindowTitleStateIsFresh();
