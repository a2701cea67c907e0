// The program calls these only inside the characters' movement: tests read the animation thresholds.
#pragma once

#include <cstdint>

// The animation thresholds in frame steps by animation speed 0..6; rescaled
// once for 5-pattern chips at the first character update of a run.
int32_t AnimationThreshold(int32_t animationSpeed);
// Whether this run's first character update has looked at the chips' pattern count yet.
bool AnimationThresholdsRescaleChecked();
