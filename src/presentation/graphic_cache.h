// The graphic cache: images loaded from files, shared by file name, with one
// sub-image per cell.
#pragma once

#include <string>

// Deletes every image of the cache; graphic ids handed out before are invalid.
void ClearGraphicCache();
// Reloads every cached graphic in place after a device restore (0) or a window-mode change (1).
void ReLoadGraphic(int flag);
// Drops the cached graphics of one file everywhere, so its next use reads the file again.
void ForgetPictureFile(const std::string& path);
