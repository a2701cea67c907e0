// What a sprite puts on the screen: blend and opacity, fade, bush cut,
// shadow, tint, layered chips, zoom, scale and the drawing offset.
#include <string>
#include <vector>

#include "gamedata/error_report.h"
#include "mapview_fixture.h"
#include "mapworld/character_sprite.h"
#include "platform/kit_draw.h"
#include "shellstate/game_ini.h"
#include "support/game_screen_size.h"

namespace mapview_test {
namespace {

// x / 255 rounded to nearest, as the kit blends.
int D(int x) { return (x + 127) / 255; }
int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
// The colour drawn with weight w over black.
uint32_t Faded(uint32_t c, int w) { return Rgb(D(Red(c) * w), D(Green(c) * w), D(Blue(c) * w)); }

// One 32 x 32 sheet of three patterns, four directions; the event at
// half-tile (4, 4): its cell covers (64, 64)-(96, 96).
class SpriteDrawTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    Sheet("hero.png", 3, 4, kT, kT, 1);
    Game_Event& e = Event(4, 4);
    e.SetGraphic("hero.png");
    e.pattern = 1;  // down, pattern 1: cell 2
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
  }
  Game_Event& Hero() { return GameMap.events[0]; }
  // Binds a sprite and draws one frame of it over black, as the map view does.
  void DrawHero() {
    ClearDrawScreen();
    sprite.Construct(SpriteSubject::Event(0));
    SetDrawBrightness(255, 255, 255);
    sprite.Draw();
  }
  static uint32_t Cell(int n) { return CellColour(1, n) & 0xFFFFFFu; }

  Game_CharacterSprite sprite;
};

TEST_F(SpriteDrawTest, ConstructionPlacesWithoutDrawing) {
  sprite.Construct(SpriteSubject::Event(0));
  EXPECT_EQ(BackPixel(80, 80), 0u);
  EXPECT_EQ(sprite.screenX, 80);
  EXPECT_EQ(sprite.screenY, 96);
  EXPECT_EQ(sprite.sortY, 96);
  sprite.Draw();
  EXPECT_EQ(BackPixel(80, 80), Cell(2));
  EXPECT_EQ(BackPixel(64, 64), Cell(2));
  EXPECT_EQ(BackPixel(63, 80), 0u);
  EXPECT_EQ(BackPixel(96, 80), 0u);
}

TEST_F(SpriteDrawTest, OpacityBlendAndFade) {
  struct Case {
    const char* name;
    int soft;
    int16_t opacity;
    int32_t fadeTarget, fadeStart, fadeRemaining, fadeDuration;
    int16_t blend;
    int weight;  // of the cell over black; -1 additive
  };
  const std::vector<Case> cases = {
      {"plain", 0, 255, 0, 0, 0, 0, 0, 255},
      {"software rendering stops at 254", 1, 255, 0, 0, 0, 0, 0, 254},
      {"half", 0, 128, 0, 0, 0, 0, 0, 128},
      {"fade half way from 0 to -100", 0, 200, -100, 0, 5, 10, 0, 150},
      {"fade term to exactly 0 hides it", 0, 255, -255, 0, 0, 10, 0, 0},
      {"additive", 0, 255, 0, 0, 0, 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameIniSettings.SoftModeFlag = c.soft;
    Game_Event& e = Hero();
    e.opacity = c.opacity;
    e.fadeTarget = c.fadeTarget;
    e.fadeStart = c.fadeStart;
    e.fadeRemaining = c.fadeRemaining;
    e.fadeDuration = c.fadeDuration;
    e.blendMode = c.blend;
    SetDrawBlend(1, 7);  // left as it is when nothing is drawn
    DrawHero();
    const uint32_t expected = c.weight < 0 ? Cell(2) : Faded(Cell(2), c.weight);
    EXPECT_EQ(BackPixel(80, 80), expected);
  }
}

TEST_F(SpriteDrawTest, BushCutDrawsTheLowerHalfTileAtAThird) {
  GameMap.SetTile(0, 2, 2, 1);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 1] = TILE_BUSH;
  DrawHero();
  EXPECT_EQ(BackPixel(80, 70), Cell(2)) << "upper part at full opacity";
  EXPECT_EQ(BackPixel(80, 79), Cell(2));
  EXPECT_EQ(BackPixel(80, 80), Faded(Cell(2), 85)) << "the lower T/2 rows at 255 / 3";
  EXPECT_EQ(BackPixel(80, 95), Faded(Cell(2), 85));
  // Jumping or flying lifts it out of the bush.
  Hero().altitude = 1;
  DrawHero();
  EXPECT_EQ(BackPixel(80, 94), Cell(2));
  EXPECT_EQ(BackPixel(80, 95), 0u) << "flown one pixel up: the cell ends a row higher";
}

TEST_F(SpriteDrawTest, BushUpperPartDrawsInTheModeAfterTheSpritesOwn) {
  // The lower part keeps whatever blend the sprite left in force; the upper
  // part always sets the platform mode one above the sprite's blend mode.
  struct Case {
    const char* name;
    int16_t blend;
    uint32_t upper, lower;
  };
  const uint32_t c = Cell(2);
  const std::vector<Case> cases = {
      {"normal", 0, c, Faded(c, 85)},
      {"additive", 1, c, Faded(c, 85)},
      {"unknown -1: the lower part as before, the upper part plain", -1, c, Faded(c, 7)},
      {"unknown 4: the lower part as before, the upper part in mode 5", 4, c, Faded(c, 7)},
  };
  GameMap.SetTile(0, 2, 2, 1);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 1] = TILE_BUSH;
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Hero().blendMode = tc.blend;
    SetDrawBlend(1, 7);
    DrawHero();
    EXPECT_EQ(BackPixel(80, 70), tc.upper);
    EXPECT_EQ(BackPixel(80, 85), tc.lower);
  }
}

TEST_F(SpriteDrawTest, BushCellShorterThanHalfATile) {
  // 8-pixel cells: no upper part; the lower cut is kept inside the sheet.
  Sheet("tiny.png", 3, 4, 8, 8, 2);
  Hero().SetGraphic("tiny.png");
  Hero().direction = 2;
  GameMap.SetTile(0, 2, 2, 1);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 1] = TILE_BUSH;
  DrawHero();
  EXPECT_EQ(BackPixel(80, 95), Faded(CellColour(2, 2) & 0xFFFFFFu, 85));
  EXPECT_EQ(BackPixel(80, 87), 0u) << "nothing above the cell";
}

TEST_F(SpriteDrawTest, ShadowNarrowsAndFlattensWithAltitude) {
  SetByte(GIB_Shadows, 1);
  ASSERT_TRUE(SystemDatabase.SetString(9, 1, 0, "shadow.png"));
  Sheet("shadow.png", 3, 4, kT, kT, 3);
  Hero().contactRange = {1};
  Hero().altitude = 32;
  DrawHero();
  ASSERT_NE(sprite.shadowGraphicId, -1);
  EXPECT_EQ(sprite.shadowHalfWidth, 16);
  EXPECT_EQ(sprite.shadowHeight, 32);
  const uint32_t shade = CellColour(3, 2) & 0xFFFFFFu;
  // Ground line 96, half width 16: 8 narrower each side, 4 flatter top and bottom.
  EXPECT_EQ(BackPixel(72, 80), shade);
  EXPECT_EQ(BackPixel(87, 80), shade);
  EXPECT_EQ(BackPixel(71, 80), 0u);
  EXPECT_EQ(BackPixel(88, 80), 0u);
  EXPECT_EQ(BackPixel(80, 68), shade);
  EXPECT_EQ(BackPixel(80, 91), shade);
  EXPECT_EQ(BackPixel(80, 67), 0u);
  EXPECT_EQ(BackPixel(80, 92), 0u);
  EXPECT_EQ(BackPixel(80, 50), Cell(2)) << "the character 32 pixels up";
  // Without the shadow setting nothing is drawn under it.
  SetByte(GIB_Shadows, 0);
  sprite = Game_CharacterSprite();
  DrawHero();
  EXPECT_EQ(BackPixel(80, 80), 0u);
}

TEST_F(SpriteDrawTest, TintWithItsAdditivePass) {
  struct Case {
    const char* name;
    uint32_t tint;
    uint32_t expected;
  };
  const uint32_t c = Cell(2);
  const std::vector<Case> cases = {
      {"red raised: added once more", Rgb(200, 100, 100), Rgb(std::min(255, 2 * Red(c)), Green(c), Blue(c))},
      {"red removed: darkened to 0", Rgb(0, 100, 100), Rgb(0, Green(c), Blue(c))},
      {"neutral: nothing added", Rgb(100, 100, 100), c},
      {"blue half", Rgb(100, 100, 50), Rgb(Red(c), Green(c), D(Blue(c) * (255 - 127)))},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Hero().StartColorFlash(static_cast<int32_t>(tc.tint), 10);
    DrawHero();
    EXPECT_EQ(BackPixel(80, 80), tc.expected);
  }
}

// The tint's additive pass is not undone: a sprite drawn next whose blend
// mode is none of the four keeps the blend in force, so after a tinted sprite
// it is added onto what lies below it.
TEST_F(SpriteDrawTest, BlendLeftByATintedSpriteForTheNext) {
  struct Case {
    const char* name;
    bool firstTinted;
    int16_t nextBlend;
    bool nextAdded;
  };
  const std::vector<Case> cases = {
      {"tinted, then an unknown mode: added", true, 4, true},
      {"tinted, then -1: added", true, -1, true},
      {"plain, then an unknown mode: plain", false, 4, false},
      {"tinted, then normal: plain", true, 0, false},
  };
  Game_Event& next = Event(8, 4);
  next.SetGraphic("hero.png");
  next.pattern = 1;
  const uint32_t grey = Rgb(32, 32, 32), c = Cell(2);
  const uint32_t added = Rgb(std::min(255, Red(c) + 32), std::min(255, Green(c) + 32), std::min(255, Blue(c) + 32));
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Hero().tintRemaining = 0;
    if (tc.firstTinted) Hero().StartColorFlash(static_cast<int32_t>(Rgb(100, 100, 100)), 10);
    GameMap.events[1].blendMode = tc.nextBlend;
    SetDrawBlend(0, 255);
    DrawRectangle(0, 0, 640, 480, 0xFF000000u | grey, 1);
    Game_CharacterSprite first, second;
    first.Construct(SpriteSubject::Event(0));
    second.Construct(SpriteSubject::Event(1));
    SetDrawBrightness(255, 255, 255);
    first.Draw();
    SetDrawBrightness(255, 255, 255);
    second.Draw();
    EXPECT_EQ(BackPixel(80, 80), c);
    EXPECT_EQ(BackPixel(144, 80), tc.nextAdded ? added : c);
  }
}

TEST_F(SpriteDrawTest, LayeredChipsOverTheBase) {
  Sheet("hat.png", 3, 4, kT, kT, 4, 8);  // an 8-pixel transparent ring
  Hero().SetLayeredChip("hat.png", 1);
  sprite.Construct(SpriteSubject::Event(0));
  Hero().layeredChipsChanged = 1;
  DrawHero();
  ASSERT_EQ(sprite.layerGraphicIds.size(), 1u);
  EXPECT_NE(sprite.layerGraphicIds[0], -1);
  EXPECT_EQ(Hero().layeredChipsChanged, 0);
  EXPECT_EQ(BackPixel(80, 80), CellColour(4, 2) & 0xFFFFFFu);
  EXPECT_EQ(BackPixel(66, 66), Cell(2)) << "the base shows through the ring";
}

TEST_F(SpriteDrawTest, LayeredChipOfAnotherSizeIsReportedAndDropped) {
  Sheet("big.png", 3, 4, 40, 40, 4);
  Hero().SetLayeredChip("big.png", 1);
  DrawHero();
  EXPECT_EQ(Hero().layeredChips.at(0), "");
  ASSERT_EQ(sprite.layerGraphicIds.size(), 1u);
  EXPECT_EQ(sprite.layerGraphicIds[0], -1);
  EXPECT_NE(GameErrorContext.lastErrorText.find("big.png"), std::string::npos);
  EXPECT_NE(GameErrorContext.lastErrorText.find("120"), std::string::npos);
  EXPECT_EQ(BackPixel(80, 80), Cell(2));
}

TEST_F(SpriteDrawTest, MissingSheetStopsDrawing) {
  Hero().SetGraphic("none.png");
  DrawHero();
  EXPECT_EQ(sprite.loadFailed, 1);
  EXPECT_EQ(BackPixel(80, 80), 0u);
  // The character's next graphic does not bring it back: the view rebuilds sprites.
  Hero().SetGraphic("hero.png");
  sprite.Draw();
  EXPECT_EQ(BackPixel(80, 80), 0u);
}

TEST_F(SpriteDrawTest, ZoomScaleAndDrawingOffset) {
  struct Case {
    const char* name;
    int scale, zoom, zoomX, zoomY, offset;
    int x1, y1, x2, y2;  // the cell's rectangle on the back screen, right and bottom excluded
  };
  const std::vector<Case> cases = {
      {"plain", 1, 100, 0, 0, 0, 64, 64, 96, 96},
      {"drawing offset 10 down", 1, 100, 0, 0, 10, 64, 74, 96, 106},
      {"zoom 200 around the origin", 1, 200, 0, 0, 0, 128, 128, 192, 192},
      {"zoom 200 around the anchor", 1, 200, 80, 96, 0, 48, 32, 112, 96},
      {"window scale 2", 2, 100, 0, 0, 0, 128, 128, 192, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetGameScreenAndBackScreen(640, 480, c.scale);
    GameMap.zoom = c.zoom;
    GameMap.zoomX = c.zoomX;
    GameMap.zoomY = c.zoomY;
    GameScreen.characterDrawOffset = c.offset;
    DrawHero();
    EXPECT_EQ(BackPixel(c.x1, c.y1), Cell(2));
    EXPECT_EQ(BackPixel(c.x2 - 1, c.y2 - 1), Cell(2));
    EXPECT_EQ(BackPixel(c.x1 - 1, c.y1), 0u);
    EXPECT_EQ(BackPixel(c.x2, c.y2 - 1), 0u);
    EXPECT_EQ(BackPixel(c.x1, c.y1 - 1), 0u);
    EXPECT_EQ(BackPixel(c.x1, c.y2), 0u);
  }
}

TEST_F(SpriteDrawTest, HostileZoomShakeOffsetsAndTintsNeverCrash) {
  struct Case {
    int32_t zoom, zoomX, shake, offset, altitude, tint, tintDuration, pulsePeriod;
  };
  const std::vector<Case> cases = {
      {INT32_MAX, INT32_MIN, 0, 0, 0, 0, 1, 0},
      {-INT32_MAX, 0, INT32_MAX, INT32_MIN, INT32_MIN, 0, 1, 0},
      {0, 0, INT32_MIN, INT32_MAX, INT32_MAX, -1, 0, INT32_MAX},
      {1, INT32_MAX, 0, 0, 0, 0x7FFFFFFF, INT32_MIN, INT32_MIN},
  };
  GameMap.SetTile(0, 2, 2, 1);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 1] = TILE_BUSH;
  for (const Case& c : cases) {
    GameMap.zoom = c.zoom;
    GameMap.zoomX = GameMap.zoomY = c.zoomX;
    GameMap.shakeOffsetX = GameMap.shakeOffsetY = c.shake;
    GameScreen.characterDrawOffset = c.offset;
    Hero().altitude = c.altitude;
    Hero().tintColor = c.tint;
    Hero().tintRemaining = 5;
    Hero().tintDuration = c.tintDuration;
    Hero().pulsePeriod = c.pulsePeriod;
    Hero().pulsePhase = INT32_MIN;
    Hero().fadeTarget = c.zoomX;
    Hero().fadeStart = ~c.zoomX;
    Hero().fadeRemaining = c.shake;
    DrawHero();
  }
}

}  // namespace
}  // namespace mapview_test
