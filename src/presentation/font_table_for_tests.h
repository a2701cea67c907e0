// The program never calls this: tests answer the font table's face checks from their own list and watch every font it makes.
#pragma once

#include "presentation/font_table.h"

// Replaces the kit calls until the presentation layer's reset puts the kit's own back.
void SetFontTableKitCalls(const FontTableKitCalls& calls);
