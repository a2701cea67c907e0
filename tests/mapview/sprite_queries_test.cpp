// The variable-plus queries answered by the map's display: a character's
// chip grid and pixel offsets, and the autotile facts of a map position.
#include <vector>

#include "commands/set_variable.h"
#include "gamedata/event_command.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "mapview_fixture.h"
#include "mapworld/game_map_view.h"
#include "platform/kit_draw.h"

namespace mapview_test {
namespace {

constexpr int32_t kTarget = 2000010;

class SpriteQueriesTest : public MapViewTest {
 protected:
  void SetUp() override {
    MapViewTest::SetUp();
    SystemDatabase.ResizeType(14, 100);
    GameVariables.Reset();  // 100 normal variables
    Sheet("p3.png", 3, 4, 16, 16);
    Game_Event& e = Event(4, 4);
    e.SetGraphic("p3.png");
    e.direction = 8;
    e.pattern = 2;
    e.pixelOffsetX = 7;
    e.pixelOffsetY = -3;
  }
  // Variable-plus into kTarget with "=" and the given group and arguments.
  int32_t Query(int32_t group, int32_t a, int32_t b, int32_t positionKind = 0, bool halfTiles = false) {
    command_ = Data_EventCommand();
    const int32_t options = (group << SETVARPLUS_GROUP_SHIFT) | (positionKind << SETVARPLUS_POSITION_SHIFT) |
                            (halfTiles ? SETVARPLUS_HALF_TILES : 0);
    command_.args = {124, kTarget, options, a, b};
    Game_Interpreter& in = MainInterpreter();
    in.currentCommand = &command_;
    GameVariables.SetNumber(kTarget, 12345);
    ExecSetVariablePlus(in);
    return GameVariables.GetNumber(kTarget);
  }

  Data_EventCommand command_;
  Game_MapView view;
};

TEST_F(SpriteQueriesTest, CharacterFieldsThroughTheSprite) {
  struct Case {
    int32_t character, field, withView, withoutView;
  };
  const std::vector<Case> cases = {
      {0, 18, 3, 0},  // columns
      {0, 19, 4, 0},  // rows
      {0, 20, 3 * 3 + 2 + 1, 0},  // up, pattern 2
      {0, 21, 7, 0},
      {0, 22, -3, 0},
      {5, 18, -1, -1},  // no such event
      {5, 22, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " of " << c.character);
    EXPECT_EQ(Query(1, c.character, c.field), c.withoutView);
  }
  view.Construct();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " of " << c.character);
    EXPECT_EQ(Query(1, c.character, c.field), c.withView);
  }
}

TEST_F(SpriteQueriesTest, ChipQueriesLoadWhatTheGraphicChangedFirst) {
  view.Construct();
  Sheet("wide.png", 6, 4, 16, 16);
  GameMap.events[0].SetGraphic("wide.png");
  GameMap.events[0].eightDirectionChip = 1;
  EXPECT_EQ(Query(1, 0, 18), 6);
}

TEST_F(SpriteQueriesTest, AutotileFactsOfTheTopmostAutotileLayer) {
  Sheet("tiles.png", 8, 2, kT, kT);
  Sheet("auto.png", 4, 10, kT / 2, kT / 2);  // two frames
  GameMap.tileImages[0] = "tiles.png";
  GameMap.tileImages[1] = "auto.png";  // autotile 2
  GameMap.tileImages[2] = "auto.png";  // autotile 3
  GameMap.SetTile(0, 3, 3, 201111);
  GameMap.SetTile(2, 3, 3, 301234);
  view.Construct();
  view.tileMap.scrollX = view.tileMap.scrollY = 0;
  SetDrawTarget(KIT_BACK_SCREEN);
  view.Draw();
  struct Case {
    int32_t kind, x, y;
    bool halfTiles;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {11, 3, 3, false, 1234 + 1111},  // the pieces of the layer-2 autotile
      {13, 3, 3, false, 2},            // its frame count
      {16, 3, 3, false, 2},            // its flag index (autotile 3)
      {16, 6, 6, true, 2},             // the same cell in half tiles
      {11, 7, 6, true, 2 + 1},         // half tiles: the top-right quarter's piece
      {11, 4, 3, false, -1},           // no autotile there
      {11, -40, 900, false, -1},       // outside the map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x << "," << c.y);
    EXPECT_EQ(Query(2, c.x, c.y, c.kind, c.halfTiles), c.expected);
  }
}

}  // namespace
}  // namespace mapview_test
