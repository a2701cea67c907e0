// Test play, F9: every variable with its name, page by page over the frozen
// frame, in columns of 320 pixels. Runs its own input loop and closes after
// its last page.
#pragma once

// `resetOffset`: the horizontal offset starts again at 0 (a new F9).
void ShowVariableViewer(bool resetOffset);
// The bar along the bottom edge that shows rows first..last of total.
void DrawPageScrollBar(int first, int last, int total);
void ResetVariableViewer();
