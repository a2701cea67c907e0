// The program never calls these: tests steer the error overlay's waits and compare its state with program load.
#pragma once

// Headless runs acknowledge each report as soon as it has been drawn once.
// -1 (default): so in headless runs only; 0: always wait for the player; 1: never wait.
void SetErrorOverlayAutoAcknowledge(int mode);

// Whether the overlay's own state (the loaders' phase, the acknowledgement
// mode, a report under way) is as at program load.
bool ErrorOverlayStateIsFresh();
