// The program never calls this: the program-reset test compares the input state's own flags with program load.
#pragma once

// Whether the pad's dead zone has been given to the kit in this run.
bool PadDeadZoneApplied();
