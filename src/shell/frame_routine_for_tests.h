// The program never calls this: the program-reset test checks that the reset empties the observer.
#pragma once

// Whether a frame-step observer is set.
bool FrameStepObserverIsSet();
