// The picture front ends the event commands call: shows, moves, erases,
// effects and copies over ranges of picture IDs, and one picture's property.
// A range is first to last inclusive; nothing happens when last < first.
// The values come by reference (the interpreter's own) and are only read.
#pragma once

#include <cstdint>
#include <string>

// A show over this many IDs or more warns that it may exhaust memory; it
// still runs.
constexpr int64_t PICTURE_RANGE_WARNING_SPAN = 10000;
// A show or copy over this many IDs is refused after the warning: it would
// need gigabytes, the widest ranges billions of pictures.
constexpr int64_t PICTURE_RANGE_REFUSED_COUNT = 1000000;

// Shows the image (or, with `frameOrShape`, the 3 x 3 frame or shape) on
// every ID of the range, creating the pictures that do not exist yet.
void ShowPictureImages(const int32_t& first, const int32_t& last, const std::string& name, const int32_t& columns,
                       const int32_t& rows, const int32_t& x, const int32_t& y, const int32_t& pattern,
                       const int32_t& opacity, const int32_t& flags, const int32_t& duration, const int32_t& zoomX,
                       const int32_t& zoomY, const int32_t& angle, const int32_t& anchor, const int32_t& colour,
                       const int32_t& delay, const bool& relative, bool frameOrShape);
// The same through four free corners (top-left, top-right, bottom-left,
// bottom-right).
void ShowPictureFreeTransforms(const int32_t& first, const int32_t& last, const std::string& name,
                               const int32_t& columns, const int32_t& rows, const int32_t& x0, const int32_t& y0,
                               const int32_t& x1, const int32_t& y1, const int32_t& x2, const int32_t& y2,
                               const int32_t& x3, const int32_t& y3, const int32_t& pattern, const int32_t& opacity,
                               const int32_t& flags, const int32_t& duration, const int32_t& zoomX,
                               const int32_t& zoomY, const int32_t& angle, const int32_t& anchor,
                               const int32_t& colour, const int32_t& delay, const bool& relative);
// Shows a token text as a string picture on every ID of the range.
void ShowPictureTexts(const int32_t& first, const int32_t& last, const std::string& tokenText, const int32_t& x,
                      const int32_t& y, const int32_t& pattern, const int32_t& opacity, const int32_t& flags,
                      const int32_t& duration, const int32_t& zoomX, const int32_t& zoomY, const int32_t& angle,
                      const int32_t& anchor, const int32_t& colour, const int32_t& delay, const bool& relative);

// Moves every existing picture of the range.
void MovePictures(const int32_t& first, const int32_t& last, const int32_t& x, const int32_t& y,
                  const int32_t& pattern, const int32_t& opacity, const int32_t& blend, const int32_t& duration,
                  const int32_t& zoomX, const int32_t& zoomY, const int32_t& angle, const int32_t& colour,
                  const int32_t& delay, const bool& relative);
void MovePictureFreeTransforms(const int32_t& first, const int32_t& last, const int32_t& x0, const int32_t& y0,
                               const int32_t& x1, const int32_t& y1, const int32_t& x2, const int32_t& y2,
                               const int32_t& x3, const int32_t& y3, const int32_t& pattern, const int32_t& opacity,
                               const int32_t& blend, const int32_t& duration, const int32_t& zoomX,
                               const int32_t& zoomY, const int32_t& angle, const int32_t& colour,
                               const int32_t& delay, const bool& relative);
// Erases every existing picture of the range.
void ErasePictures(const int32_t& first, const int32_t& last, const int32_t& duration, const int32_t& delay,
                   const int32_t& colour);
// Empties the delayed-command queues of every existing picture of the range.
void ClearPictureDelays(const int32_t& first, const int32_t& last);

// The Effect command's picture kinds over a range (masked flag, copies, effects).
void ApplyPictureEffect(const int32_t& first, const int32_t& last, const int32_t& kind, const int32_t& a,
                        const int32_t& b, const int32_t& c, const int32_t& d);
// Copies the picture `source` onto every ID of the range; with the flag the
// source is erased after the copy is taken.
void CopyPictureRange(const int32_t& first, const int32_t& last, const int32_t& source, bool eraseSource);
// One property of one picture for the variable commands: -1 for a missing
// picture, except selector 9 (shown), which reads 0.
int32_t GetPictureProperty(const int32_t& id, const int32_t& selector);
