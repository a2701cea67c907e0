/*
 * Makes pixel surfaces, holds the one back screen and saves surfaces as PNG through libpng. Copies
 * of a surface share its storage, and a resize replaces the back screen with a new surface.
 * WriteSurfacePng opens and closes the file around WritePngStream, and errno carries the cause of
 * a failure from one to the other.
 */
#include "platform/surface.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
KitSurface g_backScreen;
constexpr long long kMaxPixels = 1LL << 28;  // 268M pixels: refuse anything larger
}  // namespace

KitSurface MakeSurface(int w, int h, bool hasAlpha, uint32_t fill) {
  KitSurface s;
  // Widened before multiplying: 65536 x 65536 would overflow an int, but here it gives 2^32 and is
  // refused.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) return s;
  s.storage = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(w) * h, fill);
  s.width = w;
  s.height = h;
  s.stride = w;
  s.pixels = s.storage->data();
  s.hasAlpha = hasAlpha;
  return s;
}

KitSurface& KitBackScreen() { return g_backScreen; }

// The old pixels are not carried over, and a size MakeSurface refuses leaves the back screen
// empty.
void KitResizeBackScreen(int w, int h) { g_backScreen = MakeSurface(w, h, false, 0xFF000000u); }

uint32_t PackColor(int r, int g, int b) {
  // Without the clamp a component would spill into its neighbours; (300, -5, 16) packs to
  // 0xFF0010.
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

namespace {

// The PNG into an open stream; false when a write failed (errno as the
// failed write left it: the clean-up after it must not hide a full disk).
bool WritePngStream(const KitSurface& s, FILE* f, int compressionLevel) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    errno = ENOMEM;
    return false;
  }
  // Built before setjmp: libpng reports an error by jumping back there, and the ordinary return
  // that follows still frees the row.
  std::vector<uint8_t> row(static_cast<size_t>(s.width) * 4);
  if (setjmp(png_jmpbuf(png))) {
    const int error = errno;
    png_destroy_write_struct(&png, &info);
    errno = error;
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, std::clamp(compressionLevel, 0, 9));
  const bool alpha = s.hasAlpha;
  png_set_IHDR(png, info, s.width, s.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) {
    const uint32_t* src = s.Row(y);
    uint8_t* d = row.data();
    for (int x = 0; x < s.width; ++x) {
      uint32_t p = src[x];
      *d++ = static_cast<uint8_t>(p >> 16);
      *d++ = static_cast<uint8_t>(p >> 8);
      *d++ = static_cast<uint8_t>(p);
      if (alpha) *d++ = static_cast<uint8_t>(p >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteSurfacePng(const KitSurface& s, const std::string& path, int compressionLevel, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (s.Empty()) return fail("nothing to write");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return fail("cannot open " + path + " for writing: " + std::strerror(errno));
  const bool written = WritePngStream(s, f, compressionLevel);
  // Buffered bytes may reach the disk only in fclose, so its result counts as much as that of the
  // writes.
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  // Saved first, since removing the partial file may change errno.
  const int failure = errno;
  std::remove(path.c_str());
  errno = failure;
  return fail(failure == ENOMEM ? std::string("out of memory") : "write error on " + path);
}
