// The program never calls this: the program-reset test compares the position warning with program load.
#pragma once

// Whether the test-play warning for a position outside the map has been given in this run.
bool PositionWarningGiven();
