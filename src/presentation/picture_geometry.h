// Where one draw of a picture lands: the placement of Game_Picture::Draw
// before anything reaches the kit, in game pixels.
#pragma once

#include <array>
#include <cstdint>

enum class PictureShapeOfDraw { Unrotated, Rotated, FreeTransform, FrameOrShape, Text };

struct PictureGeometry {
  PictureShapeOfDraw shape = PictureShapeOfDraw::Unrotated;
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // unrotated images, frames and shapes
  int64_t px = 0, py = 0;                            // rotated images: the point the image is centred on
  std::array<int64_t, 4> cornerX{}, cornerY{};       // free transform: top-left, top-right, bottom-left, bottom-right
  double originX = 0.0, originY = 0.0;               // string pictures: the text origin, in drawing pixels
};

class Game_Picture;
struct PictureEffectContribution;

// Draws a frame or shape picture into the final rectangle (game pixels) with
// the drawing state of the pass; `angle` in radians turns a tiled centre.
void DrawPictureFrameOrShape(const Game_Picture& p, int64_t left, int64_t top, int64_t right, int64_t bottom,
                             double angle);
// The sub-image of a cut, made once per pattern and rectangle; -1 when the
// rectangle is reversed or leaves its pattern.
int32_t PictureCutImage(int32_t pattern, int32_t x, int32_t y, int32_t w, int32_t h);
// Deletes the kept cut sub-images.
void ReleasePictureCutImages();
