// Screenshots: PNG of a render target's rectangle, JPEG of the draw target's.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/image/image_table.h"
#include "platform/image/jpeg_error.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"

namespace {

// The rectangle (x1, y1)-(x2, y2) of s copied out, clipped; empty when nothing is left.
KitSurface CutOut(const KitSurface& s, int x1, int y1, int x2, int y2) {
  // ClipRect also orders the corners, so the width and height below are positive.
  if (!ClipRect(s, x1, y1, x2, y2)) return KitSurface{};
  KitSurface out = MakeSurface(x2 - x1, y2 - y1, s.hasAlpha);
  if (out.Empty()) return out;
  for (int y = 0; y < out.height; ++y) std::copy_n(s.Row(y1 + y) + x1, out.width, out.Row(y));
  return out;
}

}  // namespace

int SaveRenderTargetPng(int image, int x1, int y1, int x2, int y2, const char* path, int compression) {
  const KitSurface* s = FindImageSurface(image);
  if (!s || !path) return -1;
  // Working on a copy gives the PNG writer just the wanted rectangle as a whole surface.
  const KitSurface cut = CutOut(*s, x1, y1, x2, y2);
  if (cut.Empty()) return -1;
  return WriteSurfacePng(cut, path, compression, nullptr) ? 0 : -1;
}

int SaveDrawTargetJpeg(int x1, int y1, int x2, int y2, const char* path, int quality, int chroma422) {
  if (!path) return -1;
  // Cut before the file is opened, because opening with "wb" empties an existing file and an empty
  // rectangle should not cost it.
  const KitSurface cut = CutOut(CurrentDrawSurface(), x1, y1, x2, y2);
  if (cut.Empty()) return -1;
  FILE* f = std::fopen(path, "wb");
  if (!f) return -1;
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  // A local changed after setjmp has a reliable value after longjmp only when it is volatile.
  volatile bool ok = false;
  // Any fatal libjpeg error below jumps back here with a nonzero value, skips the block and leaves
  // ok false.
  if (setjmp(err.jump) == 0) {
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(cut.width);
    cinfo.image_height = static_cast<JDIMENSION>(cut.height);
    cinfo.input_components = 4;
    // Four bytes per pixel in the order blue, green, red, unused: a 0xAARRGGBB word as it lies in
    // little-endian memory. Alpha is ignored.
    cinfo.in_color_space = JCS_EXT_BGRX;
    // Must precede the quality and sampling settings, which it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    // Luma sampled at 2 against chroma at 1 halves the chroma width; 1 against 1 keeps it full.
    cinfo.comp_info[0].h_samp_factor = chroma422 ? 2 : 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
    cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(cut.Row(static_cast<int>(cinfo.next_scanline))));
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    ok = true;
  }
  jpeg_destroy_compress(&cinfo);
  // Buffered bytes may be written only at closing, so a full disk can show up here. A partial file
  // is then removed.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::remove(path);
    return -1;
  }
  return 0;
}
