// Text colours of the program's own screens and debugging overlays.
#pragma once

#include <cstdint>

#include "platform/surface.h"

inline const uint32_t kWhite = PackColor(255, 255, 255);
inline const uint32_t kYellow = PackColor(255, 255, 111);
