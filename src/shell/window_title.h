// The window title and the frame-rate text.
#pragma once

// The title while the game starts: step -1 before the window exists, then 0 to 4.
void UpdateWindowTitle(int step);
// The running title with the frame rate, once per drawn frame.
void UpdateTitleAndFpsText();
// Forgets the gauge flag, the frame counts and the values last shown (a fresh process).
void ResetWindowTitleState();
