// Which cell of its sheet a sprite shows, and the grid the scripts read.
#include <string>
#include <vector>

#include "mapview_fixture.h"
#include "mapworld/character_sprite.h"

namespace mapview_test {
namespace {

struct CellCase {
  const char* name;
  std::string file;  // its suffix chooses the chip kind
  int patterns;
  uint8_t eightDirections;
  int16_t direction, pattern;
  // 0 stands still, 1 sets movingNow and 2 sets walkInPlace.
  uint8_t animating;
  int32_t cellOverride;
  // Both count from 1, row by row. A shadowCell of 0 means the shadow is not checked.
  int32_t cell, shadowCell;
  // Used twice: as the width of the sheet written and as the column count expected back.
  int32_t columns;
};

// Cells are 16 pixels wide on a map of 32-pixel tiles, so a sprite that took its cell size from
// the tile would fail.
class SpriteCellTest : public MapViewTest {
 protected:
  // A sheet of the columns the case's kind asks for, 4 rows of 16 x 16 cells.
  void SheetFor(const CellCase& c) { Sheet(c.file, c.columns, 4, 16, 16); }
};

TEST_F(SpriteCellTest, CellByLayoutDirectionPatternAndAnimation) {
  // Left is the second row, so pattern 1 of a three-column sheet is 3 + 1 + 1 = 5. A standing
  // column shifts walking cells by one: up, pattern 2 is 3 * 4 + 1 + 2 + 1 = 16. Diagonals lie in
  // the right half: up-right walking in twelve columns is 36 + 6 + 3 + 1 + 1 = 47. The shadow is
  // counted without standing cells, in six columns here: 18 + 3 + 1 + 1 = 23.
  const std::vector<CellCase> cases = {
      {"plain, four directions, left", "p3.png", 3, 0, 4, 1, 0, 0, 5, 5, 3},
      {"plain, eight directions, down-right", "p3e.png", 3, 1, 3, 1, 0, 0, 11, 11, 6},
      {"standing column, still: first column", "s3T.png", 3, 0, 2, 2, 0, 0, 1, 3, 4},
      {"standing column, walking up", "s3T.png", 3, 0, 8, 2, 1, 0, 16, 12, 4},
      {"standing and walking blocks, walking right", "w3TX.png", 3, 0, 6, 0, 1, 0, 16, 7, 6},
      {"standing and walking blocks, eight directions, up-right walking", "w3eTX.png", 3, 1, 9, 1, 1, 0, 47, 23, 12},
      {"standing and walking blocks, eight directions, up-right still", "w3eTX.png", 3, 1, 9, 1, 0, 0, 44, 23, 12},
      {"five patterns, up", "p5.png", 5, 0, 8, 4, 0, 0, 20, 20, 5},
      {"walking in place counts as animating", "s3T.png", 3, 0, 2, 0, 2, 0, 2, 1, 4},
      {"cell override", "p3.png", 3, 0, 4, 1, 0, 7, 7, 5, 3},
      {"override equal to the handle count is ignored", "p3.png", 3, 0, 4, 1, 0, 13, 5, 5, 3},
      {"direction 0 chooses no cell", "p3.png", 3, 0, 0, 0, 0, 0, -2, -2, 3},
      {"single image", "one$.png", 3, 0, 6, 2, 1, 0, 1, 0, 1},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetByte(GIB_ChipPatterns, c.patterns);
    SheetFor(c);
    // Empties the event list, so the event added next is number 0, the one the sprite is bound to.
    Map(20, 15);
    Game_Event& e = Event(4, 4);
    e.SetGraphic(c.file);
    e.eightDirectionChip = c.eightDirections;
    e.direction = c.direction;
    e.pattern = c.pattern;
    e.movingNow = c.animating == 1;
    e.walkInPlace = c.animating == 2 ? 1 : 0;
    e.cellOverride = c.cellOverride;
    Game_CharacterSprite sprite;
    // The event has to be complete by now: the cell is expected right after construction, with no
    // draw between.
    sprite.Construct(SpriteSubject::Event(0));
    EXPECT_EQ(sprite.cell, c.cell);
    if (c.shadowCell) {
      EXPECT_EQ(sprite.shadowCell, c.shadowCell);
    }
    EXPECT_EQ(sprite.GetChipGridValue(0), c.columns);
    EXPECT_EQ(sprite.GetChipGridValue(1), 4);
    EXPECT_EQ(sprite.GetChipGridValue(2), c.cell);
    EXPECT_EQ(sprite.cellWidth, 16);
    // The single image is one cell of the full 4 * 16 = 64 rows, although the grid still reports 4
    // rows.
    EXPECT_EQ(GameMap.events[0].chipCellHeight, c.file.find('$') != std::string::npos ? 64 : 16);
    EXPECT_EQ(GameMap.events[0].sprite, &sprite);
  }
}

TEST_F(SpriteCellTest, TileGraphicShowsOneTileOfTheTileset) {
  Sheet("tiles.png", 8, 2, kT, kT);
  GameMap.tileImages[0] = "tiles.png";
  Game_Event& e = Event(4, 4);
  // Tile numbers count from 0 and cells from 1, so tile 9 is cell 10, the second tile of the
  // second row. The grid values report a 1 x 1 chip, while columns keeps the tileset's 8.
  e.graphicNumber = 9;
  e.cellOverride = 3;  // a tile keeps its own cell
  Game_CharacterSprite sprite;
  sprite.Construct(SpriteSubject::Event(0));
  EXPECT_EQ(sprite.cell, 10);
  EXPECT_EQ(sprite.columns, 8);
  EXPECT_EQ(sprite.GetChipGridValue(0), 1);
  EXPECT_EQ(sprite.GetChipGridValue(1), 1);
  EXPECT_EQ(sprite.GetChipGridValue(2), 10);
  EXPECT_EQ(sprite.anchorHeight, kT);
  EXPECT_EQ(sprite.halfWidth, kT / 2);
}

TEST_F(SpriteCellTest, HostileSheetsAndCharactersLoadWithoutCells) {
  struct Case {
    const char* name;
    int patterns;
    int16_t direction, pattern;
  };
  const std::vector<Case> cases = {
      {"no patterns per chip", 0, 2, 1},
      {"negative patterns", -3, 2, 1},
      {"far direction", 3, 30000, 1},
      {"negative pattern", 3, 2, -30000},
  };
  Sheet("any.png", 3, 4, 16, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetByte(GIB_ChipPatterns, c.patterns);
    // The cases share one file under different pattern counts, so each has to load it afresh.
    ClearGraphicCache();
    Map(20, 15);
    Game_Event& e = Event(4, 4);
    e.SetGraphic("any.png");
    e.direction = c.direction;
    e.pattern = c.pattern;
    Game_CharacterSprite sprite;
    sprite.Construct(SpriteSubject::Event(0));
    sprite.Draw();  // draws nothing, reads nothing outside the sheet
    // The sheet itself is good, so finding no usable cell must not count as a failed load.
    EXPECT_EQ(sprite.loadFailed, 0);
  }
}

// A sprite holds its subject as a kind and number, not as a pointer, since appending to the event
// vector can move its elements. A number with nothing behind it resolves to nullptr.
TEST_F(SpriteCellTest, SubjectResolvedAtEveryUse) {
  Sheet("c.png", 3, 4, 16, 16);
  Event(2, 2).SetGraphic("c.png");
  Game_CharacterSprite sprite;
  sprite.Construct(SpriteSubject::Event(0));
  EXPECT_EQ(sprite.Character(), &GameMap.events[0]);
  // The event list moves: the sprite finds its event where it now lies.
  for (int i = 0; i < 40; ++i) Event(1, 1);
  EXPECT_EQ(sprite.Character(), &GameMap.events[0]);
  GameMap.events.clear();
  EXPECT_EQ(sprite.Character(), nullptr);
  sprite.Draw();  // a sprite without its character draws nothing
  EXPECT_EQ(SpriteSubject::Follower(7).Resolve(), nullptr);
  EXPECT_EQ(SpriteSubject().Resolve(), nullptr);
}

}  // namespace
}  // namespace mapview_test
