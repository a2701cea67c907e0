// The pictures on the screen, in ascending ID order.
#pragma once

#include <cstdint>
#include <string>

class Game_PictureList {
 public:
  // Empties the list; with the flag it also releases every file graphic of the pictures.
  void Reset(bool releaseFileGraphics);
  // Replaces the live list by a fresh one.
  void MoveFrom(Game_PictureList& fresh) { *this = fresh; }
};

extern Game_PictureList GamePictureList;

// Advances every picture once per frame.
void UpdatePictures();
// Draws one band of pictures: -2 IDs of -100000 and below, -1 from -99999 to
// -1, 0 from 0 to 99999, 1 of 100000 and above.
void DrawPictureLayer(int band);
// What \pic[n] shows: a string picture's source text, any other picture's
// file name, "<<NotFound>>" when no picture has the ID.
std::string GetPictureText(int32_t id);
// Reloads picture graphics after a device restore (0) or a window-mode change (1).
void RestorePictureGraphics(int flag);
