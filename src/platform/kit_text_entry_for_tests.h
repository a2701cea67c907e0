// The program never calls these: tests use them to read back the colours the game set.
#pragma once

#include "platform/kit_text_entry.h"

// The colours in force.
KitTextEntryColours GetTextEntryColours();
