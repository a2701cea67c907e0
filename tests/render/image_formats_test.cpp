// Image formats read by the kit: BMP in every layout Windows games ship (headers,
// depths, bit fields, run-length data, short palettes), hostile BMP data,
// TIFF files written by libtiff read back pixel for pixel, and PNG and JPEG
// headers that claim more pixels than their data can hold.
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_writer.h"
#include "platform/image/image_table.h"
#include "render_test_util.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;  // top row first

void Put16(Bytes& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(Bytes& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A BMP file assembled from its parts. Masks sit inside the header from 52 bytes
// on, after it otherwise; the pixel offset points right after the palette.
struct BmpSpec {
  int headerSize = 40;
  int32_t w = 0, h = 0;
  int bpp = 24;
  uint32_t compression = 0;
  uint32_t colours = 0;
  std::vector<uint32_t> masks;
  Bytes palette;  // raw entries: B, G, R(, 0)
  Bytes pixels;   // raw pixel data, rows as stored
};

Bytes Build(const BmpSpec& s) {
  Bytes head;
  Put32(head, static_cast<uint32_t>(s.headerSize));
  if (s.headerSize == 12) {
    Put16(head, static_cast<uint32_t>(s.w));
    Put16(head, static_cast<uint32_t>(s.h));
    Put16(head, 1);
    Put16(head, static_cast<uint32_t>(s.bpp));
  } else {
    Put32(head, static_cast<uint32_t>(s.w));
    Put32(head, static_cast<uint32_t>(s.h));
    Put16(head, 1);
    Put16(head, static_cast<uint32_t>(s.bpp));
    Put32(head, s.compression);
    Put32(head, static_cast<uint32_t>(s.pixels.size()));
    Put32(head, 2835);
    Put32(head, 2835);
    Put32(head, s.colours);
    Put32(head, 0);
    if (s.headerSize >= 52)
      for (size_t i = 0; i < 4 && head.size() < static_cast<size_t>(s.headerSize); ++i)
        Put32(head, i < s.masks.size() ? s.masks[i] : 0);
    head.resize(static_cast<size_t>(s.headerSize), 0);
    if (s.headerSize < 52)
      for (uint32_t m : s.masks) Put32(head, m);
  }
  head.insert(head.end(), s.palette.begin(), s.palette.end());
  Bytes file = {'B', 'M'};
  Put32(file, static_cast<uint32_t>(14 + head.size() + s.pixels.size()));
  Put32(file, 0);
  Put32(file, static_cast<uint32_t>(14 + head.size()));
  file.insert(file.end(), head.begin(), head.end());
  file.insert(file.end(), s.pixels.begin(), s.pixels.end());
  return file;
}

// Palette entry i of the test palettes: distinct, opaque.
uint32_t Pal(int i) { return Argb(255, 10 + i * 15, 100 + i, 250 - i * 7); }
Bytes Palette(int n, int entryBytes = 4) {
  Bytes v;
  for (int i = 0; i < n; ++i) {
    const uint32_t c = Pal(i);
    v.push_back(static_cast<uint8_t>(c));
    v.push_back(static_cast<uint8_t>(c >> 8));
    v.push_back(static_cast<uint8_t>(c >> 16));
    if (entryBytes == 4) v.push_back(0);
  }
  return v;
}
Pixels FromIndices(const std::vector<int>& idx) {
  Pixels p;
  for (int i : idx) p.push_back(i < 0 ? 0xFF000000u : Pal(i));  // -1: opaque black
  return p;
}

class ImageFormatsTest : public RenderTest {
 protected:
  // Loads the bytes (copied to an exact-size buffer, so a read past the end is
  // seen by the address sanitiser); false when the kit refuses them.
  static bool Load(const Bytes& bytes, int* w, int* h, Pixels* px) {
    const Bytes exact(bytes);
    const int img = CreateImageFromMemory(exact.data(), static_cast<int64_t>(exact.size()));
    if (img <= 0) return false;
    GetImageSize(img, w, h);
    px->clear();
    const KitSurface* s = FindImageSurface(img);
    for (int y = 0; y < *h; ++y)
      for (int x = 0; x < *w; ++x) px->push_back(s->Row(y)[x]);
    DeleteImage(img);
    return true;
  }
  static void ExpectImage(const Bytes& bytes, int w, int h, const Pixels& want, const std::string& what) {
    int gw = 0, gh = 0;
    Pixels got;
    ASSERT_TRUE(Load(bytes, &gw, &gh, &got)) << what;
    ASSERT_EQ(gw, w) << what;
    ASSERT_EQ(gh, h) << what;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << what << ": pixel " << i % w << "," << i / w << std::hex << " got 0x" << got[i]
                                 << " want 0x" << want[i];
  }
  // Every prefix of a file: refused or a whole image of the declared size, never
  // a read outside the bytes given.
  static void EveryPrefixIsSafe(const Bytes& bytes, int w, int h) {
    for (size_t n = 0; n < bytes.size(); ++n) {
      int gw = 0, gh = 0;
      Pixels px;
      if (Load(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), &gw, &gh, &px)) {
        EXPECT_EQ(gw, w) << n;
        EXPECT_EQ(gh, h) << n;
      }
    }
  }
};

struct BmpCase {
  const char* name;
  BmpSpec spec;
  int w, h;
  Pixels want;
};

std::vector<BmpCase> UncompressedCases() {
  std::vector<BmpCase> c;
  // 1 bit, 5 x 2, bottom-up; rows padded to 4 bytes.
  c.push_back({"1-bit", {40, 5, 2, 1, 0, 0, {}, Palette(2), {0x48, 0, 0, 0, 0xB0, 0, 0, 0}}, 5, 2,
               FromIndices({1, 0, 1, 1, 0, 0, 1, 0, 0, 1})});
  // 4 bit, 3 x 2, top-down, three palette entries: index 5 has none and is black.
  c.push_back({"4-bit top-down short palette", {40, 3, -2, 4, 0, 3, {}, Palette(3), {0x01, 0x20, 0, 0, 0x52, 0x10, 0, 0}},
               3, 2, FromIndices({0, 1, 2, -1, 2, 1})});
  // 8 bit, 3 x 3, two entries announced; the rest black.
  c.push_back({"8-bit short palette",
               {40, 3, 3, 8, 0, 2, {}, Palette(2), {1, 1, 200, 0, 0, 0, 1, 0, 0, 1, 255, 0}},
               3, 3, FromIndices({0, 1, -1, 0, 0, 1, 1, 1, -1})});
  // 8 bit with the colour count left 0 but only four entries before the pixels.
  c.push_back({"8-bit palette cut by the pixel offset", {40, 2, 1, 8, 0, 0, {}, Palette(4), {3, 4, 0, 0}}, 2, 1,
               FromIndices({3, -1})});
  // 16 bit, no compression: 5-5-5, top bit ignored.
  c.push_back({"16-bit 555",
               {40, 3, 1, 16, 0, 0, {}, {}, {0x00, 0x7C, 0xE0, 0x83, 0x10, 0x42, 0, 0}},
               3, 1, {0xFFFF0000u, 0xFF00FF00u, Argb(255, 132, 132, 132)}});
  // 16 bit bit fields 5-6-5 after a 40-byte header.
  c.push_back({"16-bit 565 bit fields",
               {40, 3, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0x00, 0x04, 0x1F, 0x00, 0, 0}},
               3, 1, {0xFFFF0000u, Argb(255, 0, 130, 0), 0xFF0000FFu}});
  // 16 bit 4-4-4-4 in a V4 header: the alpha mask is used.
  c.push_back({"16-bit 4444 V4",
               {108, 2, 1, 16, 3, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}, {}, {0x00, 0x8F, 0x5A, 0xF0}},
               2, 1, {Argb(136, 255, 0, 0), Argb(255, 0, 85, 170)}});
  // 16 bit 1-5-5-5 with four masks after a 40-byte header (alpha bit fields).
  c.push_back({"16-bit 1555 alpha bit fields",
               {40, 2, 1, 16, 6, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}, {}, {0x1F, 0x00, 0x1F, 0x80}},
               2, 1, {Argb(0, 0, 0, 255), Argb(255, 0, 0, 255)}});
  // 24 bit, 3 x 2, rows of 9 bytes padded to 12.
  c.push_back({"24-bit odd width",
               {40, 3, 2, 24, 0, 0, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0}},
               3, 2, {Argb(255, 30, 20, 10), Argb(255, 60, 50, 40), Argb(255, 90, 80, 70),
                      Argb(255, 3, 2, 1), Argb(255, 6, 5, 4), Argb(255, 9, 8, 7)}});
  // 32 bit, no compression, every fourth byte 0: opaque.
  c.push_back({"32-bit spare byte zero", {40, 2, 1, 32, 0, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, 2, 1,
               {Argb(255, 3, 2, 1), Argb(255, 6, 5, 4)}});
  // 32 bit, no compression, alpha in the fourth byte: used, colour not premultiplied.
  c.push_back({"32-bit alpha byte", {40, 2, 1, 32, 0, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 128}}, 2, 1,
               {Argb(0, 3, 2, 1), Argb(128, 6, 5, 4)}});
  // 32 bit in a V5 header with an alpha mask, top-down.
  c.push_back({"32-bit V5 top-down",
               {124, 2, -2, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, {},
                {1, 2, 3, 255, 4, 5, 6, 64, 7, 8, 9, 0, 10, 11, 12, 200}},
               2, 2, {Argb(255, 3, 2, 1), Argb(64, 6, 5, 4), Argb(0, 9, 8, 7), Argb(200, 12, 11, 10)}});
  // 32 bit in a V5 header whose alpha is all 0: opaque, as such files are meant.
  c.push_back({"32-bit V5 alpha all zero",
               {124, 1, 1, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, {}, {1, 2, 3, 0}},
               1, 1, {Argb(255, 3, 2, 1)}});
  // 32 bit bit fields in swapped order (R in the low byte), 52-byte header, no alpha.
  c.push_back({"32-bit swapped masks V2",
               {52, 1, 1, 32, 3, 0, {0xFF, 0xFF00, 0xFF0000}, {}, {1, 2, 3, 99}},
               1, 1, {Argb(255, 1, 2, 3)}});
  // OS/2 core header: RGB triples in the palette, 8 bit, 3 x 2.
  c.push_back({"OS/2 8-bit", {12, 3, 2, 8, 0, 0, {}, Palette(3, 3), {2, 1, 0, 0, 0, 1, 2, 0}}, 3, 2,
               FromIndices({0, 1, 2, 2, 1, 0})});
  // OS/2 core header, 24 bit.
  c.push_back({"OS/2 24-bit", {12, 1, 2, 24, 0, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, 1, 2,
               {Argb(255, 6, 5, 4), Argb(255, 3, 2, 1)}});
  return c;
}

}  // namespace

TEST_F(ImageFormatsTest, UncompressedBmpLayouts) {
  for (const BmpCase& c : UncompressedCases()) {
    const Bytes file = Build(c.spec);
    ExpectImage(file, c.w, c.h, c.want, c.name);
    EveryPrefixIsSafe(file, c.w, c.h);
  }
}

TEST_F(ImageFormatsTest, Rle8WithEveryEscape) {
  // 5 x 4 bottom-up. Stream rows (bottom first):
  //   0: run of two 7s, absolute run 1 2 3 (odd: padded), end of line
  //   1: one 4, end of line (rest unwritten)
  //   2: one 5, delta (+2, +1) to row 3, x 3
  //   3: run of two 9s, end of bitmap; bytes after it are ignored
  const Bytes stream = {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 1, 4, 0, 0, 1, 5, 0, 2, 2, 1, 2, 9, 0, 1, 5, 1};
  const Bytes file = Build({40, 5, 4, 8, 1, 16, {}, Palette(16), stream});
  ExpectImage(file, 5, 4, FromIndices({0, 0, 0, 9, 9, 5, 0, 0, 0, 0, 4, 0, 0, 0, 0, 7, 7, 1, 2, 3}), "rle8");
  EveryPrefixIsSafe(file, 5, 4);
  // Top-down run-length data reads its rows from the top.
  ExpectImage(Build({40, 5, -4, 8, 1, 16, {}, Palette(16), stream}), 5, 4,
              FromIndices({7, 7, 1, 2, 3, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 9, 9}), "rle8 top-down");
}

TEST_F(ImageFormatsTest, Rle4WithEveryEscape) {
  // 5 x 3 bottom-up:
  //   0: run of five alternating 1, 2; end of line
  //   1: absolute run of five nibbles A B C D E (3 bytes + 1 pad), end of line
  //   2: delta (+1, 0), run of three alternating F, 0; end of bitmap
  const Bytes stream = {5, 0x12, 0, 0, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 0, 0, 2, 1, 0, 3, 0xF0, 0, 1};
  const Bytes file = Build({40, 5, 3, 4, 2, 16, {}, Palette(16), stream});
  ExpectImage(file, 5, 3, FromIndices({0, 15, 0, 15, 0, 10, 11, 12, 13, 14, 1, 2, 1, 2, 1}), "rle4");
  EveryPrefixIsSafe(file, 5, 3);
}

TEST_F(ImageFormatsTest, HostileRunLengthDataIsClippedOrRefused) {
  struct Case {
    const char* name;
    int compression;
    Bytes stream;
    std::vector<int> want;  // 3 x 2, top row first; empty: refused
  };
  const std::vector<Case> cases = {
      {"run past the row end is clipped, not wrapped", 1, {5, 1, 0, 0, 3, 2}, {2, 2, 2, 1, 1, 1}},
      {"absolute run past the row end", 1, {0, 4, 1, 2, 3, 4, 0, 0, 1, 6}, {6, 0, 0, 1, 2, 3}},
      {"delta past the image ends it", 1, {1, 3, 0, 2, 255, 255, 1, 5}, {0, 0, 0, 3, 0, 0}},
      {"delta past the right edge", 1, {0, 2, 5, 0, 2, 7, 0, 0, 1, 3}, {3, 0, 0, 0, 0, 0}},
      {"rows beyond the last are ignored", 1, {0, 0, 0, 0, 0, 0, 3, 1, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"missing end marker", 1, {3, 4}, {0, 0, 0, 4, 4, 4}},
      {"truncated absolute run", 1, {0, 6, 1, 2}, {0, 0, 0, 1, 2, 0}},
      {"truncated delta", 1, {1, 1, 0, 2, 5}, {0, 0, 0, 1, 0, 0}},
      {"odd byte at the end", 1, {2, 3, 0}, {0, 0, 0, 3, 3, 0}},
      {"rle4 absolute run past the row end", 2, {0, 7, 0x12, 0x34, 0x56, 0x70, 0, 0, 2, 0x99}, {9, 9, 0, 1, 2, 3}},
      {"rle4 truncated absolute run", 2, {0, 6, 0x12}, {0, 0, 0, 1, 2, 0}},
      {"empty stream", 1, {}, {}},
  };
  for (const Case& c : cases) {
    const Bytes file = Build({40, 3, 2, c.compression == 1 ? 8 : 4, static_cast<uint32_t>(c.compression), 16, {},
                              Palette(16), c.stream});
    if (c.want.empty()) {
      int w, h;
      Pixels px;
      EXPECT_FALSE(Load(file, &w, &h, &px)) << c.name;
    } else {
      ExpectImage(file, 3, 2, FromIndices(c.want), c.name);
    }
  }
}

TEST_F(ImageFormatsTest, MalformedHeadersAreRefused) {
  auto refused = [](Bytes file, const char* what) {
    int w, h;
    Pixels px;
    EXPECT_FALSE(Load(file, &w, &h, &px)) << what;
  };
  const BmpSpec rle{40, 3, 2, 8, 1, 16, {}, Palette(16), {3, 1, 0, 1}};
  BmpSpec s = rle;
  s.bpp = 4;
  refused(Build(s), "RLE8 at 4 bits");
  s = rle;
  s.compression = 2;
  refused(Build(s), "RLE4 at 8 bits");
  s = rle;
  s.w = 16384;
  s.h = 16384;
  refused(Build(s), "run-length image beyond the size limit");
  s = rle;
  s.compression = 4;
  refused(Build(s), "embedded JPEG");
  BmpSpec bf{40, 1, 1, 24, 3, 0, {0xFF0000, 0xFF00, 0xFF}, {}, {1, 2, 3, 0}};
  refused(Build(bf), "bit fields at 24 bits");
  bf.masks.clear();
  bf.bpp = 32;
  Bytes noMasks = Build(bf);
  refused(noMasks, "bit fields without their masks");
  for (int bpp : {0, 2, 7, 64}) {
    BmpSpec d{40, 1, 1, bpp, 0, 0, {}, {}, Bytes(16, 0)};
    refused(Build(d), "odd depth");
  }
  Bytes file = Build(rle);
  file[14] = 20;  // header size between the core and the 40-byte header
  refused(file, "header size 20");
  file = Build(rle);
  file[14] = 0xF0;  // header size past the end of the file
  refused(file, "header size past the end");
  file = Build(rle);
  file[10] = 0xFF;  // pixel offset past the end of the file
  refused(file, "pixel offset past the end");
  EXPECT_EQ(CountLiveImages(), 0);
}

// ---- TIFF -------------------------------------------------------------------------
namespace {

struct TiffSpec {
  uint16_t photometric;
  uint16_t spp;
  uint16_t extra;  // extra sample meaning, when spp has one
  uint16_t compression;
  bool tiled;
};

// Writes a w x h TIFF with libtiff; samples row by row, `spp` bytes per pixel.
Bytes WriteTiff(const fs::path& path, const TiffSpec& t, int w, int h, const Bytes& samples,
                const std::vector<uint16_t>* colormap = nullptr, int bps = 8) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.spp);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bps));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, t.compression);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (t.extra) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &t.extra);
  if (colormap) {
    const size_t n = colormap->size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, colormap->data(), colormap->data() + n, colormap->data() + 2 * n);
  }
  const size_t line = (static_cast<size_t>(w) * t.spp * bps + 7) / 8;
  bool ok = true;
  if (t.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    Bytes tile(16 * 16 * t.spp, 0);
    for (int y = 0; y < h; ++y)
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(y * line), line, tile.begin() + y * 16 * t.spp);
    ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) > 0;
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
    for (int y = 0; y < h && ok; ++y)
      ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(samples.data() + y * line), static_cast<uint32_t>(y), 0) >= 0;
  }
  TIFFClose(tif);
  if (!ok) return {};
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class TiffTest : public ImageFormatsTest {
 protected:
  fs::path dir;
  void SetUp() override {
    ImageFormatsTest::SetUp();
    dir = fs::temp_directory_path() / ("vesk_tiff_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    ImageFormatsTest::TearDown();
    fs::remove_all(dir);
  }
};

}  // namespace

TEST_F(TiffTest, RoundTripsKeepEveryPixel) {
  // 3 x 2 pixels with straight alpha; colours that premultiplying would change.
  const Pixels argb = {Argb(255, 200, 10, 30), Argb(128, 255, 128, 7), Argb(0, 0, 0, 0),
                       Argb(17, 255, 255, 255), Argb(255, 0, 0, 0), Argb(200, 1, 2, 250)};
  auto samples = [&](bool alpha, bool premultiply) {
    Bytes v;
    for (uint32_t p : argb) {
      const uint32_t a = p >> 24;
      for (int sh : {16, 8, 0}) {
        const uint32_t c = (p >> sh) & 0xFFu;
        v.push_back(static_cast<uint8_t>(premultiply ? (c * a + 127) / 255 : c));
      }
      if (alpha) v.push_back(static_cast<uint8_t>(a));
    }
    return v;
  };
  Pixels opaque;
  for (uint32_t p : argb) opaque.push_back(p | 0xFF000000u);

  const Bytes rgb = WriteTiff(dir / "rgb.tif", {PHOTOMETRIC_RGB, 3, 0, COMPRESSION_NONE, false}, 3, 2, samples(false, false));
  ExpectImage(rgb, 3, 2, opaque, "rgb");
  const Bytes lzw = WriteTiff(dir / "lzw.tif", {PHOTOMETRIC_RGB, 3, 0, COMPRESSION_LZW, false}, 3, 2, samples(false, false));
  ExpectImage(lzw, 3, 2, opaque, "rgb lzw");
  const Bytes rgba = WriteTiff(dir / "rgba.tif", {PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, COMPRESSION_NONE, false},
                               3, 2, samples(true, false));
  ExpectImage(rgba, 3, 2, argb, "rgba");

  // Grey with alpha.
  const Bytes greySamples = {0, 255, 100, 128, 255, 0, 7, 7, 50, 200, 128, 255};
  const Bytes grey = WriteTiff(dir / "ga.tif", {PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA, COMPRESSION_NONE, false},
                               3, 2, greySamples);
  ExpectImage(grey, 3, 2,
              {Argb(255, 0, 0, 0), Argb(128, 100, 100, 100), Argb(0, 255, 255, 255), Argb(7, 7, 7, 7),
               Argb(200, 50, 50, 50), Argb(255, 128, 128, 128)},
              "grey alpha");

  // Palette: 8-bit indices, 16-bit colour map entries.
  std::vector<uint16_t> map(3 * 256, 0);
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = Pal(i);
    for (int k = 0; k < 3; ++k) map[k * 256 + i] = static_cast<uint16_t>(((c >> (16 - 8 * k)) & 0xFFu) * 257);
  }
  const Bytes pal = WriteTiff(dir / "pal.tif", {PHOTOMETRIC_PALETTE, 1, 0, COMPRESSION_NONE, false}, 3, 2,
                              {0, 1, 2, 3, 3, 0}, &map);
  ExpectImage(pal, 3, 2, FromIndices({0, 1, 2, 3, 3, 0}), "palette");
  EveryPrefixIsSafe(rgba, 3, 2);
}

TEST_F(TiffTest, StoredPremultipliedAlphaComesBackStraight) {
  // Associated alpha, in strips (read line by line) and in tiles (through
  // libtiff's RGBA route): colours come back divided by alpha, within the
  // rounding the stored 8-bit values allow.
  const Pixels argb = {Argb(255, 200, 10, 30), Argb(128, 254, 128, 6), Argb(0, 0, 0, 0), Argb(200, 100, 2, 250)};
  Bytes stored;
  for (uint32_t p : argb) {
    const uint32_t a = p >> 24;
    for (int sh : {16, 8, 0}) stored.push_back(static_cast<uint8_t>((((p >> sh) & 0xFFu) * a + 127) / 255));
    stored.push_back(static_cast<uint8_t>(a));
  }
  for (bool tiled : {false, true}) {
    const Bytes file = WriteTiff(dir / "assoc.tif", {PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA, COMPRESSION_NONE, tiled},
                                 2, 2, stored);
    int w, h;
    Pixels got;
    ASSERT_TRUE(Load(file, &w, &h, &got)) << tiled;
    ASSERT_EQ(got.size(), argb.size());
    for (size_t i = 0; i < argb.size(); ++i) {
      EXPECT_EQ(got[i] >> 24, argb[i] >> 24) << tiled << " " << i;
      for (int sh : {16, 8, 0}) EXPECT_NEAR(Ch(got[i], sh), Ch(argb[i], sh), 1) << tiled << " " << i << " " << sh;
    }
  }
  // Unassociated alpha in tiles also comes back straight (libtiff's RGBA route
  // premultiplies it on the way).
  Bytes straight;
  for (uint32_t p : argb) {
    for (int sh : {16, 8, 0}) straight.push_back(static_cast<uint8_t>((p >> sh) & 0xFFu));
    straight.push_back(static_cast<uint8_t>(p >> 24));
  }
  const Bytes tiled = WriteTiff(dir / "unassoc.tif", {PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA, COMPRESSION_NONE, true},
                                2, 2, straight);
  int w, h;
  Pixels got;
  ASSERT_TRUE(Load(tiled, &w, &h, &got));
  for (size_t i = 0; i < argb.size(); ++i) {
    EXPECT_EQ(got[i] >> 24, argb[i] >> 24) << i;
    for (int sh : {16, 8, 0}) EXPECT_NEAR(Ch(got[i], sh), Ch(argb[i], sh), 1) << i << " " << sh;
  }
}

// A PNG header may claim far more pixels than its compressed data can hold
// (deflate makes at most 1032 bytes of one): such a file is refused before
// its pixels are allocated; a real image, however well it compresses, is not.
TEST(PngDataSize, AClaimBeyondWhatTheDataCanInflateToIsRefused) {
  auto png = [](int w, int h, nlohmann::json shapes) {
    return gamebuild::BuildImageFile({{"width", w}, {"height", h}, {"fill", {0, 0, 0, 255}}, {"shapes", shapes}});
  };
  const Bytes small = png(64, 64, {{{"grid", {8, 8}}}});
  // One colour over 16 Mi pixels: the best compression a real image gets.
  const Bytes plain = png(4096, 4096, nlohmann::json::array());
  auto claiming = [](Bytes file, uint32_t w, uint32_t h) {
    for (int i = 0; i < 4; ++i) {
      file[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
      file[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    return file;
  };
  const struct {
    const char* what;
    Bytes file;
    bool fits;
  } cases[] = {
      {"a small image", small, true},
      {"one colour over 4096 x 4096", plain, true},
      {"a small image claiming 16384 x 4096", claiming(small, 16384, 4096), false},
      {"a small image claiming 4096 x 1", claiming(small, 4096, 1), true},
      {"a large image cut in its data", Bytes(plain.begin(), plain.begin() + static_cast<long>(plain.size() / 2)),
       false},
      {"no header chunk", Bytes(small.begin(), small.begin() + 20), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PngDataCanFillImage(c.file.data(), c.file.size()), c.fits) << c.what;
}

// A JPEG's blocks take at least a bit each: a header claiming far more pixels
// than its bytes can code is refused, where the decoder would have made the
// whole claimed image, grey beyond the data.
TEST_F(ImageFormatsTest, AJpegClaimingMorePixelsThanItsBytesCodeIsRefused) {
  const fs::path file = fs::temp_directory_path() / ("vesk_claim_" + std::to_string(::getpid()) + ".jpg");
  const int screen = CreateRenderTarget(64, 64, 0);
  ASSERT_GT(screen, 0);
  SetDrawTarget(screen);
  DrawRectangle(0, 0, 64, 64, 0xFF3080C0u, 1);
  ASSERT_EQ(SaveDrawTargetJpeg(0, 0, 64, 64, file.c_str(), 90, 0), 0);
  SetDrawTarget(KIT_BACK_SCREEN);
  std::ifstream in(file, std::ios::binary);
  const Bytes jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  // The frame header: marker, length, precision, then height and width.
  const Bytes marker = {0xFF, 0xC0};
  const auto frame = std::search(jpeg.begin(), jpeg.end(), marker.begin(), marker.end());
  ASSERT_NE(frame, jpeg.end());
  auto claiming = [&](int w, int h) {
    Bytes b = jpeg;
    const size_t at = static_cast<size_t>(frame - jpeg.begin()) + 5;
    b[at] = static_cast<uint8_t>(h >> 8), b[at + 1] = static_cast<uint8_t>(h);
    b[at + 2] = static_cast<uint8_t>(w >> 8), b[at + 3] = static_cast<uint8_t>(w);
    return b;
  };
  const struct {
    int w, h;
    bool decodes;
  } cases[] = {{64, 64, true}, {16384, 4096, false}};
  for (const auto& c : cases) {
    const Bytes b = claiming(c.w, c.h);
    KitSurface s;
    EXPECT_EQ(DecodeImage(b.data(), b.size(), &s), c.decodes) << c.w << " x " << c.h;
    if (c.decodes) {
      EXPECT_EQ(s.width, c.w);
      EXPECT_EQ(s.height, c.h);
    }
  }
}
