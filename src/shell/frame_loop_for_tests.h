// The program never calls this: the program-reset test compares the frame counter with program load.
#pragma once

// Whether CountFrame's measuring state is as at program load.
bool FrameCounterIsFresh();
