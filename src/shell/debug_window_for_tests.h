// The program never calls this: the program-reset test compares the window's state with program load.
#pragma once

// Whether the window is to show the log again at its next refresh, changed or not.
bool DebugWindowRefreshPending();
