// The pictures' save section, until the picture list has a section of its
// own: an empty list is written (a count of 0), and a file whose list is not
// empty cannot be read yet.
#pragma once

class Game_PictureList;
struct SaveDataBuffer;

void WritePictureSection(const Game_PictureList& pictures, SaveDataBuffer& b);
bool ReadPictureSection(Game_PictureList& pictures, SaveDataBuffer& b, bool live);
