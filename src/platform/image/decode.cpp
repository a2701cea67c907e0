// Image decoders: PNG (libpng), JPEG (libjpeg-turbo), TIFF (libtiff), BMP (our
// own reader). Every decoder checks the size it reads against the kit's limits
// before it allocates, and fails cleanly on damaged or truncated data.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/image/image_table.h"
#include "platform/image/jpeg_error.h"
#include "platform/kit_image.h"

namespace {

bool SizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= KIT_MAX_IMAGE_SIDE && h <= KIT_MAX_IMAGE_SIDE && w * h <= KIT_MAX_IMAGE_PIXELS;
}

// ---- PNG --------------------------------------------------------------------------
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool DecodePng(const uint8_t* data, size_t size, KitSurface* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return false;
  if (!SizeAllowed(img.width, img.height) || !PngDataCanFillImage(data, size)) {
    png_image_free(&img);
    return false;
  }
  img.format = PNG_FORMAT_BGRA;  // memory order B, G, R, A = 0xAARRGGBB words
  KitSurface s = MakeSurface(static_cast<int>(img.width), static_cast<int>(img.height), true, 0);
  if (s.Empty() || !png_image_finish_read(&img, nullptr, s.pixels, s.stride * 4, nullptr)) {
    png_image_free(&img);
    return false;
  }
  *out = s;
  return true;
}

}  // namespace

bool PngDataCanFillImage(const uint8_t* data, size_t size) {
  // The header chunk comes first: its length and type, then width, height,
  // bit depth and colour type.
  constexpr size_t kHeaderEnd = 8 + 8 + 13;
  if (size < kHeaderEnd + 4 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  const uint64_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
  const uint64_t depth = data[24];
  static constexpr uint8_t kChannelsOfColourType[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint64_t channels = data[25] < 7 ? kChannelsOfColourType[data[25]] : 0;
  // The pixels' bits alone, without the filter bytes: an interlaced image
  // needs at least as many.
  const uint64_t pixelBytes = width * height * channels * depth / 8;
  uint64_t compressed = 0;
  for (size_t at = kHeaderEnd + 4; size - at >= 12;) {
    const uint64_t length = BigEndian32(data + at);
    if (length > size - at - 12) break;
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) compressed += length;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
    at += 12 + static_cast<size_t>(length);
  }
  constexpr uint64_t kMostInflation = 1032;
  return pixelBytes <= compressed * kMostInflation + 1024;
}

namespace {

// ---- JPEG -------------------------------------------------------------------------
void JpegQuiet(j_common_ptr, int) {}

// Every 8 x 8 block of a Huffman-coded JPEG takes at least one bit of the
// file (its DC code), so n bytes hold at most 512 n pixels: a header claiming
// more over a few bytes is refused before its pixels are allocated (the
// decoder would fill what the file lacks with grey). Arithmetic coding has no
// such floor.
bool JpegDataCanFillImage(const jpeg_decompress_struct& c, size_t size) {
  constexpr uint64_t kMostPixelsPerByte = 512;
  return c.arith_code || uint64_t{c.image_width} * c.image_height <= uint64_t{size} * kMostPixelsPerByte;
}

bool DecodeJpeg(const uint8_t* data, size_t size, KitSurface* out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegQuiet;
  // Kept outside the jump target: set only before anything can jump.
  KitSurface* volatile result = new KitSurface();
  bool ok = false;
  if (setjmp(err.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && SizeAllowed(cinfo.image_width, cinfo.image_height) &&
        JpegDataCanFillImage(cinfo, size)) {
      cinfo.out_color_space = JCS_EXT_BGRA;
      jpeg_start_decompress(&cinfo);
      *result = MakeSurface(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), false);
      if (!result->Empty()) {
        while (cinfo.output_scanline < cinfo.output_height) {
          JSAMPROW r = reinterpret_cast<JSAMPROW>(result->Row(static_cast<int>(cinfo.output_scanline)));
          jpeg_read_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_decompress(&cinfo);
        ok = true;
      }
    }
  }
  jpeg_destroy_decompress(&cinfo);
  if (ok) {
    KitSurface& s = *result;
    for (int y = 0; y < s.height; ++y) {
      uint32_t* r = s.Row(y);
      for (int x = 0; x < s.width; ++x) r[x] |= 0xFF000000u;
    }
    s.hasAlpha = true;
    *out = s;
  }
  delete result;
  return ok;
}

// ---- TIFF -------------------------------------------------------------------------
struct TiffMem {
  const uint8_t* data;
  toff_t size, pos;
};
tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<TiffMem*>(h);
  if (n < 0) return -1;
  const toff_t left = m->pos < m->size ? m->size - m->pos : 0;
  const toff_t k = std::min<toff_t>(left, static_cast<toff_t>(n));
  if (k) std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TiffMem*>(h);
  toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  m->pos = base + off;
  return m->pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffMem*>(h)->size; }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// Kit images hold straight (not premultiplied) alpha. libtiff's RGBA interface
// premultiplies colour in RGB images with alpha, so the common case -- 8-bit RGB,
// RGBA, grey or grey with alpha, in strips, top-left origin -- is read line by line
// and stays exact; alpha that the file declares associated is divided out. Other
// layouts go through the RGBA interface and, for RGB with alpha, are divided back.
uint32_t Unpremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto ch = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (ch((p >> 16) & 0xFFu) << 16) | (ch((p >> 8) & 0xFFu) << 8) | ch(p & 0xFFu);
}

// Line-by-line reading of 8-bit RGB(A) and grey(+alpha) strips; false when the
// layout is not one of those (the caller then takes the general route) or the
// data is damaged (*damaged set).
bool ReadTiffLines(TIFF* tif, KitSurface& s, bool* damaged) {
  uint16_t spp = 1, bps = 1, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT, photometric = 0xFFFF;
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  const bool rgb = photometric == PHOTOMETRIC_RGB;
  if (TIFFIsTiled(tif) || bps != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT) return false;
  if (!(rgb && (spp == 3 || spp == 4)) && !(photometric == PHOTOMETRIC_MINISBLACK && (spp == 1 || spp == 2)))
    return false;
  const int colour = rgb ? 3 : 1;
  const bool alpha = spp > colour;
  const bool associated = alpha && extraCount >= 1 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  if (lineSize < static_cast<tmsize_t>(s.width) * spp) {
    *damaged = true;
    return false;
  }
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  for (int y = 0; y < s.height; ++y) {
    if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) {
      *damaged = true;
      return false;
    }
    uint32_t* d = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = line.data() + static_cast<size_t>(x) * spp;
      const uint32_t r = p[0], g = rgb ? p[1] : p[0], b = rgb ? p[2] : p[0];
      const uint32_t a = alpha ? p[colour] : 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
      if (associated) d[x] = Unpremultiply(d[x]);
    }
  }
  return true;
}

bool DecodeTiff(const uint8_t* data, size_t size, KitSurface* out) {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TiffMem mem{data, size, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  bool ok = false;
  if (SizeAllowed(w, h)) {
    KitSurface s = MakeSurface(static_cast<int>(w), static_cast<int>(h), true, 0);
    bool damaged = false;
    if (!s.Empty() && ReadTiffLines(tif, s, &damaged)) {
      ok = true;
    } else if (!s.Empty() && !damaged && TIFFReadRGBAImageOriented(tif, w, h, s.pixels, ORIENTATION_TOPLEFT, 0)) {
      uint16_t photometric = 0, spp = 1;
      TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
      const bool premultiplied = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) &&
                                 photometric == PHOTOMETRIC_RGB && spp > 3;
      // libtiff packs A, B, G, R from the high byte down; turn into A, R, G, B.
      for (uint32_t y = 0; y < h; ++y) {
        uint32_t* r = s.Row(static_cast<int>(y));
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t p = r[x];
          r[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
          if (premultiplied) r[x] = Unpremultiply(r[x]);
        }
      }
      ok = true;
    }
    if (ok) *out = s;
  }
  TIFFClose(tif);
  return ok;
}

// ---- BMP --------------------------------------------------------------------------
// Reads the kinds Windows' own loader accepts: the OS/2 core header (12 bytes,
// RGB triples in the palette) and the 40-byte header with its longer versions
// (52, 56, 108, 124 bytes); 1, 4, 8, 16, 24 and 32 bits per pixel; uncompressed,
// RLE8, RLE4 and bit fields (16 and 32 bits, alpha mask included); rows bottom-up
// or top-down. Palettes shorter than the depth allows leave the missing entries
// opaque black. Every read is checked against the end of the file.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// Value of a bit field scaled to 0..255.
uint32_t Field(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  const uint32_t m = mask >> shift;
  const uint32_t f = (v >> shift) & m;
  return m == 255 ? f : static_cast<uint32_t>((uint64_t{f} * 255 + m / 2) / m);
}

// Run-length pixel data (RLE8, or RLE4 when `four`) drawn into `s`, whose first
// stream row is its bottom row (its top row when `topDown`). Pixels the stream
// never writes (skipped by a delta, an early end of line or end of bitmap) show
// palette entry 0, as in the bitmap Windows builds from such a file; the caller
// fills `s` with it. Runs and deltas that leave a row are clipped at its edge; a
// stream that runs out, with or without its end marker, ends the image there.
void DecodeRle(const uint8_t* p, const uint8_t* end, KitSurface& s, const uint32_t* palette, bool topDown,
               bool four) {
  const int64_t w = s.width, h = s.height;
  int64_t x = 0, y = 0;
  while (end - p >= 2 && y < h) {
    const unsigned n = p[0], c = p[1];
    p += 2;
    uint32_t* row = s.Row(static_cast<int>(topDown ? y : h - 1 - y));
    if (n) {  // encoded run: one index, or RLE4's two alternating ones
      for (int64_t i = 0; i < n && x + i < w; ++i) row[x + i] = palette[four ? ((i & 1) ? c & 15 : c >> 4) : c];
      x += n;
    } else if (c == 0) {  // end of line
      x = 0;
      ++y;
    } else if (c == 1) {  // end of bitmap
      return;
    } else if (c == 2) {  // delta: move right, and on by whole rows
      if (end - p < 2) return;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // absolute run of c pixels, padded to a 16-bit word
      const int64_t bytes = four ? (c + 1) / 2 : c;
      const int64_t have = std::min<int64_t>(bytes, end - p);
      const int64_t pixels = four ? std::min<int64_t>(c, have * 2) : have;
      for (int64_t i = 0; i < pixels && x + i < w; ++i)
        row[x + i] = palette[four ? (p[i >> 1] >> ((i & 1) ? 0 : 4)) & 15 : p[i]];
      if (have < bytes) return;
      x += c;
      p += std::min<int64_t>((bytes + 1) & ~int64_t{1}, end - p);
    }
  }
}

// What a BMP file's headers say about its pixels.
struct BmpHeader {
  uint32_t pixelOffset = 0;
  int64_t width = 0, height = 0;  // the height made positive once read; `topDown` keeps its sign
  bool topDown = false;
  uint32_t bpp = 0, compression = kBiRgb, colours = 0;
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  int paletteEntry = 4;    // bytes per palette entry
  uint64_t paletteAt = 0;  // where the palette starts (after masks that follow the header)
};

// The OS/2 core header `h`: 16-bit sizes and RGB triples in the palette.
void ReadBmpCoreHeader(const uint8_t* h, BmpHeader& b) {
  b.width = U16(h + 4);
  b.height = U16(h + 6);  // unsigned in this header: always bottom-up
  b.bpp = U16(h + 10);
  b.paletteEntry = 3;
}

// The masks of a bit-field image: inside a header of 52 bytes or more (alpha
// from 56 bytes on), else three (four with alpha) after the 40-byte header,
// which moves the palette on past them.
bool ReadBmpMasks(const uint8_t* data, size_t size, uint32_t headerSize, BmpHeader& b) {
  if (b.bpp != 16 && b.bpp != 32) return false;
  if (headerSize >= 52) {
    const uint8_t* h = data + 14;
    b.rMask = U32(h + 40);
    b.gMask = U32(h + 44);
    b.bMask = U32(h + 48);
    if (headerSize >= 56) b.aMask = U32(h + 52);
    return true;
  }
  const int count = b.compression == kBiAlphaBitfields ? 4 : 3;
  if (b.paletteAt + 4 * count > size) return false;
  b.rMask = U32(data + b.paletteAt);
  b.gMask = U32(data + b.paletteAt + 4);
  b.bMask = U32(data + b.paletteAt + 8);
  if (count == 4) b.aMask = U32(data + b.paletteAt + 12);
  b.paletteAt += 4 * count;
  return true;
}

// The 40-byte header and its longer versions; false for a compression Windows
// does not draw, or a depth that compression does not allow.
bool ReadBmpInfoHeader(const uint8_t* data, size_t size, uint32_t headerSize, BmpHeader& b) {
  if (headerSize < 40) return false;
  const uint8_t* h = data + 14;
  b.width = static_cast<int32_t>(U32(h + 4));
  b.height = static_cast<int32_t>(U32(h + 8));
  b.bpp = U16(h + 14);
  b.compression = U32(h + 16);
  b.colours = U32(h + 32);
  if (b.compression == kBiBitfields || b.compression == kBiAlphaBitfields)
    return ReadBmpMasks(data, size, headerSize, b);
  if (b.compression == kBiRle8) return b.bpp == 8;
  if (b.compression == kBiRle4) return b.bpp == 4;
  return b.compression == kBiRgb;  // the rest (embedded JPEG or PNG among them): not bitmaps Windows draws
}

// Both headers, checked: a size the kit allows, a known depth, and the masks
// an uncompressed image of 16 or 32 bits implies.
bool ReadBmpHeader(const uint8_t* data, size_t size, BmpHeader& b) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
  b.pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if (headerSize < 12 || 14 + uint64_t{headerSize} > size) return false;
  b.paletteAt = 14 + uint64_t{headerSize};
  if (headerSize == 12) ReadBmpCoreHeader(data + 14, b);
  else if (!ReadBmpInfoHeader(data, size, headerSize, b)) return false;
  b.topDown = b.height < 0;
  if (b.topDown) b.height = -b.height;
  if (!SizeAllowed(b.width, b.height)) return false;
  if (b.bpp != 1 && b.bpp != 4 && b.bpp != 8 && b.bpp != 16 && b.bpp != 24 && b.bpp != 32) return false;
  // A 32-bit image takes its alpha from the fourth byte (uncompressed) or its alpha
  // mask, and so does a 16-bit one with an alpha mask -- unless every pixel's alpha
  // is 0: Windows and most tools write that byte as 0 in opaque images, so such a
  // file is shown opaque, as its author saw it (DecodeBmpRows).
  if (b.compression == kBiRgb) {
    if (b.bpp == 16) { b.rMask = 0x7C00; b.gMask = 0x03E0; b.bMask = 0x001F; }
    if (b.bpp == 32) { b.rMask = 0xFF0000; b.gMask = 0xFF00; b.bMask = 0xFF; b.aMask = 0xFF000000u; }
  }
  return true;
}

// Palette: as many entries as the header announces and the bytes before the
// pixels (or the end of the file) hold; the rest opaque black.
void ReadBmpPalette(const uint8_t* data, size_t size, const BmpHeader& b, uint32_t (&palette)[256]) {
  std::fill_n(palette, 256, 0xFF000000u);
  if (b.bpp > 8) return;
  const uint32_t maxColours = 1u << b.bpp;
  uint64_t n = b.colours == 0 || b.colours > maxColours ? maxColours : b.colours;
  const uint64_t limit = b.pixelOffset > b.paletteAt ? std::min<uint64_t>(b.pixelOffset, size) : size;
  n = std::min<uint64_t>(n, limit > b.paletteAt ? (limit - b.paletteAt) / b.paletteEntry : 0);
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = data + b.paletteAt + i * b.paletteEntry;
    palette[i] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
}

// An RLE8 or RLE4 image: the stream from the pixel offset to the end of the file.
bool DecodeBmpRle(const uint8_t* data, size_t size, const BmpHeader& b, const uint32_t* palette, KitSurface* out) {
  if (b.pixelOffset >= size) return false;
  KitSurface s = MakeSurface(static_cast<int>(b.width), static_cast<int>(b.height), true, palette[0]);
  if (s.Empty()) return false;
  DecodeRle(data + b.pixelOffset, data + size, s, palette, b.topDown, b.compression == kBiRle4);
  *out = s;
  return true;
}

// One uncompressed row `r` into `d`; answers the alpha bits its bit-field
// pixels hold (0 at other depths).
uint32_t DecodeBmpRow(const uint8_t* r, uint32_t* d, const BmpHeader& b, const uint32_t* palette) {
  uint32_t alphaSeen = 0;
  for (int64_t x = 0; x < b.width; ++x) {
    uint32_t p;
    switch (b.bpp) {
      case 1: p = palette[(r[x >> 3] >> (7 - (x & 7))) & 1]; break;
      case 4: p = palette[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
      case 8: p = palette[r[x]]; break;
      case 24: p = 0xFF000000u | (uint32_t{r[3 * x + 2]} << 16) | (uint32_t{r[3 * x + 1]} << 8) | r[3 * x]; break;
      default: {
        const uint32_t v = b.bpp == 16 ? U16(r + 2 * x) : U32(r + 4 * x);
        const uint32_t a = Field(v, b.aMask);
        alphaSeen |= a;
        p = (a << 24) | (Field(v, b.rMask) << 16) | (Field(v, b.gMask) << 8) | Field(v, b.bMask);
      }
    }
    d[x] = p;
  }
  return alphaSeen;
}

// An uncompressed or bit-field image: every row must lie inside the file. A
// 16- or 32-bit image whose pixels all have alpha 0 is shown opaque.
bool DecodeBmpRows(const uint8_t* data, size_t size, const BmpHeader& b, const uint32_t* palette, KitSurface* out) {
  const uint64_t rowBytes = ((uint64_t(b.width) * b.bpp + 31) / 32) * 4;
  if (b.pixelOffset > size || rowBytes * uint64_t(b.height) > size - b.pixelOffset) return false;
  KitSurface s = MakeSurface(static_cast<int>(b.width), static_cast<int>(b.height), true, 0xFF000000u);
  if (s.Empty()) return false;
  uint32_t alphaSeen = 0;
  for (int64_t y = 0; y < b.height; ++y) {
    const uint64_t stored = static_cast<uint64_t>(b.topDown ? y : b.height - 1 - y);
    alphaSeen |= DecodeBmpRow(data + b.pixelOffset + rowBytes * stored, s.Row(static_cast<int>(y)), b, palette);
  }
  if ((b.bpp == 16 || b.bpp == 32) && alphaSeen == 0) {
    for (int y = 0; y < s.height; ++y) {
      uint32_t* d = s.Row(y);
      for (int x = 0; x < s.width; ++x) d[x] |= 0xFF000000u;
    }
  }
  *out = s;
  return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, KitSurface* out) {
  BmpHeader b;
  if (!ReadBmpHeader(data, size, b)) return false;
  uint32_t palette[256];
  ReadBmpPalette(data, size, b, palette);
  if (b.compression == kBiRle8 || b.compression == kBiRle4) return DecodeBmpRle(data, size, b, palette, out);
  return DecodeBmpRows(data, size, b, palette, out);
}

}  // namespace

bool DecodeImage(const uint8_t* data, size_t size, KitSurface* out) {
  if (!data || size < 4) return false;
  KitSurface s;
  bool ok = false;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) ok = DecodePng(data, size, &s);
  else if (data[0] == 0xFF && data[1] == 0xD8) ok = DecodeJpeg(data, size, &s);
  else if (data[0] == 'B' && data[1] == 'M') ok = DecodeBmp(data, size, &s);
  else if ((data[0] == 'I' && data[1] == 'I' && data[2] == 42) || (data[0] == 'M' && data[1] == 'M' && data[3] == 42))
    ok = DecodeTiff(data, size, &s);
  if (!ok) return false;
  s.hasAlpha = true;
  *out = s;
  return true;
}

std::vector<uint8_t> SurfaceLuminance(const KitSurface& s) {
  std::vector<uint8_t> v(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    const uint32_t* r = s.Row(y);
    for (int x = 0; x < s.width; ++x) v[static_cast<size_t>(y) * s.width + x] = Luminance(r[x]);
  }
  return v;
}
