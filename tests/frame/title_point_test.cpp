// The title point as the player sees it: the game's own loading screen on
// every entry, and a fresh scene (mask layer made, mask use off); and what
// the exit routine releases.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "gamedata/basic_data.h"
#include "platform/kit.h"
#include "platform/render/mask_layer_for_tests.h"
#include "shell/startup.h"
#include "shellstate/game_system.h"
#include "support/game_harness.h"

namespace {

using nlohmann::json;

constexpr uint32_t kBack = 0x285078;  // (40, 80, 120)

// A 24-bit BMP of one colour.
void WriteSolidBmp(const std::filesystem::path& file, int w, int h, uint32_t rgb) {
  // BMP rows are padded to a multiple of four bytes: 640 pixels take 1920 bytes and need no
  // padding, while 5 pixels take 15 bytes and get a row of 16.
  const int row = (w * 3 + 3) & ~3;
  // The pixels follow a 14-byte file header and a 40-byte info header.
  const uint32_t size = 54 + static_cast<uint32_t>(row * h);
  std::vector<uint8_t> b(size, 0);
  // Header numbers are little-endian, so the lowest byte goes first whatever the host's byte
  // order.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height means that rows run from the bottom up; with one colour the order makes no
  // difference.
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &b[54 + static_cast<size_t>(y * row + x * 3)];
      // BMP stores blue first, so kBack goes out as 0x78, 0x50, 0x28.
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

json GameWithLoadingScreen(std::vector<json> commonEvents) {
  return script::Game(std::move(commonEvents), 231,
                      {{"loading_background", "Back.bmp"}, {"loading_gauge", ""}, {"loading_fade", 0}});
}

// Drops the top byte, so that a presented pixel compares equal to a 24-bit colour.
uint32_t ShownAt(int x, int y) { return KitPresentedFrame().Row(y)[x] & 0xFFFFFF; }

TEST(TitlePoint, ShowsTheGamesLoadingScreenOnEveryEntry) {
  HeadlessGame game(GameWithLoadingScreen({script::AutoStartOnce(
      {script::SetVariable(2000000, 2000000, 1, 0, 0, 1 << 3), script::ReturnToTitle()}, 2000099)}));
  // The picture has to be in the game folder before Start, which runs the first title entry.
  WriteSolidBmp(game.folder().path() / "Data/Back.bmp", 640, 480, kBack);
  KeepPresentedFrame(true);
  ASSERT_TRUE(game.Start());
  ASSERT_FALSE(KitPresentedFrame().Empty());
  EXPECT_EQ(ShownAt(0, 0), kBack);
  EXPECT_EQ(ShownAt(639, 479), kBack);

  // The script returns to the title: the second entry shows it again.
  ClearDrawScreen();
  // Blanks the shown frame, or the picture left from the first entry would satisfy the last check
  // even if the second entry drew nothing.
  PresentFrame();
  ASSERT_NE(ShownAt(0, 0), kBack);
  game.RunFrames(2);
  EXPECT_EQ(game.TitlePoints(), 2);
  EXPECT_EQ(ShownAt(0, 0), kBack);
}

TEST(TitlePoint, StartsTheSceneWithTheMaskLayerMadeAndItsUseOff) {
  HeadlessGame game(GameWithLoadingScreen({}));
  ASSERT_TRUE(game.Start());
  EXPECT_TRUE(KitMaskLayerExists());
  EXPECT_FALSE(KitMaskLayerEnabled());
}

TEST(ExitRoutine, ReleasesTheMaskLayerAndEveryImage) {
  HeadlessGame game(GameWithLoadingScreen({}));
  WriteSolidBmp(game.folder().path() / "Data/Back.bmp", 640, 480, kBack);
  ASSERT_TRUE(game.Start());
  // An image and a mask layer must exist before the exit routine runs, or the checks after it
  // would pass with nothing released.
  ASSERT_GT(CreateBlankImage(8, 8), 0);
  ASSERT_GT(CountLiveImages(), 0);
  ASSERT_TRUE(KitMaskLayerExists());
  EXPECT_EQ(RunExitRoutine(0), 0);
  EXPECT_FALSE(KitMaskLayerExists());
  EXPECT_EQ(CountLiveImages(), 0);
}

}  // namespace

