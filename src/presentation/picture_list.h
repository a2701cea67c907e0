// The pictures on the screen, in ascending ID order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "presentation/picture.h"
#include "presentation/picture_records.h"
#include "presentation/two_ended_array.h"

class Game_PictureList {
 public:
  PictureRecords pictures;  // ascending by ID
  int32_t indexCount = 0;   // the list size at the last index rebuild
  // Entry k (0..30) holds the ID of the picture at position (k + 1) x n / 32
  // after a rebuild over n pictures; entry 31 is never filled.
  std::array<int32_t, 32> idIndex{};
  int32_t searchPosition = 0;
  // The pictures' IDs in list order, made with the index: a lookup halves
  // this compact array instead of touching the large records. It is in step
  // only while its size matches the list's; otherwise lookups walk the
  // records from the bucket start.
  TwoEndedArray<int32_t> ids;

  // Empties the list; with the flag it also releases every file graphic of the pictures.
  void Reset(bool releaseFileGraphics);
  // The position of the first picture whose ID is not below `id` (the list
  // size when there is none), found from the index.
  int32_t FindFirstIndex(const int32_t& id, int32_t& position) const;
  void RebuildIndex();
  // Keeps the ID array in step with a picture just inserted at `position`
  // without a rebuild (a copy).
  void NoteInserted(size_t position);
  // The index as a rebuild makes it, after `count` pictures went in among
  // those that were at begin..end - 1 (a show of new IDs): the IDs from
  // `begin` on are written anew, those before stay. The ID array must have
  // been in step before the insertion.
  void NoteRangeInserted(size_t begin, size_t end, size_t count);
  // The picture with this ID, or null.
  Game_Picture* Find(int32_t id);

 private:
  // The sampled entries and their count, from the ID array.
  void FillIndexEntries();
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
