/*
 * Exercises image handles, sub-images, loading and saving, the mask layer, the blend-mask
 * transition and soft images by making calls and comparing return codes and exact pixels. Handles
 * are plain integers; FindImageSurface turns one into a surface whose rows the tests read or write
 * directly, while drawing goes to the current draw target and is read back with Px. The file
 * reader, the mask layer and the live images outlast the call that set them, so the order of steps
 * within a test matters. Hand-built BMP bytes supply input with known pixels.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "render_test_util.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps test processes running at once apart. Tests within one process get the same
// path, and create_directories accepts a directory that already exists.
fs::path TempDir() {
  fs::path d = fs::temp_directory_path() / ("vesk_render_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

// A file that can't be opened yields an empty vector, so the failure shows up in the caller's
// decoding.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// A 2 x 2 24-bit bottom-up BMP, assembled by hand.
std::vector<uint8_t> TinyBmp() {
  // Sizes must agree: 14 + 40 header bytes put the pixels at offset 54, and two rows of 8 bytes
  // make 16, 70 in total. Tests patch bytes by these offsets.
  return {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
          40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          // Pixels, bottom row first: (blue, green, red) pairs, rows padded to 8 bytes.
          0, 0, 255, 0, 255, 0, 0, 0,     // bottom: red, green
          255, 0, 0, 10, 20, 30, 0, 0};   // top: blue, (30, 20, 10)
}

class ImageTest : public RenderTest {
 protected:
  fs::path dir = TempDir();
  // The base teardown runs first, then the directory goes with whatever the test saved in it.
  void TearDown() override {
    RenderTest::TearDown();
    fs::remove_all(dir);
  }
};

}  // namespace

TEST_F(ImageTest, HandlesAreNeverReusedAndStaleHandlesAreHarmless) {
  const int a = CreateRenderTarget(4, 4, 0), b = CreateBlankImage(2, 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(CountLiveImages(), 2);
  EXPECT_EQ(DeleteImage(a), 0);
  EXPECT_EQ(DeleteImage(a), -1);
  EXPECT_EQ(DeleteImage(-1), -1);
  EXPECT_EQ(DeleteImage(0), -1);
  // Two handles were given out and one deleted, yet the next is 3: a freed number isn't handed out
  // again, so stale handles can't reach a newer image.
  EXPECT_EQ(CreateBlankImage(1, 1), 3);
  EXPECT_EQ(DrawImage(0, 0, a, 0), -1);
  EXPECT_EQ(SetDrawTarget(a), -1);
  EXPECT_EQ(SetDrawTarget(b), -1);  // a blank image is not drawable
  // Starting at 7 makes it visible that a failed size query writes zero and doesn't leave the
  // variables alone.
  int w = 7, h = 7;
  EXPECT_EQ(GetImageSize(a, &w, &h), -1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(ApplyImageFilter(a, 6), -1);
  DeleteAllImages();
  EXPECT_EQ(CountLiveImages(), 0);
  // Deleting everything doesn't restart the numbering either.
  EXPECT_EQ(CreateBlankImage(1, 1), 4);
  EXPECT_EQ(CreateBlankImage(0, 5), -1);
  EXPECT_EQ(CreateRenderTarget(100000, 2, 0), -1);
  EXPECT_EQ(GetImageSize(KIT_BACK_SCREEN, &w, &h), 0);
  EXPECT_EQ(w, 16);
}

TEST_F(ImageTest, DeletingTheDrawTargetFallsBackToTheBackScreen) {
  const int rt = CreateRenderTarget(4, 4, 0);
  ASSERT_EQ(SetDrawTarget(rt), 0);
  EXPECT_EQ(GetDrawTarget(), rt);
  DeleteImage(rt);
  EXPECT_EQ(GetDrawTarget(), KIT_BACK_SCREEN);
  EXPECT_EQ(&CurrentDrawSurface(), &KitBackScreen());
}

TEST_F(ImageTest, SubImagesShareReloadAndOutliveTheirParent) {
  const auto bmp = TinyBmp();
  const int img = CreateImageFromMemory(bmp.data(), static_cast<int64_t>(bmp.size()));
  ASSERT_GT(img, 0);
  // Row 0 is the top of the picture although the file stores the bottom row first. The 24-bit
  // pixels come out with alpha 255.
  EXPECT_EQ(FindImageSurface(img)->Row(0)[0], 0xFF0000FFu);
  EXPECT_EQ(FindImageSurface(img)->Row(0)[1], 0xFF1E140Au);
  EXPECT_EQ(FindImageSurface(img)->Row(1)[0], 0xFFFF0000u);
  // The cell is the right-hand column, one pixel wide and two high: (30, 20, 10) above green.
  const int cell = DeriveSubImage(1, 0, 1, 2, img);
  EXPECT_EQ(DeriveSubImage(5, 0, 1, 1, img), -1);
  int w, h;
  GetImageSize(cell, &w, &h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(FindImageSurface(cell)->Row(1)[0], 0xFF00FF00u);
  // Reload in place with other pixels of the same size: the cell sees them.
  auto other = bmp;
  other[54 + 3] = 77;  // bottom-right pixel's blue
  ASSERT_EQ(ReloadImageFromMemory(other.data(), static_cast<int64_t>(other.size()), img), 0);
  EXPECT_EQ(FindImageSurface(cell)->Row(1)[0], 0xFF00FF4Du);
  // A failed reload changes nothing.
  EXPECT_EQ(ReloadImageFromMemory(other.data(), 10, img), -1);
  // The data is complete here; the reload is refused because the target is a sub-image, and the
  // shared pixels stay as they were.
  EXPECT_EQ(ReloadImageFromMemory(other.data(), static_cast<int64_t>(other.size()), cell), -1);
  EXPECT_EQ(FindImageSurface(cell)->Row(1)[0], 0xFF00FF4Du);
  // The parent goes; the cell still draws its pixels.
  DeleteImage(img);
  Fill(0xFF000000u);
  EXPECT_EQ(DrawImage(0, 0, cell, 0), 0);
  EXPECT_EQ(Px(0, 1), 0xFF00FF4Du);
}

TEST_F(ImageTest, FilesGoThroughTheReaderCallback) {
  const auto bmp = TinyBmp();
  std::vector<std::string> asked;
  SetImageFileReader([&](const std::string& path, std::vector<uint8_t>* out) {
    asked.push_back(path);
    if (path != "Data/x.bmp") return false;
    *out = bmp;
    return true;
  });
  EXPECT_GT(LoadImageFile("Data/x.bmp"), 0);
  EXPECT_EQ(LoadImageFile("Data/missing.png"), -1);
  EXPECT_GT(LoadMaskImage("Data/x.bmp"), 0);
  // The missing file and the mask image were asked for through the callback too.
  EXPECT_EQ(asked.size(), 3u);
  // The callback refers to this test's local variables, so it is removed before they go out of
  // scope.
  SetImageFileReader(nullptr);
  EXPECT_EQ(LoadImageFile((dir / "none.png").c_str()), -1);
}

TEST_F(ImageTest, PngAndJpegRoundTrip) {
  const int rt = CreateRenderTarget(16, 8, 1);
  KitSurface* s = FindImageSurface(rt);
  // Alpha varies with x, from 32 to 208 across the saved columns, so the exact comparison below
  // also proves that colour survives under partial alpha.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) s->Row(y)[x] = Argb(x * 16, x * 15, y * 30, 200 - x * 3);
  const std::string png = (dir / "a.png").string();
  // Right and bottom are exclusive: 14 - 2 = 12 columns and 7 - 1 = 6 rows, which is why the
  // comparison shifts by (2, 1).
  ASSERT_EQ(SaveRenderTargetPng(rt, 2, 1, 14, 7, png.c_str(), 6), 0);
  const int back = LoadImageFile(png.c_str());
  ASSERT_GT(back, 0);
  int w, h;
  GetImageSize(back, &w, &h);
  ASSERT_EQ(w, 12);
  ASSERT_EQ(h, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(FindImageSurface(back)->Row(y)[x], s->Row(y + 1)[x + 2]);

  // JPEG of the draw target: flat colour blocks come back within a few levels.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) KitBackScreen().Row(y)[x] = x < 8 ? 0xFF3080C0u : 0xFFE0E020u;
  const std::string jpg = (dir / "a.jpg").string();
  ASSERT_EQ(SaveDrawTargetJpeg(0, 0, 16, 8, jpg.c_str(), 95, 1), 0);
  const auto bytes = ReadAll(jpg);
  const int j = CreateImageFromMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
  ASSERT_GT(j, 0);
  // One column from each colour, both well away from the edge at x = 8, where lossy coding may
  // blur.
  for (int x : {1, 14}) {
    const uint32_t got = FindImageSurface(j)->Row(4)[x], want = KitBackScreen().Row(4)[x];
    for (int sh : {16, 8, 0}) EXPECT_NEAR(Ch(got, sh), Ch(want, sh), 6) << x;
    EXPECT_EQ(got >> 24, 255u);
  }
  EXPECT_EQ(SaveDrawTargetJpeg(0, 0, 16, 8, (dir / "no" / "such.jpg").c_str(), 85, 1), -1);
}

TEST_F(ImageTest, DamagedOrHugeDataIsRefused) {
  auto bmp = TinyBmp();
  EXPECT_EQ(CreateImageFromMemory(bmp.data(), 60), -1);  // truncated pixels
  auto huge = bmp;
  huge[18] = 0xFF; huge[19] = 0xFF; huge[20] = 0xFF; huge[21] = 0x7F;  // width 2^31 - 1
  EXPECT_EQ(CreateImageFromMemory(huge.data(), static_cast<int64_t>(huge.size())), -1);
  // A PNG signature and the start of its header chunk, cut off inside the width.
  const uint8_t junk[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0x7f, 0xff};
  EXPECT_EQ(CreateImageFromMemory(junk, sizeof junk), -1);
  const uint8_t jpg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  EXPECT_EQ(CreateImageFromMemory(jpg, sizeof jpg), -1);
  // A little-endian TIFF whose directory at offset 8 announces one entry, with no bytes behind it.
  const uint8_t tif[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  EXPECT_EQ(CreateImageFromMemory(tif, sizeof tif), -1);
  EXPECT_EQ(CreateImageFromMemory(nullptr, 10), -1);
  EXPECT_EQ(CountLiveImages(), 0);
}

TEST_F(ImageTest, MaskLayerLimitsDrawingByLuminance) {
  Fill(0xFF000000u);
  ASSERT_EQ(CreateMaskLayer(), 0);
  const uint32_t white = PackColor(255, 255, 255);
  // A fill of 1 blocks drawing completely: at a strength of 1 in 255 the white rectangle would
  // have come out nearly white, not black.
  FillMaskLayer(1);
  DrawRectangle(0, 0, 16, 8, white, 1);
  EXPECT_EQ(Px(3, 3), 0xFF000000u);
  EnableMaskLayer(0);
  DrawRectangle(0, 0, 1, 1, white, 1);
  EXPECT_EQ(Px(0, 0), 0xFFFFFFFFu);
  // A mask image: luminance of the BMP's pixels; white parts skipped in mode 1.
  const auto bmp = TinyBmp();  // top: blue (29), grey-ish (21); bottom: red (76), green (150)
  SetImageFileReader([&](const std::string&, std::vector<uint8_t>* out) { *out = bmp; return true; });
  const int m = LoadMaskImage("m.bmp");
  int w, h;
  ASSERT_EQ(GetMaskImageSize(&w, &h, m), 0);
  EXPECT_EQ(w, 2);
  FillMaskLayer(0);
  // With the mask image at (4, 2), target row 3 takes its bottom row: red at x = 4, green at x =
  // 5.
  ASSERT_EQ(DrawIntoMaskLayer(m, 4, 2, 0), 0);
  EXPECT_EQ(DrawIntoMaskLayer(m + 100, 0, 0, 0), -1);
  // A position far outside the layer counts as success and leaves the layer unchanged.
  EXPECT_EQ(DrawIntoMaskLayer(m, -2000000000, 2000000000, 0), 0);
  EnableMaskLayer(1);
  Fill(0xFF000000u);
  DrawRectangle(0, 0, 16, 8, white, 1);
  EXPECT_EQ(Px(0, 0), 0xFFFFFFFFu);   // outside the drawn mask: value 0
  // White over black leaves 255 minus the mask value: 255 - 76 = 179 here, 255 - 150 = 105 for
  // green.
  EXPECT_EQ(Px(4, 3), Argb(255, 255 - 76, 255 - 76, 255 - 76));  // red pixel: luminance 76
  EXPECT_EQ(Px(5, 3), Argb(255, 105, 105, 105));                  // green: 150
  // White mask pixels are left alone in transparency mode 1.
  const int32_t whiteBmpPixel = 54;
  auto whiteBmp = bmp;
  // Turns the first stored pixel, the bottom-left red one, white; it lands on (4, 3) again.
  for (int i = 0; i < 3; ++i) whiteBmp[whiteBmpPixel + i] = 255;
  SetImageFileReader([&](const std::string&, std::vector<uint8_t>* out) { *out = whiteBmp; return true; });
  const int m2 = LoadMaskImage("w.bmp");
  DrawIntoMaskLayer(m2, 4, 2, 1);
  Fill(0xFF000000u);
  DrawRectangle(0, 0, 16, 8, white, 1);
  EXPECT_EQ(Px(4, 3), Argb(255, 179, 179, 179));  // unchanged: red's 76 is still there
  DeleteAllMaskImages();
  EXPECT_EQ(GetMaskImageSize(&w, &h, m), -1);
  DeleteMaskLayer();
  Fill(0xFF000000u);
  DrawRectangle(0, 0, 16, 8, white, 1);
  EXPECT_EQ(Px(5, 3), 0xFFFFFFFFu);
}

TEST_F(ImageTest, TransitionDrawFollowsTheBorderEquation) {
  const int img = CreateRenderTarget(4, 1, 0);
  std::fill_n(FindImageSurface(img)->Row(0), 4, 0xFFFFFFFFu);
  const int mask = CreateRenderTarget(4, 1, 0);
  const uint32_t values[4] = {0, 64, 128, 255};
  for (int i = 0; i < 4; ++i) FindImageSurface(mask)->Row(0)[i] = 0xFF000000u | values[i] * 0x010101u;
  for (int border : {0, 100, 200, 255}) {
    Fill(0xFF000000u);
    DrawImageThroughBlendMask(0, 0, img, mask, border, 64);
    // The threshold p runs from -64 at border 0, where every pixel shows fully, to 255 at border
    // 255, where none does. At border 100, p = 100 * 319 / 255 - 64 = 61, so mask value 64 gives 3
    // * 255 / 64 = 11, 0 clamps to 0 and 128 clamps to 255.
    const int p = border * (255 + 64) / 255 - 64;
    for (int i = 0; i < 4; ++i) {
      const int w = std::clamp((int(values[i]) - p) * 255 / 64, 0, 255);
      EXPECT_EQ(Px(i, 0), Argb(255, w, w, w)) << border << " " << i;
    }
  }
}

TEST_F(ImageTest, SoftImagesAndCaptures) {
  // Every pixel holds its own index, y * 16 + x, at most 127, so a captured pixel tells where it
  // came from.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) KitBackScreen().Row(y)[x] = 0xFF000000u | uint32_t(y * 16 + x);
  const int soft = CreateSoftImage(4, 4);
  ASSERT_GT(soft, 0);
  ASSERT_EQ(CaptureDrawTargetToSoftImage(2, 3, 6, 7, soft), 0);
  const int img = CreateImageFromSoftImage(soft);
  // The capture began at (2, 3), so column 2 of row 1 comes from (4, 4).
  EXPECT_EQ(FindImageSurface(img)->Row(1)[2], 0xFF000000u | (4 * 16 + 4));
  const int cap = CreateRenderTarget(16, 8, 0);
  ASSERT_EQ(CaptureDrawTargetToImage(0, 0, 16, 8, cap), 0);
  EXPECT_EQ(FindImageSurface(cap)->Row(7)[15], 0xFF00007Fu);
  EXPECT_EQ(DeleteSoftImage(soft), 0);
  EXPECT_EQ(DeleteSoftImage(soft), -1);
  EXPECT_EQ(CreateImageFromSoftImage(soft), -1);
  // Soft image handles move on after a deletion as well.
  EXPECT_EQ(CreateSoftImage(2, 2), soft + 1);
  DeleteAllSoftImages();
  EXPECT_EQ(FindSoftImageSurface(soft + 1), nullptr);
}
