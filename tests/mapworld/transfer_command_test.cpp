// The transfer command: who moves (literals and values), the target, short
// commands, a retry while a transfer is pending, and the transition modes.
#include "mapworld/map_fixture.h"

#include "interpreter/game_interpreter.h"
#include "support/recorded_reports.h"

namespace map_test {
namespace {

// Runs one transfer command at a time on the main interpreter: who moves, x, y, the map and, where
// given, an options word. Results are read from the globals GameSystem and GameMap, so a table of
// cases has to reset them between rows.
class TransferCommand : public MapWorldTest {
 protected:
  void Run(const std::vector<int32_t>& args) { RunOnMain(CMD_TRANSFER, args); }
};

TEST_F(TransferCommand, WhoMovesAndWhere) {
  GameMap.mapId = 1;
  Event(0, 2, 2);
  GameVariables.SetNumber(V + 0, -2);
  GameVariables.SetNumber(V + 1, -1000);
  GameVariables.SetNumber(V + 2, 2000000000);
  GameVariables.SetNumber(V + 3, -2000000000);
  GameVariables.SetNumber(V + 4, 1);
  // Read once, this value names no event, so nothing moves. Read a second time it would give 0,
  // the id of the event placed above, and that event would leave (2, 2).
  GameVariables.SetNumber(V + 5, V + 6);  // a value that is also a variable's ID
  GameVariables.SetNumber(V + 6, 0);
  // Targets and event cells count half tiles: tile (3, 4) becomes (6, 8) unless options bit 0 is
  // set. The hero's move is left pending, while an event moves at once and leaves the target at 0.
  // V + 4 holds 1, so options read as a variable would give (3, 4). Doubling 2000000000 passes
  // INT32_MAX and must clamp, not wrap.
  const struct {
    const char* what;
    std::vector<int32_t> args;
    bool pending;
    int32_t map, x, y;
    int32_t eventX, eventY;
  } cases[] = {
      {"hero, tiles doubled", {-1, 3, 4, 7}, true, 7, 6, 8, 2, 2},
      {"hero, -1 keeps the map", {-1, 3, 4, -1}, true, 1, 6, 8, 2, 2},
      {"hero, half tiles", {-1, 3, 4, 7, 1}, true, 7, 3, 4, 2, 2},
      {"hero by the value -2: always this map", {V + 0, 3, 4, 7}, true, 1, 6, 8, 2, 2},
      {"this event (literal -2)", {-2, 3, 4, 7}, false, 0, 0, 0, 6, 8},
      {"this event by value -1, half tiles", {-2, 5, 1, 7, 1}, false, 0, 0, 0, 5, 1},
      {"a value of -1000 or below: nothing", {V + 1, 3, 4, 7}, false, 0, 0, 0, 2, 2},
      {"the options are taken as stored, never as a variable", {-1, 3, 4, 7, V + 4}, true, 7, 6, 8, 2, 2},
      {"a value is a character id, not read again as a variable", {V + 5, 3, 4, 7}, false, 0, 0, 0, 2, 2},
      {"doubled coordinates saturate", {-1, V + 2, V + 3, 2}, true, 2, INT32_MAX, INT32_MIN, 2, 2},
  };
  for (const auto& c : cases) {
    GameSystem.transfer.pending = false;
    GameSystem.transfer.target[0] = GameSystem.transfer.target[1] = GameSystem.transfer.target[2] = 0;
    Place(GameMap.events[0], 2, 2);
    Run(c.args);
    EXPECT_EQ(GameSystem.transfer.pending != 0, c.pending) << c.what;
    EXPECT_EQ(GameSystem.transfer.target[0], c.map) << c.what;
    EXPECT_EQ(GameSystem.transfer.target[1], c.x) << c.what;
    EXPECT_EQ(GameSystem.transfer.target[2], c.y) << c.what;
    EXPECT_EQ(GameMap.events[0].x, c.eventX) << c.what;
    EXPECT_EQ(GameMap.events[0].y, c.eventY) << c.what;
  }
}

TEST_F(TransferCommand, APendingTransferIsRetriedAndTransitionsStart) {
  GameMap.mapId = 1;
  GameSystem.transfer.pending = true;
  GameSystem.transfer.target[0] = 5;
  Run({-1, 3, 4, 7});
  EXPECT_EQ(GameSystem.transfer.target[0], 5);  // not replaced
  EXPECT_EQ(MainInterpreter().line, 0);        // the same command next frame
  GameSystem.transfer.pending = false;
  MainInterpreter().Update();
  EXPECT_EQ(GameSystem.transfer.target[0], 7);

  const struct {
    int mode;
    bool runs, twoStage;
  } modes[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}};
  for (const auto& m : modes) {
    // The previous run left a transfer pending; without this reset the command would wait and not
    // reach its transition.
    GameSystem.transfer.pending = false;
    GameSystem.transition.running = false;
    GameSystem.transition.twoStage = false;
    // The mode sits from bit 4 up, so mode 2 is stored as 32 and leaves the half-tile bit clear.
    Run({-1, 3, 4, 7, m.mode << 4});
    EXPECT_EQ(GameSystem.transition.running != 0, m.runs) << m.mode;
    EXPECT_EQ(GameSystem.transition.twoStage != 0, m.twoStage) << m.mode;
  }
}

TEST_F(TransferCommand, ACharacterTargetReadsXBeforeY) {
  // Both coordinates name cells of user-database types that do not exist:
  // each read reports, and the reports come in the order the reads happen.
  Event(0, 2, 2);
  // The type numbers 3 and 4 tell the two reads apart in the report texts.
  const int32_t xCell = VARID_USER_DB_BASE + 3 * 1000000, yCell = VARID_USER_DB_BASE + 4 * 1000000;
  const struct {
    const char* what;
    std::vector<int32_t> args;
  } cases[] = {
      {"this event", {-2, xCell, yCell, 7}},
      {"this event, half tiles", {-2, xCell, yCell, 7, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordErrorReports();
    Run(c.args);
    // The type reads' own reports, then the store's note of a missed read.
    std::string all;
    for (const RecordedReport& r : RecordedReports()) all += r.Joined() + "\n";
    ASSERT_GE(RecordedReports().size(), 2u) << all;
    const std::string& first = RecordedReports()[0].line1;
    const std::string& second = RecordedReports()[1].line1;
    // Reading y first would swap the digits. The check also needs each first line to be free of
    // the other digit.
    EXPECT_TRUE(first.find('3') != std::string::npos && first.find('4') == std::string::npos) << all;
    EXPECT_TRUE(second.find('4') != std::string::npos && second.find('3') == std::string::npos) << all;
  }
}

}  // namespace
}  // namespace map_test
