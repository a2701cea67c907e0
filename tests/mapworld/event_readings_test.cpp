// Small builder-made games played headless, each with one map event, read
// through the variable store: how a starting event faces, which route steps
// start a touch-by-event page, and when a page turns an event.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gamedata/variable_ids.h"
#include "support/game_harness.h"

namespace event_readings {

using nlohmann::json;
using script::SetVariable;
using script::kVariable0;

constexpr int32_t kEventId = 1;
// The event's direction, read and written through its information fields.
constexpr int32_t kEventDirection = VARID_EVENT_INFO_BASE + kEventId * 10 + 6;
constexpr int32_t kTriggerAuto = 1, kTriggerTouchByEvent = 4;

// A game whose start map holds `event` at tile (x, 3), the player starting at
// tile (2, 3), left of it; `script` runs once as an auto-start common event.
json OneEventGame(json event, std::vector<json> script, int behaviourVersion = 10000, int x = 5) {
  event["id"] = kEventId;
  event["x"] = x;
  event["y"] = 3;
  json game = script::Game({script::AutoStartOnce(std::move(script))}, behaviourVersion);
  game["files"].push_back({{"path", "Data/MapData/Map000.mps"}, {"format", "map"}, {"events", json::array({event})}});
  game["start"] = {{"map", 0}, {"x", 2}, {"y", 3}};
  return game;
}

// A page that holds while variable `var` = `value`.
json PageWhile(int32_t var, int32_t value, json page) {
  page["conditions"] = json::array({{{"left", kVariable0 + var}, {"comparison", 2}, {"right", value}}});
  return page;
}

struct Outcome {
  int frames;
  std::map<int32_t, int32_t> variables;  // by ID
};

void ExpectOutcome(const json& description, const Outcome& expected) {
  HeadlessGame g(description);
  ASSERT_TRUE(g.Start());
  g.RunFrames(expected.frames);
  for (const auto& [id, value] : expected.variables) EXPECT_EQ(g.Number(id), value) << "variable " << id;
}

// An automatic page asks to start every frame: when its script starts it
// neither gives up that request nor turns toward the player, so it runs
// facing as its page set it (up, with the player to its left).
TEST(MapEventReadings, AnAutomaticPageStartsWithoutTurningTowardThePlayer) {
  const json page = PageWhile(1, 0, {{"direction", 8},
                                     {"trigger", kTriggerAuto},
                                     {"commands", json::array({SetVariable(kVariable0 + 0, kEventDirection),
                                                               SetVariable(kVariable0 + 1, 1)})}});
  ExpectOutcome(OneEventGame({{"pages", json::array({page})}}, {}), {10, {{kVariable0 + 0, 8}, {kVariable0 + 1, 1}}});
}

// A solid touch-by-event page right next to the player, on a custom route of
// one repeated command that steps toward the player, who blocks the step:
// only the plain steps of its own route test for the touch, so only they
// start its script. (A step away from the player, or a random one, tests no
// cell the player stands in.)
TEST(MapEventReadings, OnlyThePlainStepsOfAnOwnRouteStartATouchByEventPage) {
  const struct {
    const char* what;
    int code;
    std::vector<int32_t> args;
    int facing;
    bool starts;
  } cases[] = {
      {"step left", 1, {}, 4, true},
      {"step toward the player", 17, {}, 4, true},
      {"step forward", 19, {}, 4, true},
      {"step backward", 20, {}, 6, false},
      {"step toward the player as a character", 53, {-2}, 4, false},
      {"step toward the player's tile", 54, {2, 3}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const json route = {{"move_type", 1}, {"frequency", 1}, {"options", 0}, {"flags", 1},
                        {"commands", json::array({json::array({c.code, c.args, ""})})}};
    const json page = {{"graphic_file", "CharaChip/solid.png"},
                       {"direction", c.facing},
                       {"trigger", kTriggerTouchByEvent},
                       {"route", route},
                       {"commands", json::array({SetVariable(kVariable0 + 0, 1)})}};
    ExpectOutcome(OneEventGame({{"pages", json::array({page})}}, {}, 10000, 3), {60, {{kVariable0 + 0, c.starts ? 1 : 0}}});
  }
}

// The event faces left on its first page; the script turns it up, takes every
// page away and then brings a second page that also faces left. Older games
// turn only to a page direction other than the one applied last, so the
// event keeps facing up; from version 317 on the page turns it.
TEST(MapEventReadings, APageFacingAsTheLastAppliedOneTurnsTheEventOnlyFromVersion317) {
  const struct {
    int version;
    int32_t direction;
  } cases[] = {{316, 8}, {317, 4}};
  const json pages = json::array({PageWhile(2, 0, {{"direction", 4}}), PageWhile(2, 2, {{"direction", 4}})});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const std::vector<json> script = {SetVariable(kEventDirection, 8), SetVariable(kVariable0 + 2, 1), script::Wait(2),
                                      SetVariable(kVariable0 + 4, kEventDirection), SetVariable(kVariable0 + 2, 2),
                                      script::Wait(2), SetVariable(kVariable0 + 3, kEventDirection)};
    ExpectOutcome(OneEventGame({{"pages", pages}}, script, c.version),
                  {12, {{kVariable0 + 4, 8}, {kVariable0 + 3, c.direction}}});
  }
}

}  // namespace event_readings
