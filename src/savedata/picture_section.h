// The pictures' save section: a 16-bit count, then each picture's own section
// in list order. The pictures write and read through the save cursor.
#pragma once

class Game_PictureList;
struct SaveDataBuffer;

void WritePictureSection(const Game_PictureList& pictures, SaveDataBuffer& b);
// False when the section runs past the end of the data or its count is negative.
bool ReadPictureSection(Game_PictureList& pictures, SaveDataBuffer& b, bool live);
