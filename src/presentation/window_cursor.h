// What the message and choice windows draw alike: their pictures at the
// window scale, and a cursor that steps its pattern every few frames.
#pragma once

#include <algorithm>

#include "gamedata/startup_values.h"

constexpr int kCursorFramesPerPattern = 5;

inline int WindowPixelScale() { return std::max(1, WindowScale); }
