// The game's fonts: the default face by language, the font handles made on
// demand, and the icon images.
#pragma once

class Game_FontTable {
 public:
  // Deletes every cached font handle, so fonts are made again with the current settings.
  void ClearHandles();
};

extern Game_FontTable GameFontTable;

// Chooses the game's default font face for the message language (every title point).
void SelectDefaultFont();
// Loads the icon images.
void LoadIconGraphics();
