/*
 * Reads the keywords in angle brackets at the start of picture names and turns them into shape
 * kinds, gradient digits or a cut rectangle. The shape and cut parsers work independently and keep
 * no state, but both read numbers through LeadingDecimal. A part without digits therefore counts
 * as 0 and is not an error; only missing separators make a cut malformed.
 */
#include "presentation/picture_names.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "presentation/picture.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

struct TriangleName {
  const char* text;
  int32_t direction;
};
constexpr TriangleName kTriangles[] = {{"DOWN>", 1}, {"LEFT>", 2}, {"RIGHT>", 3}, {"UP>", 4}};
// "<GRADX-999-000>": digits at 7..9 and 11..13.
constexpr size_t kGradientLength = 15;

// Joins both groups into one number: "<GRADX-128-064>" gives 128064. The caller must have checked
// the length, since substr throws when it starts past the end.
int32_t GradientDigits(const std::string& name) { return LeadingDecimal(name.substr(7, 3) + name.substr(11, 3)); }

}  // namespace

int32_t LeadingDecimal(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Held at one past the int32 maximum, so further digits cannot overflow 64 bits, and a negated
    // value still reaches the int32 minimum exactly.
    if (v > std::numeric_limits<int32_t>::max()) v = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

PictureShapeName ParsePictureShapeName(const std::string& name) {
  PictureShapeName out;
  const bool frame = name.find("FRAME") != std::string::npos;
  if (StartsWith(name, "<SQUARE>")) {
    out.kind = PICTURE_SHAPE_SQUARE;
    out.outline = frame;
  } else if (StartsWith(name, "<LINE>")) {
    out.kind = PICTURE_SHAPE_LINE;
  } else if (StartsWith(name, "<CIRCLE>")) {
    out.kind = PICTURE_SHAPE_CIRCLE;
    out.outline = frame;
  } else if (StartsWith(name, "<TRI-")) {
    out.kind = PICTURE_SHAPE_TRIANGLE;
    out.outline = frame;
    // Assumed until a direction matches. The table texts include the ">", so "<TRI-UP>" gives 4
    // while "<TRI-UPPER>" stays unknown.
    out.unknownDirection = true;
    for (const TriangleName& t : kTriangles)
      if (name.compare(5, std::strlen(t.text), t.text) == 0) {
        out.parameter = t.direction;
        out.unknownDirection = false;
      }
  } else if (StartsWith(name, "<GRADX-") && name.size() == kGradientLength) {
    out.kind = PICTURE_SHAPE_GRADIENT_X;
    out.parameter = GradientDigits(name);
  } else if (StartsWith(name, "<GRADY-") && name.size() == kGradientLength) {
    out.kind = PICTURE_SHAPE_GRADIENT_Y;
    out.parameter = GradientDigits(name);
  }
  return out;
}

PictureCutParse ParsePictureCutName(const std::string& name, PictureCutName* out) {
  if (name.size() < 14 || !StartsWith(name, "<CUT/X")) return PictureCutParse::NotACut;
  // Each separator is searched for behind the one before. A dash right after the X is already the
  // separator, so x1 cannot carry a minus sign, while x2 can.
  const size_t dash1 = name.find('-', 6);
  if (dash1 == std::string::npos) return PictureCutParse::Malformed;
  const size_t slashY = name.find("/Y", dash1 + 1);
  if (slashY == std::string::npos) return PictureCutParse::Malformed;
  const size_t dash2 = name.find('-', slashY + 2);
  if (dash2 == std::string::npos) return PictureCutParse::Malformed;
  const size_t close = name.find('>', dash2 + 1);
  if (close == std::string::npos) return PictureCutParse::Malformed;
  // The second number of each pair is an end, not a size: "<CUT/X10-50/Y20-80>a.png" gives x 10,
  // width 40, y 20, height 60 and the rest "a.png". An end before its start gives a negative size.
  // The differences are taken in 64 bits and then clamped. `out` is written only for a complete
  // cut.
  const int64_t x1 = LeadingDecimal(name.substr(6, dash1 - 6));
  const int64_t x2 = LeadingDecimal(name.substr(dash1 + 1, slashY - dash1 - 1));
  const int64_t y1 = LeadingDecimal(name.substr(slashY + 2, dash2 - slashY - 2));
  const int64_t y2 = LeadingDecimal(name.substr(dash2 + 1, close - dash2 - 1));
  auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()),
                                                  std::numeric_limits<int32_t>::min()));
  };
  out->x = clamp32(x1);
  out->width = clamp32(x2 - x1);
  out->y = clamp32(y1);
  out->height = clamp32(y2 - y1);
  out->rest = name.substr(close + 1);
  return PictureCutParse::Cut;
}
