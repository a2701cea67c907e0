// The program never calls these: tests read what the viewer keeps between its runs.
#pragma once

// The offset subtracted from every x (kept between runs).
int VariableViewerOffset();
// The frames decide has been held towards the viewer's next page.
int VariableViewerHeldFrames();
