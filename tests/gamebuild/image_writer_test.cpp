/*
 * Checks the PNG writer by round trip: a description goes through gamebuild::BuildFile, the kit's
 * own image loader decodes the bytes, and one pixel is compared. The expected grid colours come
 * from CellColour itself, so those cases prove which cell is painted, not which colour it gets. A
 * separate test shows that cell colours differ within one salt, and the last one that malformed
 * descriptions throw BuildError.
 */
#include <gtest/gtest.h>

#include "gamebuild.h"
#include "image_writer.h"
#include "platform/kit.h"
#include "support/headless_kit.h"

namespace {

using nlohmann::json;

class ImageWriterTest : public HeadlessKitTest {
 protected:
  // The PNG the builder writes, decoded by the kit: pixel (x, y) as 0xAARRGGBB.
  uint32_t DecodedPixel(const json& description, int x, int y) {
    const std::vector<uint8_t> png = gamebuild::BuildFile(description);
    const int image = CreateImageFromMemory(png.data(), static_cast<int64_t>(png.size()));
    EXPECT_GT(image, 0);
    const KitSurface* s = FindImageSurface(image);
    // No case expects 0xDEADBEEF, so a failed decode or a point outside the image shows up as a
    // mismatch, not as a crash.
    if (!s || x >= s->width || y >= s->height) return 0xDEADBEEF;
    // The pixel is copied out before DeleteImage, as the surface belongs to the image.
    const uint32_t p = s->Row(y)[x];
    DeleteImage(image);
    return p;
  }
};

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

TEST_F(ImageWriterTest, ShapesGiveTheDocumentedPixels) {
  // The fill is red, green, blue, alpha, so an unpainted pixel reads 0x04010203, which no painted
  // one here gives.
  const json base = {{"path", "a.png"}, {"format", "image"}, {"width", 64}, {"height", 48}, {"fill", {1, 2, 3, 4}}};
  struct Case {
    const char* what;
    json shapes;
    int x, y;
    uint32_t expected;
  };
  // A rect at 10 with width 5 covers x 10 to 14. With 16-pixel cells, cell 1 starts at x = 16 and
  // an inset of 2 paints x 18 to 29, so 17 keeps the fill. An origin of 8 with two columns of 4
  // ends at x = 15, so 16 is outside. In the 4-pixel checker, (4, 4) is one square across and one
  // down, back on the first colour. The gradient at x = 21 of 63 gives 21 * 255 / 63 = 85, or
  // 0x55.
  const std::vector<Case> cases = {
      {"fill only", json::array(), 63, 47, 0x04010203u},
      {"rect", json::array({{{"rect", {10, 10, 5, 5}}, {"color", {255, 0, 0}}}}), 14, 14, 0xFFFF0000u},
      {"rect's right edge excluded", json::array({{{"rect", {10, 10, 5, 5}}, {"color", {255, 0, 0}}}}), 15, 14,
       0x04010203u},
      {"grid cell 0", json::array({{{"grid", {8, 8}}}}), 0, 0, Opaque(gamebuild::CellColour(0, 0))},
      // 64 / 8 = 8 columns: (17, 9) lies in column 2 of row 1, cell 10.
      {"grid counts row by row", json::array({{{"grid", {8, 8}}}}), 17, 9, Opaque(gamebuild::CellColour(10, 0))},
      {"salt and first", json::array({{{"grid", {16, 16}}, {"salt", 3}, {"first", 100}}}), 16, 0,
       Opaque(gamebuild::CellColour(101, 3))},
      {"inset leaves the surround", json::array({{{"grid", {16, 16}}, {"inset", 2}}}), 17, 1, 0x04010203u},
      {"inset fills the inside", json::array({{{"grid", {16, 16}}, {"inset", 2}}}), 18, 2,
       Opaque(gamebuild::CellColour(1, 0))},
      {"partial alpha", json::array({{{"grid", {64, 48}}, {"alpha", 128}}}), 5, 5,
       0x80000000u | gamebuild::CellColour(0, 0)},
      {"origin and counts", json::array({{{"grid", {4, 4}}, {"origin", {8, 0}}, {"columns", 2}, {"rows", 1}}}), 12,
       0, Opaque(gamebuild::CellColour(1, 0))},
      {"beyond the counted cells", json::array({{{"grid", {4, 4}}, {"origin", {8, 0}}, {"columns", 2}, {"rows", 1}}}),
       16, 0, 0x04010203u},
      {"checker second colour", json::array({{{"checker", 4}, {"colors", {{0, 0, 0}, {9, 9, 9}}}}}), 4, 0,
       0xFF090909u},
      {"checker first colour again", json::array({{{"checker", 4}, {"colors", {{0, 0, 0}, {9, 9, 9}}}}}), 4, 4,
       0xFF000000u},
      // 64 wide: x = 63 is the far end; x = 21 is a third of the way (85 of 255).
      {"horizontal gradient start", json::array({{{"gradient", "horizontal"}, {"from", {0, 0, 0}}, {"to", {255, 255, 255}}}}),
       0, 5, 0xFF000000u},
      {"horizontal gradient third", json::array({{{"gradient", "horizontal"}, {"from", {0, 0, 0}}, {"to", {255, 255, 255}}}}),
       21, 5, 0xFF555555u},
      {"vertical gradient end", json::array({{{"gradient", "vertical"}, {"from", {0, 0, 0, 0}}, {"to", {0, 0, 200, 255}}}}),
       3, 47, 0xFF0000C8u},
      {"radial gradient corner", json::array({{{"gradient", "radial"}, {"from", {0, 0, 0}}, {"to", {255, 255, 255}}}}),
       0, 0, 0xFFFFFFFFu},
      {"gradient inside its area only",
       json::array({{{"gradient", "radial"}, {"area", {8, 8, 8, 8}}, {"from", {0, 0, 0}}, {"to", {255, 255, 255}}}}), 7, 7,
       0x04010203u},
      {"later shapes paint over", json::array({{{"grid", {8, 8}}}, {{"rect", {0, 0, 1, 1}}, {"color", {7, 7, 7}}}}), 0,
       0, 0xFF070707u},
  };
  for (const Case& c : cases) {
    // Starts again from the base, so that no shapes carry over from the case before.
    json d = base;
    d["shapes"] = c.shapes;
    EXPECT_EQ(DecodedPixel(d, c.x, c.y), c.expected) << c.what;
  }
}

TEST_F(ImageWriterTest, CellColoursDifferWithinOneSalt) {
  std::vector<uint32_t> seen;
  for (int n = 0; n < 5000; ++n) seen.push_back(gamebuild::CellColour(n, 1));
  std::sort(seen.begin(), seen.end());
  // After sorting, equal colours would be neighbours, so finding no equal pair means that all 5000
  // differ. Nothing is shown about colours under two different salts.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(ImageWriterTest, BadDescriptionsAreRefused) {
  // Sizes are refused at 0 and 20000, and at 16384 by 16384, which would be 268435456 pixels. A
  // shape is refused when its kind is unknown, its cell size is 0, or the colours it needs are not
  // given.
  const std::vector<json> bad = {
      {{"path", "a.png"}, {"format", "image"}, {"width", 0}, {"height", 4}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 20000}, {"height", 4}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 16384}, {"height", 16384}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}, {"colour", {1, 2, 3}}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}, {"fill", {1, 2}}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}, {"shapes", {{{"circle", 1}}}}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}, {"shapes", {{{"grid", {0, 4}}}}}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}, {"shapes", {{{"rect", {0, 0, 1, 1}}}}}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4},
       {"shapes", {{{"gradient", "diagonal"}, {"from", {0, 0, 0}}, {"to", {1, 1, 1}}}}}},
      {{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}, {"shapes", {{{"gradient", "radial"}}}}},
  };
  for (const json& d : bad) EXPECT_THROW(gamebuild::BuildFile(d), gamebuild::BuildError) << d.dump();
}

}  // namespace
