// The panorama and the fog: loading by number and by name with lines, the
// scroll, and the pieces drawn on the headless back screen.
#include "mapworld/panorama_fog.h"

#include "gamedata/database.h"
#include "shellstate/game_ini.h"
#include "tile_map_fixture.h"

namespace tilemap_test {
namespace {

constexpr int kW = 64, kH = 48;  // the screen and the panorama: 8 × 6 blocks of 8 × 8

// The screen is as large as the panorama and fog images, so at position 0 and zoom 100 a screen
// pixel shows the image pixel with the same coordinates. Tests steer both layers through the
// globals GameScreen, GameMap and SystemDatabase and then read the layer's fields or the back
// screen.
class PanoramaFogTest : public TileMapTest {
 protected:
  void SetUp() override {
    TileMapTest::SetUp();
    Screen(32, kW, kH);
    FramesPerTick = 1;
    Map(4, 4);
    // The salt gives the fog other block colours than the panorama, and small.png is below the
    // screen size on purpose, to bring out the size report.
    WriteImage("Picture/pano.png", kW, kH, {{{"grid", {8, 8}}}});
    WriteImage("Picture/fog.png", kW, kH, {{{"grid", {8, 8}}, {"salt", 1}}});
    WriteImage("Picture/small.png", 32, 32, {{{"grid", {8, 8}}}});
    // Type 13: the file, the speeds, the divisor.
    SystemDatabase.EnsureTypeCount(14);
    SystemDatabase.types[13].itemCodes = {2000, 1000, 1001, 1002};
    SystemDatabase.ResizeType(13, 3);
    // Row 1 names a file that is not written above, so loading it takes the failure path. The
    // numbers are repeated as expected values in BothLayersLoadTheirRowsOfTypeThirteen; change
    // them together.
    SetRow(0, "Picture/pano.png", 16, 8, 3);
    SetRow(1, "Picture/missing.png", 1, 1, 1);
    SetRow(2, "Picture/fog.png", -8, 0, 0);
  }
  static void SetRow(int row, const std::string& file, int sx, int sy, int divisor) {
    SystemDatabase.SetString(13, row, 0, file);
    SystemDatabase.SetNumber(13, row, 1, sx);
    SystemDatabase.SetNumber(13, row, 2, sy);
    SystemDatabase.SetNumber(13, row, 3, divisor);
  }
  // The panorama shown by file name, loaded, with its accumulators back at 0.
  void PanoramaByName(const std::string& text = "Picture/pano.png") {
    // Number -2 stands for an image given by file name instead of by a row of type 13. A text
    // without further lines leaves the speeds and the divisor as the test set them.
    GameScreen.panoramaNumber = -2;
    GameScreen.panoramaFile = text;
    panorama.LoadImage();
  }
  // What the kit draws for one pixel of `colour` over black with the blend.
  static uint32_t Blended(int mode, int param, uint32_t colour) {
    // The colour is painted unblended into a one-pixel image, which is then drawn with the blend
    // under test. This overwrites the back screen, so callers compute the expected colour first
    // and clear the screen again before drawing the layer.
    const int probe = CreateRenderTarget(1, 1, 1);
    SetDrawTarget(probe);
    SetDrawBlend(0, 255);
    DrawRectangle(0, 0, 1, 1, colour, 1);
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
    SetDrawBlend(mode, param);
    DrawImage(0, 0, probe, 1);
    // Without this the tested blend would still be in force for whatever is drawn next.
    SetDrawBlend(0, 255);
    DeleteImage(probe);
    return Pixel(0, 0);
  }
  // Blocks are numbered row by row, eight to a row: block 9 is column 1, row 1.
  static uint32_t Block(int n, int salt = 0) { return Opaque(gamebuild::CellColour(n, salt)); }

  Game_Panorama panorama;
  Game_Fog fog;
};

struct ScrollCase {
  const char* what;
  // The update count includes the one made by the load, so 3 means a load and two calls of
  // UpdateScroll.
  int32_t speedX, divisor, displayX, shakeX, framesPerTick, updates;
  // Expected positionX in eighths of a pixel. A map scroll of 400 moves the layer 800 eighths the
  // other way at divisor 1: -800 + 2 * 512 = 224. Divisor 2 halves that to -400, giving 112, and
  // divisor -1 gives 800 - 512 = 288.
  int32_t position;
};

// The image is 64 pixels wide: positions run over 0 … 511 eighths.
const ScrollCase kScrollCases[] = {
    {"speed in eighths per frame", 8, 0, 0, 0, 1, 3, 24},
    {"frames per tick multiply the speed", 8, 0, 0, 0, 2, 3, 48},
    {"negative speeds wrap below 0", -8, 0, 0, 0, 1, 1, 504},
    {"divisor 1 follows the map scroll", 0, 1, 400, 0, 1, 1, 224},
    {"divisor 2 follows it at half speed", 0, 2, 400, 0, 1, 1, 112},
    {"a negative divisor turns it round", 0, -1, 400, 0, 1, 1, 288},
    {"divisor 0 does not follow", 0, 0, 400, 0, 1, 1, 0},
    {"the shake adds eighths", 0, 0, 0, 3, 1, 1, 3},
    {"many frames stay in range", 24, 0, 0, 0, 1, 1000, (24 * 1000) % 512},
};

TEST_F(PanoramaFogTest, ScrollTakesSpeedDivisorMapScrollAndShake) {
  for (const ScrollCase& c : kScrollCases) {
    SCOPED_TRACE(c.what);
    // The settings must be in place before the load below, because the load already scrolls once
    // with them.
    GameScreen.panoramaSpeedX = c.speedX;
    GameScreen.panoramaMode = c.divisor;
    GameMap.displayX = c.displayX;
    GameMap.shakeOffsetX = c.shakeX;
    FramesPerTick = c.framesPerTick;
    PanoramaByName();  // the load is the first update
    for (int i = 1; i < c.updates; ++i) panorama.UpdateScroll();
    EXPECT_EQ(panorama.positionX, c.position);
    EXPECT_EQ(panorama.positionY, 0);
  }
}

TEST_F(PanoramaFogTest, FogScrollsDownTheSameWay) {
  // 48 pixels high: 384 eighths. Speed 8, then 800 eighths against the map
  // scroll, then a shake of 3: -21 wraps to 363.
  GameScreen.fogNumber = -2;
  GameScreen.fogFile = "Picture/fog.png";
  GameScreen.fogSpeedY = 8;
  GameScreen.fogMode = 1;
  GameMap.displayY = 400;
  GameMap.shakeOffsetY = 3;
  fog.LoadImage();
  EXPECT_EQ(fog.positionY, 363);
  // The accumulator holds the 8 from the speed plus one image height of 384, without the map
  // scroll or the shake. Those are applied to the position afresh at each update, which is why the
  // second update below moves it by just 8 more.
  EXPECT_EQ(fog.accumulatorY, 392);
  EXPECT_EQ(fog.positionX, 0);
  fog.UpdateScroll();
  EXPECT_EQ(fog.positionY, 363 + 8);
}

TEST_F(PanoramaFogTest, HostileScrollStaysInsideTheImage) {
  // The pairs include INT32_MIN with -1, whose quotient does not fit in 32 bits, and with 4 frames
  // per tick the largest speeds also exceed 32 bits when multiplied.
  const int32_t extremes[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
  for (const int32_t speed : extremes)
    for (const int32_t divisor : extremes)
      for (const int32_t scroll : extremes) {
        GameScreen.fogNumber = -2;
        GameScreen.fogFile = "Picture/fog.png";
        GameScreen.fogSpeedX = GameScreen.fogSpeedY = speed;
        GameScreen.fogMode = divisor;
        GameMap.displayX = GameMap.displayY = scroll;
        GameMap.shakeOffsetX = GameMap.shakeOffsetY = scroll;
        FramesPerTick = 4;
        fog.LoadImage();
        for (int i = 0; i < 3; ++i) fog.UpdateScroll();
        ASSERT_GE(fog.positionX, 0);
        // The upper bound is exclusive: 8 * kW eighths is a whole image width, the same place as
        // position 0.
        ASSERT_LT(fog.positionX, 8 * kW);
        ASSERT_GE(fog.positionY, 0);
        ASSERT_LT(fog.positionY, 8 * kH);
      }
}

struct NameCase {
  const char* what;
  const char* text;
  // -2 after a load by name, -1 for an empty name, and still the starting 4 when the file cannot
  // be loaded.
  int32_t number;  // afterwards
  std::string file;
  // Lines two, three and four of the text, in that order. A line that is absent keeps the starting
  // value, while an empty one that ends in a line break reads as 0. The divisor is held to -999 to
  // 999; the speeds are bounded by the range of int32_t.
  int32_t speedX, speedY, divisor;
  size_t reports;
};

// The settings start at speeds 5, 6 and divisor 7.
const NameCase kNameCases[] = {
    {"a name alone", "Picture/pano.png", -2, "Picture/pano.png", 5, 6, 7, 0},
    {"name, x speed, y speed", "Picture/pano.png\n16\n0", -2, "Picture/pano.png", 16, 0, 7, 0},
    {"carriage returns and a divisor", "Picture/pano.png\r\n-3\r\n4\r\n12", -2, "Picture/pano.png", -3, 4, 12, 0},
    {"the divisor is limited", "Picture/pano.png\n1\n2\n5000", -2, "Picture/pano.png", 1, 2, 999, 0},
    {"and below", "Picture/pano.png\n1\n2\n-5000", -2, "Picture/pano.png", 1, 2, -999, 0},
    {"an empty second line reads 0", "Picture/pano.png\n\n", -2, "Picture/pano.png", 0, 6, 7, 0},
    {"speeds saturate", "Picture/pano.png\n99999999999\n-99999999999", -2, "Picture/pano.png", INT32_MAX, INT32_MIN,
     7, 0},
    {"text after digits is ignored", "Picture/pano.png\n12abc\n x", -2, "Picture/pano.png", 12, 0, 7, 0},
    {"an empty name shows nothing", "\n16", -1, "", 16, 6, 7, 0},
    {"a missing file", "Picture/missing.png", 4, "Picture/missing.png", 5, 6, 7, 2},
    {"a name climbing out of the game folder reads as missing", "../../pano.png", 4, "../../pano.png", 5, 6, 7, 2},
    {"an image smaller than the screen is reported and used", "Picture/small.png", -2, "Picture/small.png", 5, 6, 7,
     1},
};

TEST_F(PanoramaFogTest, NamesWithLinesSetFileSpeedsAndDivisor) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    Reports().clear();
    // Drops the image of the case before, so that a failed load cannot pass the graphicId check
    // with an old handle.
    panorama.Reset();
    // A start value other than -1 and -2 shows whether the call changed the number.
    GameScreen.panoramaNumber = 4;
    GameScreen.panoramaSpeedX = 5;
    GameScreen.panoramaSpeedY = 6;
    GameScreen.panoramaMode = 7;
    GameScreen.panoramaFile = c.text;
    GameSystem.mapView.panoramaChanged = true;
    panorama.ApplyChangedImage();
    EXPECT_EQ(GameSystem.mapView.panoramaChanged, 0);
    EXPECT_EQ(GameScreen.panoramaNumber, c.number);
    EXPECT_EQ(GameScreen.panoramaFile, c.file);
    EXPECT_EQ(GameScreen.panoramaSpeedX, c.speedX);
    EXPECT_EQ(GameScreen.panoramaSpeedY, c.speedY);
    EXPECT_EQ(GameScreen.panoramaMode, c.divisor);
    EXPECT_EQ(panorama.graphicId >= 0, c.number == -2);
    // An assertion that stops the test, since the checks below index into the list.
    ASSERT_EQ(Reports().size(), c.reports);
    if (c.reports == 2) {  // the cache's own report, then the layer's
      EXPECT_EQ(Reports()[1].line1, TranslateText("遠景画像が変更されましたが、以下の画像はありません！"));
      EXPECT_EQ(Reports()[1].line2, c.file);
    }
    if (c.reports == 1) {
      // The message gives the size found first, then the size required.
      EXPECT_EQ(Reports()[0].line1,
                FormatReportLine(TranslateText("変更された遠景画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"),
                                 32, 32, kW, kH));
      EXPECT_EQ(Reports()[0].line2, c.file);
    }
  }
}

TEST_F(PanoramaFogTest, BothLayersLoadTheirRowsOfTypeThirteen) {
  struct Case {
    bool isFog;
    int32_t number;
    int32_t speedX, speedY, divisor;
    bool loaded;
    const char* file;
    // Null when no report is expected.
    const char* report;
  };
  const Case cases[] = {
      {false, 0, 16, 8, 3, true, "Picture/pano.png", nullptr},
      {true, 2, -8, 0, 0, true, "Picture/fog.png", nullptr},
      {false, 1, 1, 1, 1, false, "", "遠景画像%d番に変更されましたが、画像がありません！"},
      {true, 1, 1, 1, 1, false, "", "フォグ画像%d番に変更されましたが、画像がありません！"},
      {false, -1, 9, 9, 9, false, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.isFog ? "fog " : "panorama ") << c.number);
    Reports().clear();
    // References, so the same loop body writes straight into the settings of whichever layer the
    // case names.
    int32_t& number = c.isFog ? GameScreen.fogNumber : GameScreen.panoramaNumber;
    int32_t& speedX = c.isFog ? GameScreen.fogSpeedX : GameScreen.panoramaSpeedX;
    int32_t& speedY = c.isFog ? GameScreen.fogSpeedY : GameScreen.panoramaSpeedY;
    int32_t& divisor = c.isFog ? GameScreen.fogMode : GameScreen.panoramaMode;
    std::string& file = c.isFog ? GameScreen.fogFile : GameScreen.panoramaFile;
    number = c.number;
    // Neither 9 nor the stale name occurs in the rows, so a value that the load failed to replace
    // shows up.
    speedX = speedY = divisor = 9;
    file = "stale.png";
    // Drawing loads whatever number differs from the one loaded.
    if (c.isFog) fog.Draw();
    else panorama.Draw();
    const int32_t loadedNumber = c.isFog ? fog.loadedNumber : panorama.loadedNumber;
    const int32_t graphicId = c.isFog ? fog.graphicId : panorama.graphicId;
    // The number is remembered even when the image is missing, as for row 1. The next Draw then
    // sees no difference and does not try the load again.
    EXPECT_EQ(loadedNumber, c.number);
    EXPECT_EQ(graphicId >= 0, c.loaded);
    // The stale name is cleared both when the row's image is missing and when the number is -1.
    EXPECT_EQ(file, c.file);
    if (c.loaded) {
      EXPECT_EQ(std::make_tuple(speedX, speedY, divisor), std::make_tuple(c.speedX, c.speedY, c.divisor));
    }
    if (c.report) {
      ASSERT_EQ(Reports().size(), 2u);
      EXPECT_EQ(Reports()[1].line1, FormatReportLine(TranslateText(c.report), c.number));
      EXPECT_EQ(Reports()[1].line2, "Picture/missing.png");
    } else {
      EXPECT_TRUE(Reports().empty());
    }
  }
  // Without an item 3 in the type the divisor stays.
  SystemDatabase.types[13].itemCodes = {2000, 1000, 1001};
  GameScreen.panoramaNumber = 0;
  GameScreen.panoramaMode = 42;
  panorama.LoadImage();
  // The row still holds 3 for the divisor, so 42 shows that the cell was not read.
  EXPECT_EQ(GameScreen.panoramaMode, 42);
}

TEST_F(PanoramaFogTest, NumberMinusTwoReloadsTheStoredName) {
  // Zero speeds keep the image at position 0, so the corner pixel checked at the end lies in block
  // 0.
  GameScreen.panoramaFile = "Picture/pano.png\n0\n0";
  GameSystem.mapView.panoramaChanged = true;
  panorama.Draw();
  ASSERT_EQ(GameScreen.panoramaNumber, -2);
  // A loaded game brings number -2 and the name; the fresh layer loads it again.
  Game_Panorama fresh;
  // Reset sets loadedNumber to -1, which differs from the stored -2 and so makes the next Draw
  // load.
  fresh.Reset();
  fresh.Draw();
  EXPECT_EQ(fresh.loadedNumber, -2);
  EXPECT_GE(fresh.graphicId, 0);
  EXPECT_EQ(Pixel(0, 0), Block(0));
}

TEST_F(PanoramaFogTest, PiecesRepeatTheImageFromItsPosition) {
  struct Case {
    // Positions are in eighths, x and y in screen pixels. With position 64 the image starts at
    // pixel 8, so screen pixel 0 shows image column 64 - 8 = 56, which is in block 7. Position 71
    // still starts at pixel 8: at zoom 100 the odd eighths are dropped.
    int32_t positionX, positionY;
    int x, y;
    int block;
  };
  // Block n lies at column n % 8, row n / 8; image point (0, 0) is drawn at the position.
  const Case cases[] = {
      {0, 0, 0, 0, 0},        {0, 0, 63, 47, 47},      {8 * 8, 0, 8, 0, 0},    {8 * 8, 0, 0, 0, 7},
      {8 * 8, 0, 7, 47, 47},  {8 * 8, 8 * 8, 0, 0, 47}, {8 * 8, 8 * 8, 8, 7, 40}, {8 * 8 + 7, 0, 8, 0, 0},
      {8 * 20, 8 * 10, 20, 10, 0}, {8 * 20, 8 * 10, 19, 9, 47},
  };
  // One load serves all the cases: the number stays the loaded one, so Draw keeps the positions
  // set by hand.
  PanoramaByName();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.positionX << "," << c.positionY << " at " << c.x << "," << c.y);
    ClearDrawScreen();
    panorama.positionX = c.positionX;
    panorama.positionY = c.positionY;
    panorama.Draw();
    EXPECT_EQ(Pixel(c.x, c.y), Block(c.block));
  }
}

TEST_F(PanoramaFogTest, ZoomRoundsThePositionAndStretchesThePieces) {
  PanoramaByName();
  GameMap.zoom = 200;
  GameMap.zoomX = GameMap.zoomY = 0;
  struct Case {
    // From half a pixel upwards Draw moves the position to the next whole pixel and stores it
    // back: 31 eighths become 32. Below half it stays untouched, so 3 remains 3 and does not
    // become 0.
    int32_t position, rounded;
  };
  for (const Case c : {Case{5, 8}, Case{4, 8}, Case{3, 3}, Case{8 * 3 + 7, 8 * 4}}) {
    panorama.positionX = c.position;
    panorama.positionY = 0;
    ClearDrawScreen();
    panorama.Draw();
    EXPECT_EQ(panorama.positionX, c.rounded) << c.position;
  }
  // Position 0: each block is 16 pixels wide at zoom 200.
  panorama.positionX = 0;
  ClearDrawScreen();
  panorama.Draw();
  EXPECT_EQ(Pixel(15, 15), Block(0));
  EXPECT_EQ(Pixel(16, 15), Block(1));
  EXPECT_EQ(Pixel(16, 16), Block(9));
}

TEST_F(PanoramaFogTest, BlendFollowsSettingsAndRenderingMode) {
  GameScreen.fogNumber = 2;  // the fog image, salt 1
  GameScreen.fogOpacity = 255;
  // Row 2 has an x speed of -8, so the load moves the fog one pixel to the left. Screen pixel 0
  // then shows image pixel 1, still in block 0.
  const uint32_t fogColour = Block(0, 1);
  struct Case {
    int blend, opacity, softMode;
    // The blend setting is limited to 0 to 3 and the kit's mode is one higher, so 7 becomes 3 and
    // then mode 4. Opacity is limited to 0 to 255, and software rendering turns a full 255 into
    // 254.
    int kitMode, kitParam;
  };
  const Case cases[] = {
      {0, 255, 0, 1, 255}, {-4, 100, 0, 1, 100}, {1, 128, 0, 2, 128}, {2, 128, 0, 3, 128},
      {3, 200, 0, 4, 200}, {7, 200, 0, 4, 200},  {0, 255, 1, 1, 254}, {0, 999, 0, 1, 255},
      {0, -5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend << " opacity " << c.opacity << " soft " << c.softMode);
    GameScreen.fogBlend = c.blend;
    GameScreen.fogOpacity = c.opacity;
    GameIniSettings.SoftModeFlag = c.softMode;
    const uint32_t expected = Blended(c.kitMode, c.kitParam, fogColour);
    ClearDrawScreen();
    fog.Draw();
    EXPECT_EQ(Pixel(0, 0), expected);
  }
  // The panorama: opaque, or alpha 254 in software rendering.
  for (const int soft : {0, 1}) {
    GameIniSettings.SoftModeFlag = soft;
    const uint32_t expected = soft ? Blended(1, 254, Block(0)) : Block(0);
    PanoramaByName();
    ClearDrawScreen();
    panorama.Draw();
    EXPECT_EQ(Pixel(0, 0), expected) << "soft " << soft;
  }
}

TEST_F(PanoramaFogTest, ResetForgetsTheImageAndTheFogDivisor) {
  PanoramaByName();
  GameScreen.fogMode = 5;
  GameScreen.fogNumber = 2;
  fog.Draw();
  panorama.Reset();
  fog.Reset();
  EXPECT_EQ(panorama.loadedNumber, -1);
  EXPECT_EQ(panorama.graphicId, -1);
  EXPECT_EQ(fog.graphicId, -1);
  EXPECT_EQ(GameScreen.fogMode, 0);
  // With the number and name kept, a later Draw can load the same image again.
  EXPECT_EQ(GameScreen.panoramaNumber, -2);  // the settings stay
}

}  // namespace
}  // namespace tilemap_test
