// The loading screen on the back screen: the gauge's shown width, the additive
// gauge, the fades from and to black, and images that are missing.
#include "shell/loading_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_files.h"
#include "gamedata/basic_data.h"
#include "gamedata/game_files.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "shell/game_reset.h"
#include "shell/startup.h"
#include "support/temp_folder.h"

namespace {

constexpr uint32_t kBack = 0x285078;   // (40, 80, 120)
constexpr uint32_t kGauge = 0x643C14;  // (100, 60, 20)
constexpr int kGaugeX = 10, kGaugeY = 30, kGaugeW = 20, kGaugeH = 4;

int Channel(uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xFF); }

class LoadingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKit();
    ResetKitDrawing();
    SelectKitBackend(KitBackend::Headless);
    ResetStartupGlobals();
    ResetGameInfo();
    ResetLoadingScreen();
    ResetGamePathCache();
    KitResizeBackScreen(64, 48);
    KeepPresentedFrame(true);
    game_.Write("Data/Back.bmp", SolidBmp(64, 48, kBack));
    game_.Write("Data/Gauge.bmp", SolidBmp(kGaugeW, kGaugeH, kGauge));
    GameInfo.shorts[GIS_GaugeX] = kGaugeX;
    GameInfo.shorts[GIS_GaugeY] = kGaugeY;
    GameInfo.bytes[GIB_LoadingFade] = 3;
  }
  void TearDown() override {
    ResetLoadingScreen();
    ResetGameInfo();
    ResetStartupGlobals();
    ResetKitDrawing();
    ResetKit();
  }
  void Name(const char* background, const char* gauge) {
    GameInfo.strings[GISTR_LoadingBackground] = background;
    GameInfo.strings[GISTR_LoadingGauge] = gauge;
  }
  static uint32_t Shown(int x, int y) { return KitPresentedFrame().Row(y)[x] & 0xFFFFFF; }

  TempFolder game_;
  ScopedCurrentFolder here_{game_.path()};
};

TEST_F(LoadingScreen, GaugeShowsTheStepsShareOfItsWidth) {
  Name("Back.bmp", "Gauge.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  ASSERT_NE(LoadingImages.background, -1);
  ASSERT_NE(LoadingImages.gauge, -1);
  EXPECT_EQ(LoadingImages.gaugeWidth, kGaugeW);
  EXPECT_EQ(LoadingImages.additiveGauge, 0);
  const struct {
    int step, width;
  } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}, {50, 10}, {99, 19}, {100, 20}, {150, 20}, {199, 20}};
  for (const auto& c : cases) {
    GameInfo.bytes[GIB_LoadingFade] = 0;  // no shade over the steps above 100
    DrawLoadingScreen(c.step);
    const int y = kGaugeY + kGaugeH / 2;
    for (int x = kGaugeX - 1; x <= kGaugeX + kGaugeW; ++x) {
      const bool inGauge = x >= kGaugeX && x < kGaugeX + c.width;
      EXPECT_EQ(Shown(x, y), inGauge ? kGauge : kBack) << "step " << c.step << " x " << x;
    }
    EXPECT_EQ(Shown(kGaugeX, kGaugeY - 1), kBack);
    EXPECT_EQ(Shown(kGaugeX, kGaugeY + kGaugeH), kBack);
  }

  // The window scale enlarges the background, the gauge and its place.
  WindowScale = 2;
  KitResizeBackScreen(128, 96);
  DrawLoadingScreen(50);
  EXPECT_EQ(Shown(127, 95), kBack);
  EXPECT_EQ(Shown(2 * kGaugeX, 2 * kGaugeY), kGauge);
  EXPECT_EQ(Shown(2 * kGaugeX + 19, 2 * kGaugeY + 7), kGauge);
  EXPECT_EQ(Shown(2 * kGaugeX + 20, 2 * kGaugeY), kBack);
  EXPECT_EQ(Shown(2 * kGaugeX, 2 * kGaugeY + 8), kBack);
}

TEST_F(LoadingScreen, LightGaugeIsDrawnAdditivelyFromTheFileWithoutTheMark) {
  Name("Back.bmp", "Gau<LIGHT>ge<LIGHT>.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  ASSERT_NE(LoadingImages.gauge, -1);
  EXPECT_EQ(LoadingImages.additiveGauge, 1);
  DrawLoadingScreen(100);
  EXPECT_EQ(Shown(kGaugeX, kGaugeY), 0x8C8C8Cu);  // (40 + 100, 80 + 60, 120 + 20)
  EXPECT_EQ(Shown(kGaugeX + kGaugeW, kGaugeY), kBack);

  // Once set, the flag stays for gauges named without the mark.
  DrawLoadingScreen(LOADING_SCREEN_RELEASE);
  Name("Back.bmp", "Gauge.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  EXPECT_EQ(LoadingImages.additiveGauge, 1);
  // Later drawing starts from the plain blend mode again.
  SetDrawTarget(KIT_BACK_SCREEN);
  DrawImage(0, 0, LoadingImages.gauge, 0);
  EXPECT_EQ(KitBackScreen().Row(0)[0] & 0xFFFFFF, kGauge);
}

TEST_F(LoadingScreen, FadesShadeTheWholeScreenByStep) {
  Name("Back.bmp", "Gauge.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  const struct {
    int fadeFlags, step, alpha;
  } cases[] = {
      {1, -100, 255}, {1, -50, 127}, {1, -1, 2}, {1, 0, 0}, {1, 150, 0},
      {2, -100, 0},   {2, 100, 0},   {2, 101, 2}, {2, 150, 127}, {2, 199, 252},
      {0, -100, 0},   {0, 199, 0},   {3, -90, 229}, {3, 130, 76},
  };
  for (const auto& c : cases) {
    GameInfo.bytes[GIB_LoadingFade] = c.fadeFlags;
    DrawLoadingScreen(c.step);
    for (const int shift : {0, 8, 16}) {
      const int want = Channel(kBack, shift) * (255 - c.alpha) / 255;
      EXPECT_NEAR(Channel(Shown(0, 0), shift), want, 1) << "flags " << c.fadeFlags << " step " << c.step;
    }
    // The gauge appears from step 0 on, under the shade.
    const uint32_t gaugePixel = Shown(kGaugeX, kGaugeY);
    const uint32_t under = c.step >= 5 ? kGauge : kBack;
    EXPECT_NEAR(Channel(gaugePixel, 16), Channel(under, 16) * (255 - c.alpha) / 255, 1)
        << "flags " << c.fadeFlags << " step " << c.step;
  }
}

TEST_F(LoadingScreen, MissingImageIsShownForAMomentAndTheOtherStillDraws) {
  KitResizeBackScreen(640, 480);
  RecordKitWaits(true);
  Name("Nope.bmp", "Gauge.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  EXPECT_EQ(LoadingImages.background, -1);
  ASSERT_NE(LoadingImages.gauge, -1);
  EXPECT_EQ(KitRecordedWaits(), std::vector<int>{1500});
  // White text from (10, 120), one line per missing image.
  auto whiteRows = [] {
    std::vector<int> rows;
    const KitSurface& shown = KitPresentedFrame();
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x)
        if ((shown.Row(y)[x] & 0xFFFFFF) == 0xFFFFFF) {
          rows.push_back(y);
          break;
        }
    return rows;
  };
  std::vector<int> rows = whiteRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 120);
  EXPECT_LT(rows.back(), 134);

  // The screen goes on without the background: black behind the gauge.
  GameInfo.bytes[GIB_LoadingFade] = 0;
  DrawLoadingScreen(50);
  EXPECT_EQ(Shown(0, 0), 0u);
  EXPECT_EQ(Shown(kGaugeX, kGaugeY), kGauge);

  // Both missing: two lines, the second below the first; nothing loaded.
  Name("Nope.bmp", "Gone<LIGHT>.png");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  EXPECT_EQ(LoadingImages.gauge, -1);
  EXPECT_EQ(LoadingImages.gaugeWidth, 0);
  EXPECT_EQ(KitRecordedWaits(), (std::vector<int>{1500, 1500}));
  rows = whiteRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 120);
  EXPECT_GE(rows.back(), 134 + 14 / 2);
  DrawLoadingScreen(50);
  EXPECT_EQ(Shown(320, 240), 0u);
  EXPECT_EQ(Shown(kGaugeX, kGaugeY), 0u);
  RecordKitWaits(false);
}

TEST_F(LoadingScreen, StepsOutsideTheRangeDrawNothingAndReleaseForgetsTheImages) {
  Name("", "");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  EXPECT_EQ(LoadingImages.background, -1);
  EXPECT_EQ(LoadingImages.gauge, -1);
  // Nothing named: the step only clears and presents.
  KitBackScreen().Row(5)[5] = 0xFFFFFFFF;
  DrawLoadingScreen(60);
  EXPECT_EQ(Shown(5, 5), 0u);
  for (const int step : {-1001, -998, -101, 200, 1000}) {
    KitBackScreen().Row(5)[5] = 0xFF123456;
    DrawLoadingScreen(step);
    EXPECT_EQ(KitBackScreen().Row(5)[5], 0xFF123456u) << step;
    EXPECT_EQ(Shown(5, 5), 0u) << step;
  }

  Name("Back.bmp", "Gauge.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  const int images = CountLiveImages();
  // Loading again does not leave the first images behind.
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  EXPECT_EQ(CountLiveImages(), images);
  DrawLoadingScreen(LOADING_SCREEN_RELEASE);
  EXPECT_EQ(LoadingImages.background, -1);
  EXPECT_EQ(LoadingImages.gauge, -1);
  EXPECT_EQ(LoadingImages.gaugeWidth, 0);
  EXPECT_EQ(LoadingImages.gaugeHeight, 0);
  EXPECT_EQ(CountLiveImages(), images - 2);
  DrawLoadingScreen(LOADING_SCREEN_RELEASE);  // twice is harmless
}

}  // namespace

// A reset of the program while the loading screen still holds its images lets
// them go before the kit starts its handles again: afterwards the old handle
// numbers may name images of the fresh program, which must survive.
TEST_F(LoadingScreen, AProgramResetLetsGoOfTheImagesBeforeTheKitStartsAgain) {
  ResetProgramState();
  const int freshImages = CountLiveImages();

  SelectKitBackend(KitBackend::Headless);
  Name("Back.bmp", "Gauge.bmp");
  DrawLoadingScreen(LOADING_SCREEN_LOAD);
  ASSERT_NE(LoadingImages.background, -1);
  ResetProgramState();
  EXPECT_EQ(LoadingImages.background, -1);
  EXPECT_EQ(LoadingImages.gauge, -1);
  EXPECT_EQ(CountLiveImages(), freshImages);
}
