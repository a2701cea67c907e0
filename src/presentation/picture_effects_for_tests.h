// The program never calls these: tests check the grouped, idle-skipping step the pictures run against the whole step.
#pragma once

#include "presentation/picture.h"

// The step itself, every effect group, without the idle skip.
void StepPictureEffects(Game_Picture& picture);
// True when StepPictureEffects would leave the picture exactly as it is:
// nothing counts down or swings, and each drawing pass is already switched
// the way the step would switch it.
bool PictureEffectsIdle(const Game_Picture& picture);
