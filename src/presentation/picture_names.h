// The keywords of picture names: shapes and gradients drawn by the program,
// and the cut prefix that selects a rectangle of every pattern.
#pragma once

#include <cstdint>
#include <string>

struct PictureShapeName {
  int32_t kind = -1;           // PICTURE_SHAPE_*; -1 unknown keyword
  int32_t parameter = -1;      // triangle direction 1..4 or gradient digits; -1 unchanged
  bool outline = false;        // "FRAME" somewhere in a square, circle or triangle name
  bool unknownDirection = false;  // "<TRI-" with none of the four directions
};
// Reads a name that begins with "<" as a shape keyword.
PictureShapeName ParsePictureShapeName(const std::string& name);

enum class PictureCutParse { NotACut, Cut, Malformed };
struct PictureCutName {
  int32_t x = 0, width = 0, y = 0, height = 0;
  std::string rest;  // the name after the closing ">"
};
// "<CUT/X" x1 "-" x2 "/Y" y1 "-" y2 ">" name; a name shorter than 14 bytes or
// not beginning so is no cut. A cut missing one of its separators is malformed.
PictureCutParse ParsePictureCutName(const std::string& name, PictureCutName* out);

// The decimal number at the start of `text` (an optional sign, then digits);
// 0 when there is none; saturates to int32.
int32_t LeadingDecimal(const std::string& text);
