// The kit's text calls: font handles, the default font, drawing and measuring.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/font/font_kit.h"
#include "platform/font/missing_characters.h"
#include "platform/handle_table.h"
#include "platform/kit_core.h"
#include "platform/kit_draw.h"
#include "platform/kit_font.h"
#include "platform/utf8.h"

namespace font {
namespace {

// The recipe DefaultFont() builds from. Handle fonts take only the thickness from here, when
// theirs is negative; changing the rest leaves them alone.
struct DefaultSettings {
  std::string face;     // empty: the default chain (a Japanese face)
  int size = 16;
  int thickness = 5;
  int type = KIT_FONT_PLAIN;
};

// The state behind the text calls. The table owns the handle fonts and defaultFont is kept apart
// from it, so deleting handles does not touch the default font.
struct TextState {
  HandleTable<std::unique_ptr<FontObject>> fonts;
  DefaultSettings defaults;
  // Copied into a font when it is created; a font already made keeps the count it got.
  int cacheCount = 0;
  std::unique_ptr<FontObject> defaultFont;
  bool defaultTried = false;  // a failed default font is not retried every call
};

TextState& T() {
  static TextState s;
  return s;
}

// Must follow a change to the defaults or to the registered faces. It frees the font, so a pointer
// taken earlier from DefaultFont() is dead after this; the next call builds a new one.
void DefaultsChanged() {
  T().defaultFont.reset();
  T().defaultTried = false;
}

// A negative length means the whole string and null gives an empty view. The view borrows the
// caller's bytes. With "abc" and a length of 10 the loop stops at the NUL and the view has 3
// bytes.
std::string_view View(const char* text, int byteLength) {
  if (!text) return {};
  if (byteLength < 0) return std::string_view(text);
  // Never past the terminating NUL, whatever length the caller gives.
  size_t n = 0;
  while (n < static_cast<size_t>(byteLength) && text[n] != '\0') ++n;
  return std::string_view(text, n);
}

// Draws the text with its cell's top-left corner at (x, y): every edge first in
// the edge colour, then every body in the text colour, so that a glyph's edge
// never paints over its neighbour's body. Each glyph goes to the renderer from
// the cache as it is; nothing is composed per call.
void DrawPlain(FontObject& f, int x, int y, std::string_view text, uint32_t colour, uint32_t edgeColour) {
  // May empty an overfull glyph cache, so it runs once, before both passes and not between them:
  // glyphs the edge pass made are then still cached for the body pass.
  f.BeginText();
  if (f.HasEdge()) {
    f.Layout(text, [&](const Glyph& g, int pen) {
      // The ring has its own box, larger than the body's by the edge size on each side: with left
      // = 1 and an edge of 2, eleft is -1. Glyphs without ink have no ring.
      if (!g.ring.empty()) DrawCoverageMask(g.ring.data(), g.ew, g.ew, g.eh, x + pen + g.eleft, y + g.etop, edgeColour);
    });
  }
  f.Layout(text, [&](const Glyph& g, int pen) {
    if (g.w > 0) DrawCoverageMask(g.body.data(), g.w, g.w, g.h, x + pen + g.left, y + g.top, colour);
  });
}

// Renders the text unscaled into one bitmap, maps that through the placement, then draws edge
// before body. The result is 0 even when nothing is visible; -1 is left to the callers, for a bad
// handle.
int DrawAffine(FontObject& f, double x, double y, double sx, double sy, double cx, double cy, double angle,
               std::string_view text, uint32_t colour, uint32_t edgeColour) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(cx) ||
      !std::isfinite(cy) || !std::isfinite(angle))
    return 0;
  // The mapping back from target to text divides by the scales. Negative scales pass and mirror
  // the text.
  if (sx == 0.0 || sy == 0.0) return 0;
  const KitSurface& target = CurrentDrawSurface();
  if (target.Empty()) return 0;
  // The width stays 0 for text without ink, such as spaces alone.
  TextBitmap tb = f.Render(text);
  if (tb.w <= 0) return 0;
  // Clipping to the target keeps the resampled bitmap no larger than the surface, however big the
  // scale.
  PlacedBitmap pb = PlaceTextBitmap(tb, x, y, sx, sy, cx, cy, angle, f.Antialiased(), 0, 0, target.width,
                                    target.height);
  if (pb.w <= 0) return 0;
  if (!pb.ring.empty()) DrawCoverageMask(pb.ring.data(), pb.w, pb.w, pb.h, pb.x, pb.y, edgeColour);
  DrawCoverageMask(pb.body.data(), pb.w, pb.w, pb.h, pb.x, pb.y, colour);
  return 0;
}

}  // namespace

// The table keeps ownership: the pointer is good only until the handle is deleted or the fonts are
// reset.
FontObject* FontForHandle(int handle) {
  if (handle <= 0) return nullptr;
  const std::unique_ptr<FontObject>* f = T().fonts.Find(handle);
  return f ? f->get() : nullptr;
}

FontObject* DefaultFont() {
  TextState& s = T();
  if (!s.defaultFont && !s.defaultTried) {
    // Set before the attempt, so a null result is remembered until DefaultsChanged() clears the
    // flag.
    s.defaultTried = true;
    const DefaultSettings& d = s.defaults;
    // The edge size of 1 shows only when the type has its edge bit (type & 1); the 0 is upright.
    s.defaultFont = FontObject::Create(NormaliseParams(d.face, d.size, d.thickness, d.type, 1, 0, 5, s.cacheCount));
  }
  return s.defaultFont.get();
}

// Finds the box the turned bitmap covers, clips it, then maps each pixel of that box back into the
// text. Pulling from the source this way leaves no holes when enlarging. A result with w = 0 means
// nothing is visible.
PlacedBitmap PlaceTextBitmap(const TextBitmap& tb, double x, double y, double sx, double sy, double cx, double cy,
                             double angle, bool bilinear, int clipL, int clipT, int clipR, int clipB) {
  PlacedBitmap out;
  if (tb.w <= 0 || tb.h <= 0 || sx == 0.0 || sy == 0.0) return out;
  // The angle is in radians; as y grows downwards, a positive angle turns the text clockwise on
  // screen.
  const double c = std::cos(angle), s = std::sin(angle);
  // Forward: d = (x, y) + R · S · (p − c), p in text space.
  auto fwd = [&](double px, double py, double* dx, double* dy) {
    const double ux = (px - cx) * sx, uy = (py - cy) * sy;
    *dx = x + ux * c - uy * s;
    *dy = y + ux * s + uy * c;
  };
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Corners are relative to the cell, not the bitmap: x0 and y0 can be negative when an edge or an
  // overhang sticks out of the cell.
  const double corners[4][2] = {{double(tb.x0), double(tb.y0)},
                                {double(tb.x0 + tb.w), double(tb.y0)},
                                {double(tb.x0), double(tb.y0 + tb.h)},
                                {double(tb.x0 + tb.w), double(tb.y0 + tb.h)}};
  for (int i = 0; i < 4; ++i) {
    double dx, dy;
    fwd(corners[i][0], corners[i][1], &dx, &dy);
    if (i == 0 || dx < minX) minX = dx;
    if (i == 0 || dy < minY) minY = dy;
    if (i == 0 || dx > maxX) maxX = dx;
    if (i == 0 || dy > maxY) maxY = dy;
  }
  // Clip in doubles before converting: positions may be far off the target.
  // The slack keeps rounding noise of sin and cos from adding a pixel.
  constexpr double kSlack = 1e-7;
  // A left side computed as 9.99999999999 gives 10, not 9, and a right side of 20.00000000001
  // gives 20, not 21.
  const double l = std::max(std::floor(minX + kSlack), double(clipL));
  const double t = std::max(std::floor(minY + kSlack), double(clipT));
  const double r = std::min(std::ceil(maxX - kSlack), double(clipR));
  const double b = std::min(std::ceil(maxY - kSlack), double(clipB));
  // Written as a negation so that a NaN from overflowing products also ends here. Past it, all
  // four sides lie within the clip and fit an int.
  if (!(l < r && t < b)) return out;
  out.x = static_cast<int>(l);
  out.y = static_cast<int>(t);
  out.w = static_cast<int>(r - l);
  out.h = static_cast<int>(b - t);
  out.body.assign(static_cast<size_t>(out.w) * out.h, 0);
  const bool edge = !tb.ring.empty();
  if (edge) out.ring.assign(out.body.size(), 0);
  // Inverse: p = c + S⁻¹ · R⁻¹ · (d − (x, y)), sampled at pixel centres.
  const double ix = 1.0 / sx, iy = 1.0 / sy;
  // Takes a position in bitmap pixels, where pixel n spans n to n + 1. Coverage outside the bitmap
  // counts as 0.
  auto sample = [&](const std::vector<uint8_t>& src, double bx, double by) -> uint8_t {
    if (!bilinear) {
      const double fx = std::floor(bx), fy = std::floor(by);
      if (fx < 0 || fy < 0 || fx >= tb.w || fy >= tb.h) return 0;
      return src[static_cast<size_t>(fy) * tb.w + static_cast<size_t>(fx)];
    }
    // Moves pixel centres onto whole numbers: 3.0, the border between pixels 2 and 3, becomes 2.5
    // and mixes the two half and half.
    bx -= 0.5;
    by -= 0.5;
    const double fx = std::floor(bx), fy = std::floor(by);
    // Index -1 is let through because its right or lower neighbour is pixel 0; the outline then
    // fades out instead of ending hard. Testing the doubles first also keeps the int casts in
    // range.
    if (fx < -1 || fy < -1 || fx >= tb.w || fy >= tb.h) return 0;
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const double ax = bx - fx, ay = by - fy;
    auto at = [&](int px, int py) -> double {
      if (px < 0 || py < 0 || px >= tb.w || py >= tb.h) return 0.0;
      return src[static_cast<size_t>(py) * tb.w + px];
    };
    const double v = (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
                     (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  for (int j = 0; j < out.h; ++j) {
    for (int i = 0; i < out.w; ++i) {
      const double dx = out.x + i + 0.5 - x, dy = out.y + j + 0.5 - y;
      // A rotation's inverse is its transpose, hence the swapped sign on s.
      const double ux = dx * c + dy * s, uy = -dx * s + dy * c;
      // Undoes scale and pivot, then shifts from cell to bitmap coordinates. With x = 10, sx = 2,
      // cx = 0, no turn and tb.x0 = -1, target pixel 12 gives dx = 2.5, text position 1.25 and bx
      // = 2.25: column 2.
      const double bx = cx + ux * ix - tb.x0, by = cy + uy * iy - tb.y0;
      const size_t k = static_cast<size_t>(j) * out.w + i;
      out.body[k] = sample(tb.body, bx, by);
      if (edge) out.ring[k] = sample(tb.ring, bx, by);
    }
  }
  return out;
}

void ResetFontKit() {
  TextState& s = T();
  // A new table instead of Clear(), so that the handle counter restarts as well.
  s.fonts = HandleTable<std::unique_ptr<FontObject>>{};
  s.defaults = DefaultSettings{};
  s.cacheCount = 0;
  s.defaultFont.reset();
  s.defaultTried = false;
  ResetFaceResolver();
  // Fonts share ownership of the engine. With the fonts above released, dropping this reference
  // closes the faces and the FreeType library.
  ResetFontEngine();
  ResetCharactersWithoutFace();
}

}  // namespace font

using font::FontObject;

// ---- faces -------------------------------------------------------------------------

int FontFaceExists(const char* face, int charSet) {
  // An empty name is no face here, though CreateFontObject accepts one and resolves it through the
  // default chain.
  if (!face || !*face) return 0;
  return font::FaceNameExists(face) ? 1 : 0;
}

int AddPrivateFontFile(const char* path) {
  if (!path || !*path) return 0;
  const int n = font::RegisterPrivateFile(path);
  // Nothing was registered, so the default font stays as it is.
  if (n == 0) {
    const std::string line = std::string("Font file skipped (not a readable font): ") + path + "\n";
    AppendKitLog(line.c_str());
    return 0;
  }
  // Fonts made before now keep their faces; the default font picks up the new one.
  font::DefaultsChanged();
  return n;
}

bool RemovePrivateFontFile(const char* path) {
  if (!path) return false;
  const bool ok = font::UnregisterPrivateFile(path);
  if (ok) font::DefaultsChanged();
  return ok;
}

// ---- handles -------------------------------------------------------------------------

int CreateFontObject(const char* face, int size, int thickness, int type, int charSet, int edgeSize, int italic,
                     int reuseHandle) {
  font::TextState& s = font::T();
  // A null face becomes the empty name, and a negative thickness takes the default one.
  // NormaliseParams brings the numbers into range: size 0 becomes 1 and a negative edge size
  // becomes 1.
  auto f = FontObject::Create(font::NormaliseParams(face ? face : "", size, thickness, type, edgeSize, italic,
                                                    s.defaults.thickness, s.cacheCount));
  // Create returns null only when FreeType could not start; a face that cannot be found still
  // gives a font, one that draws marks.
  if (!f) return -1;
  return s.fonts.Add(std::move(f));
}

int DeleteFontObject(int handle) {
  if (handle <= 0) return -1;
  return font::T().fonts.Erase(handle) ? 0 : -1;
}

int DeleteAllFonts() {
  font::T().fonts.Clear();
  return 0;
}

// Lighter than ResetFontKit: game-folder registrations and the FreeType engine stay.
void ResetFontDefaults() {
  font::T().fonts.Clear();
  font::T().defaults = font::DefaultSettings{};
  font::T().cacheCount = 0;
  font::DefaultsChanged();
}

int IsFontValid(int handle) { return font::FontForHandle(handle) ? 1 : 0; }

int GetFontTextureCacheFlag(int handle) { return font::FontForHandle(handle) ? 1 : 0; }

// ---- default font --------------------------------------------------------------------

void SetDefaultFontSize(int size) {
  font::T().defaults.size = std::clamp(size, 1, 512);
  font::DefaultsChanged();
}

void SetDefaultFontThickness(int thickness) {
  // A negative value becomes 0 here, whereas in CreateFontObject it selects this default.
  font::T().defaults.thickness = std::clamp(thickness, 0, 9);
  font::DefaultsChanged();
}

void SetDefaultFontStyle(int type) {
  // Callers that draw every frame set the same style again: keep the font made.
  if (font::T().defaults.type == type) return;
  font::T().defaults.type = type;
  font::DefaultsChanged();
}

void SetDefaultFontFace(const char* face, int charSet) {
  font::T().defaults.face = face ? face : "";
  font::DefaultsChanged();
}

// Does not rebuild the default font, so the count applies to fonts made from now on. Counts below
// 1024 change nothing, as each font may keep that many glyphs anyway.
void SetDefaultFontCacheCount(int count) { font::T().cacheCount = std::max(count, 0); }

// ---- text ------------------------------------------------------------------------------

int DrawTextWithFont(int x, int y, const char* text, uint32_t colour, int handle, uint32_t edgeColour, int vertical) {
  FontObject* f = font::FontForHandle(handle);
  // Handle 0 is an error too; it does not stand for the default font.
  if (!f) return -1;
  font::DrawPlain(*f, x, y, font::View(text, -1), colour, edgeColour);
  return 0;
}

int MeasureTextWithFont(const char* text, int byteLength, int handle, int vertical) {
  FontObject* f = font::FontForHandle(handle);
  if (!f) return -1;
  // Measuring fills the same glyph cache as drawing, so text measured first is cheaper to draw.
  return f->Measure(font::View(text, byteLength));
}

int DrawTextDefaultFont(int x, int y, const char* text, uint32_t colour, uint32_t edgeColour) {
  FontObject* f = font::DefaultFont();
  if (!f) return -1;
  font::DrawPlain(*f, x, y, font::View(text, -1), colour, edgeColour);
  return 0;
}

int MeasureTextDefaultFont(const char* text, int byteLength) {
  FontObject* f = font::DefaultFont();
  if (!f) return -1;
  return f->Measure(font::View(text, byteLength));
}

int DrawFormattedText(int x, int y, uint32_t colour, const char* format, ...) {
  if (!format) return -1;
  char small[512];
  va_list ap;
  va_start(ap, format);
  // The first vsnprintf uses up ap, so the second pass for long text needs its own copy, taken
  // beforehand.
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  std::string text;
  if (n < 0) {
    va_end(ap2);
    return -1;
  }
  // n leaves out the NUL: 511 characters still fit the buffer, 512 do not.
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    // One extra byte for the NUL that vsnprintf writes, cut off again afterwards: 600 characters
    // need 601 bytes, then the string goes back to 600.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, ap2);
    text.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return DrawTextDefaultFont(x, y, text.c_str(), colour, 0);
}

int DrawTextScaledF(float x, float y, double sx, double sy, const char* text, uint32_t colour, int handle,
                    uint32_t edgeColour, int vertical) {
  FontObject* f = font::FontForHandle(handle);
  if (!f) return -1;
  // With the pivot at 0, 0 and no turn, the cell's top-left corner lands on (x, y), fractions
  // included.
  return font::DrawAffine(*f, x, y, sx, sy, 0.0, 0.0, 0.0, font::View(text, -1), colour, edgeColour);
}

int DrawTextRotated(int x, int y, double sx, double sy, double cx, double cy, double angle, uint32_t colour,
                    int handle, uint32_t edgeColour, int vertical, const char* text) {
  FontObject* f = font::FontForHandle(handle);
  if (!f) return -1;
  // The pivot is in unscaled text pixels and lands on (x, y). With x = 100, cx = 16, sx = 2 and no
  // turn, the cell starts at 100 - 32 = 68.
  return font::DrawAffine(*f, x, y, sx, sy, cx, cy, angle, font::View(text, -1), colour, edgeColour);
}

int CharByteLength(int codePage, const char* text) {
  if (!text) return -1;
  // Looks at the first byte only, so text must point at the start of a character; the bytes after
  // it are not checked.
  return utf8::LeadByteLength(static_cast<uint8_t>(text[0]));
}
