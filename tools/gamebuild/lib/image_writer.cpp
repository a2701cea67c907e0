/*
 * Draws an image from a JSON description and encodes it as PNG bytes held in memory. Rendering
 * validates the size, fills the canvas, then passes each shape in list order to its drawing
 * function, which writes into the shared pixel buffer. Shapes replace what lies below them, alpha
 * included, so their order decides the result. Pixels are 0xAARRGGBB words, row by row from the
 * top, until the encoder reorders them into RGBA bytes. Bad descriptions end in a BuildError.
 */
#include "image_writer.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gamebuild.h"

namespace gamebuild {

namespace {

using nlohmann::json;

// The runtime refuses larger images; the builder refuses to write them.
constexpr int kMaxSide = 16384;
// Tighter than the side limit alone: 8192 x 8192 just fits, while 16384 x 16384 passes both side
// checks and is still refused.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

// Both bounds are inclusive. A number written as 3.0 is refused, since JSON holds it as floating
// point. The value is read as 64 bits so that 4294967296 fails the range test instead of being cut
// to 0 first.
int IntWithin(const json& v, int lo, int hi, const std::string& where) {
  if (!v.is_number_integer()) throw BuildError(where + ": needs an integer");
  const int64_t n = v.get<int64_t>();
  if (n < lo || n > hi) throw BuildError(where + ": out of range");
  return static_cast<int>(n);
}

// The test must come first, because operator[] on a const json does not cope with a missing key.
// The result refers into `object`, which has to outlive it.
const json& Required(const json& object, const char* key, const std::string& where) {
  if (!object.contains(key)) throw BuildError(where + ": needs \"" + key + "\"");
  return object[key];
}

// [r, g, b] or [r, g, b, a] -> 0xAARRGGBB.
uint32_t ColourOf(const json& v, const std::string& where) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw BuildError(where + ": needs [r, g, b] or [r, g, b, a]");
  // Alpha starts at 255, so three components give an opaque colour: [16, 32, 48] becomes
  // 0xFF102030.
  uint32_t c[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < v.size(); ++i) c[i] = static_cast<uint32_t>(IntWithin(v[i], 0, 255, where));
  return (c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The position may be negative, letting a shape begin left of or above the image; the size may be
// zero but not negative.
Rect RectOf(const json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 4) throw BuildError(where + ": needs [x, y, w, h]");
  return Rect{IntWithin(v[0], -kMaxSide, kMaxSide, where), IntWithin(v[1], -kMaxSide, kMaxSide, where),
              IntWithin(v[2], 0, kMaxSide, where), IntWithin(v[3], 0, kMaxSide, where)};
}

// Overwrites pixels without blending, so a colour with alpha 0 erases what was there. x1 and y1
// are exclusive: x 2 with w 3 covers columns 2 to 4.
void FillRect(ImagePixels& img, Rect r, uint32_t colour) {
  const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  const int x1 = std::min(img.width, r.x + r.w), y1 = std::min(img.height, r.y + r.h);
  for (int y = y0; y < y1; ++y)
    std::fill(img.argb.begin() + static_cast<int64_t>(y) * img.width + x0,
              img.argb.begin() + static_cast<int64_t>(y) * img.width + x1, colour);
}

// Cells of cw x ch from the origin, row by row; each gets CellColour of its
// index (plus `first`), drawn inside an inset that stays untouched.
void DrawGrid(ImagePixels& img, const json& g) {
  CheckKeys(g, {"grid", "origin", "columns", "rows", "inset", "alpha", "salt", "first"}, "grid");
  const json& cell = Required(g, "grid", "grid");
  if (!cell.is_array() || cell.size() != 2) throw BuildError("grid: needs [cell width, cell height]");
  const int cw = IntWithin(cell[0], 1, kMaxSide, "grid"), ch = IntWithin(cell[1], 1, kMaxSide, "grid");
  int ox = 0, oy = 0;
  if (g.contains("origin")) {
    const json& o = g["origin"];
    if (!o.is_array() || o.size() != 2) throw BuildError("origin: needs [x, y]");
    ox = IntWithin(o[0], -kMaxSide, kMaxSide, "origin");
    oy = IntWithin(o[1], -kMaxSide, kMaxSide, "origin");
  }
  // By default only whole cells are counted: a width of 100 with cells of 32 gives 3 columns and
  // leaves 4 pixels undrawn.
  const int columns = g.contains("columns") ? IntWithin(g["columns"], 0, kMaxSide, "columns")
                                            : std::max(0, (img.width - ox) / cw);
  const int rows = g.contains("rows") ? IntWithin(g["rows"], 0, kMaxSide, "rows") : std::max(0, (img.height - oy) / ch);
  const int inset = g.contains("inset") ? IntWithin(g["inset"], 0, kMaxSide, "inset") : 0;
  const uint32_t alpha = g.contains("alpha") ? static_cast<uint32_t>(IntWithin(g["alpha"], 0, 255, "alpha")) : 255;
  const int64_t salt = g.contains("salt") ? IntWithin(g["salt"], 0, 1 << 20, "salt") : 0;
  const int64_t first = g.contains("first") ? IntWithin(g["first"], 0, 1 << 23, "first") : 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // The index runs on from row to row, so the column count affects the colours of every row
      // after the first. With 3 columns and `first` 10, row 1, column 2 has index 10 + 3 + 2 = 15.
      const uint32_t colour = (alpha << 24) | CellColour(first + static_cast<int64_t>(r) * columns + c, salt);
      FillRect(img, Rect{ox + c * cw + inset, oy + r * ch + inset, cw - 2 * inset, ch - 2 * inset}, colour);
    }
}

void DrawChecker(ImagePixels& img, const json& s) {
  CheckKeys(s, {"checker", "area", "colors"}, "checker");
  const int side = IntWithin(Required(s, "checker", "checker"), 1, kMaxSide, "checker");
  const Rect area = s.contains("area") ? RectOf(s["area"], "area") : Rect{0, 0, img.width, img.height};
  const json& colours = Required(s, "colors", "checker");
  if (!colours.is_array() || colours.size() != 2) throw BuildError("colors: needs two colours");
  const uint32_t c[2] = {ColourOf(colours[0], "colors"), ColourOf(colours[1], "colors")};
  // Squares are counted from the area's corner, which gets the first colour. Those at the right
  // and bottom edges are trimmed to the area: side 8 in a width of 20 gives widths 8, 8 and 4.
  for (int y = 0; y < area.h; y += side)
    for (int x = 0; x < area.w; x += side)
      FillRect(img, Rect{area.x + x, area.y + y, std::min(side, area.w - x), std::min(side, area.h - y)},
               c[((x / side) + (y / side)) & 1]);
}

// Every channel blended from one colour to the other along the area: across
// it ("horizontal"), down it ("vertical") or out from its centre ("radial",
// the corners reaching the second colour). Transition masks and mask images
// are greyscale gradients.
void DrawGradient(ImagePixels& img, const json& s) {
  CheckKeys(s, {"gradient", "area", "from", "to"}, "gradient");
  const json& kind = Required(s, "gradient", "gradient");
  if (!kind.is_string() || (kind != "horizontal" && kind != "vertical" && kind != "radial"))
    throw BuildError("gradient: \"horizontal\", \"vertical\" or \"radial\"");
  const Rect a = s.contains("area") ? RectOf(s["area"], "area") : Rect{0, 0, img.width, img.height};
  const uint32_t from = ColourOf(Required(s, "from", "gradient"), "from");
  const uint32_t to = ColourOf(Required(s, "to", "gradient"), "to");
  const double cx = (a.w - 1) / 2.0, cy = (a.h - 1) / 2.0;
  // Distance from the centre to a corner pixel. The tiny minimum avoids dividing by zero for a 1 x
  // 1 area, which then takes the `from` colour.
  const double reach = std::max(1e-9, std::sqrt(cx * cx + cy * cy));
  for (int y = std::max(0, a.y); y < std::min(img.height, a.y + a.h); ++y)
    for (int x = std::max(0, a.x); x < std::min(img.width, a.x + a.w); ++x) {
      // Measured from the area's own corner, not from the clipped start, so an area hanging over
      // the image edge shows the matching part of its gradient.
      const int u = x - a.x, v = y - a.y;
      double t = 0;
      // Dividing by the width less one makes the last column reach `to` exactly. With width 5 and
      // a channel going from 0 to 200, column 2 has t = 0.5 and value 100. A single column stays
      // at `from`.
      if (kind == "horizontal") t = a.w > 1 ? u / double(a.w - 1) : 0;
      if (kind == "vertical") t = a.h > 1 ? v / double(a.h - 1) : 0;
      if (kind == "radial") t = std::sqrt((u - cx) * (u - cx) + (v - cy) * (v - cy)) / reach;
      uint32_t out = 0;
      // Treats the four bytes alike, so alpha is blended too, independently of the colour
      // channels.
      for (int shift = 0; shift < 32; shift += 8) {
        const double c0 = (from >> shift) & 0xFF, c1 = (to >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(c0 + (c1 - c0) * t)) << shift;
      }
      img.argb[static_cast<size_t>(static_cast<int64_t>(y) * img.width + x)] = out;
    }
}

// The first key found picks the shape. An entry mixing two kinds fails, because the chosen kind's
// key check does not allow the other's key.
void DrawShape(ImagePixels& img, const json& s) {
  if (!s.is_object()) throw BuildError("shapes: each entry is an object");
  if (s.contains("rect")) {
    CheckKeys(s, {"rect", "color"}, "rect");
    FillRect(img, RectOf(s["rect"], "rect"), ColourOf(Required(s, "color", "rect"), "color"));
  } else if (s.contains("grid")) {
    DrawGrid(img, s);
  } else if (s.contains("checker")) {
    DrawChecker(img, s);
  } else if (s.contains("gradient")) {
    DrawGradient(img, s);
  } else {
    throw BuildError("shapes: an entry needs \"rect\", \"grid\", \"checker\" or \"gradient\"");
  }
}

// libpng calls this with successive pieces of the file; the pointer given to png_set_write_fn is
// the vector they are appended to.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

// Both multipliers are odd, so for one salt any 2^24 consecutive indices get different colours,
// after which they repeat. The + 1 keeps index 0 with salt 0 from being black: it gives 0x9E3779,
// and index 1 gives 0x3C6EF2 once cut to 24 bits. Changing a constant changes every generated
// grid.
uint32_t CellColour(int64_t n, int64_t salt) {
  const uint64_t v = static_cast<uint64_t>(n + 1) * 0x9E3779u + static_cast<uint64_t>(salt) * 0x6B43A9u;
  return static_cast<uint32_t>(v & 0xFFFFFFu);
}

ImagePixels RenderImageDescription(const json& file) {
  CheckKeys(file, {"path", "format", "width", "height", "fill", "shapes"}, "image file");
  ImagePixels img;
  img.width = IntWithin(Required(file, "width", "image"), 1, kMaxSide, "width");
  img.height = IntWithin(Required(file, "height", "image"), 1, kMaxSide, "height");
  if (static_cast<int64_t>(img.width) * img.height > kMaxPixels) throw BuildError("image: too many pixels");
  // Without a fill the canvas starts fully transparent.
  const uint32_t fill = file.contains("fill") ? ColourOf(file["fill"], "fill") : 0;
  img.argb.assign(static_cast<size_t>(img.width) * img.height, fill);
  if (file.contains("shapes")) {
    if (!file["shapes"].is_array()) throw BuildError("shapes: needs a list");
    for (const json& s : file["shapes"]) DrawShape(img, s);
  }
  return img;
}

// Expects image.argb to hold width x height pixels.
std::vector<uint8_t> EncodePng(const ImagePixels& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw BuildError("image: libpng cannot start");
  }
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 4);
  // libpng reports errors by jumping back here, as no error handler was given. `row` is created
  // before this point so that the jump does not skip its destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw BuildError("image: libpng failed");
  }
  png_set_write_fn(png, &out, WriteToVector, nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.argb[static_cast<size_t>(y) * image.width + x];
      // Shifts fix the byte order whatever the machine's endianness: 0xFF102030 is stored as 10 20
      // 30 FF.
      row[4 * x] = static_cast<uint8_t>(p >> 16);
      row[4 * x + 1] = static_cast<uint8_t>(p >> 8);
      row[4 * x + 2] = static_cast<uint8_t>(p);
      row[4 * x + 3] = static_cast<uint8_t>(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> BuildImageFile(const json& file) { return EncodePng(RenderImageDescription(file)); }

}  // namespace gamebuild
