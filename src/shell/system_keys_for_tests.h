// The program never calls this: the program-reset test compares the keys' state with program load.
#pragma once

// Whether the Windows key took the focus and the full screen waits to come back.
bool WindowsKeyRecoveryPending();
