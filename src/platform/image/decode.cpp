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

#include "platform/image/image_table.h"
#include "platform/kit_image.h"

namespace {

bool SizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kKitMaxImageSide && h <= kKitMaxImageSide && w * h <= kKitMaxImagePixels;
}

// ---- PNG --------------------------------------------------------------------------
bool DecodePng(const uint8_t* data, size_t size, KitSurface* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return false;
  if (!SizeAllowed(img.width, img.height)) {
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

// ---- JPEG -------------------------------------------------------------------------
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void JpegFail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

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
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && SizeAllowed(cinfo.image_width, cinfo.image_height)) {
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
    if (!s.Empty() && TIFFReadRGBAImageOriented(tif, w, h, s.pixels, ORIENTATION_TOPLEFT, 0)) {
      // libtiff packs A, B, G, R from the high byte down; turn into A, R, G, B.
      for (uint32_t y = 0; y < h; ++y) {
        uint32_t* r = s.Row(static_cast<int>(y));
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t p = r[x];
          r[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
      }
      *out = s;
      ok = true;
    }
  }
  TIFFClose(tif);
  return ok;
}

// ---- BMP --------------------------------------------------------------------------
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Value of a bit field scaled to 0..255.
uint32_t Field(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1u)) ++shift;
  const uint32_t m = mask >> shift;
  const uint32_t f = (v >> shift) & m;
  return m == 255 ? f : static_cast<uint32_t>((uint64_t{f} * 255 + m / 2) / m);
}

bool DecodeBmp(const uint8_t* data, size_t size, KitSurface* out) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if (headerSize < 12 || 14 + uint64_t{headerSize} > size) return false;
  const uint8_t* h = data + 14;
  int64_t w, ht;
  uint32_t bpp, compression = 0, colours = 0;
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  int paletteEntry = 4;
  if (headerSize == 12) {
    w = U16(h + 4);
    ht = static_cast<int16_t>(U16(h + 6));
    bpp = U16(h + 10);
    paletteEntry = 3;
  } else {
    if (headerSize < 40) return false;
    w = static_cast<int32_t>(U32(h + 4));
    ht = static_cast<int32_t>(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    colours = U32(h + 32);
    if (compression == 3 || compression == 6) {
      // Masks follow a 40-byte header, or sit inside a larger one.
      const uint64_t at = 14 + 40;
      if (at + 12 > size) return false;
      rMask = U32(data + at);
      gMask = U32(data + at + 4);
      bMask = U32(data + at + 8);
      if ((headerSize >= 56 || compression == 6) && at + 16 <= size) aMask = U32(data + at + 12);
    } else if (compression != 0) {
      return false;  // run-length and embedded formats are not supported
    }
  }
  const bool topDown = ht < 0;
  if (topDown) ht = -ht;
  if (!SizeAllowed(w, ht)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (compression == 0) {
    if (bpp == 16) { rMask = 0x7C00; gMask = 0x03E0; bMask = 0x001F; }
    if (bpp == 32) { rMask = 0xFF0000; gMask = 0xFF00; bMask = 0xFF; }
  }
  if ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32) return false;
  // Palette.
  uint32_t palette[256] = {};
  if (bpp <= 8) {
    const uint32_t maxColours = 1u << bpp;
    uint32_t n = colours == 0 || colours > maxColours ? maxColours : colours;
    const uint64_t at = 14 + uint64_t{headerSize};
    if (at + uint64_t{n} * paletteEntry > size) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* p = data + at + uint64_t{i} * paletteEntry;
      palette[i] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
  }
  const uint64_t rowBytes = ((uint64_t(w) * bpp + 31) / 32) * 4;
  if (pixelOffset > size || rowBytes * uint64_t(ht) > size - pixelOffset) return false;
  KitSurface s = MakeSurface(static_cast<int>(w), static_cast<int>(ht), true, 0xFF000000u);
  if (s.Empty()) return false;
  bool anyAlpha = false;
  for (int64_t y = 0; y < ht; ++y) {
    const uint8_t* r = data + pixelOffset + rowBytes * static_cast<uint64_t>(topDown ? y : ht - 1 - y);
    uint32_t* d = s.Row(static_cast<int>(y));
    for (int64_t x = 0; x < w; ++x) {
      uint32_t p;
      switch (bpp) {
        case 1: p = palette[(r[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: p = palette[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: p = palette[r[x]]; break;
        case 24: p = 0xFF000000u | (uint32_t{r[3 * x + 2]} << 16) | (uint32_t{r[3 * x + 1]} << 8) | r[3 * x]; break;
        default: {
          const uint32_t v = bpp == 16 ? U16(r + 2 * x) : U32(r + 4 * x);
          const uint32_t a = aMask ? Field(v, aMask) : 255;
          if (aMask) anyAlpha = true;
          p = (a << 24) | (Field(v, rMask) << 16) | (Field(v, gMask) << 8) | Field(v, bMask);
        }
      }
      d[x] = p;
    }
  }
  (void)anyAlpha;
  *out = s;
  return true;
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
