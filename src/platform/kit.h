// The platform kit: every operation the runtime takes from the game library and
// from the operating system, under its role name. Subsystems include this header.
#pragma once

#include "platform/surface.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/kit_input.h"
#include "platform/kit_font.h"
#include "platform/kit_sound.h"
