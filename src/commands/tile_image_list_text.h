// The map-setting text of the extended operation: "RESET", or a file name,
// "=>" and the slot's index, offsets and animation, stored in the screen
// record's tile image list.
#pragma once

#include <string>

// `text` is already expanded. A text without "=>" is reported; an index of
// 0 or below changes nothing.
void ApplyTileImageListText(const std::string& text);
