// The sample game played headless with its scripted walk (samples/walk.input):
// the player reaches the sign twice, takes the door to the looping map, walks
// across its edge, takes the door back, while the wanderer and the watcher
// stay in their pen behind the counter. Past that, the walk goes down the
// stairs into the workshop, a room drawn from its tile image list, and on
// through a door into the gallery.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/game_harness.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SAMPLE_WALK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SAMPLE_WALK_SANITIZED 1
#endif

namespace {

constexpr int64_t V = 2000000;

// Under the sanitizers a frame of the sample costs about 40 ms, so a walk past
// the workshop outlasts the harness's two minutes for one run of the game:
// the gallery's walks run in the normal build only.
#ifdef SAMPLE_WALK_SANITIZED
constexpr bool kGalleryWalksSkipped = true;
#else
constexpr bool kGalleryWalksSkipped = false;
#endif
#define SKIP_LONG_WALK_WHEN_SANITIZED() \
  if (kGalleryWalksSkipped) GTEST_SKIP() << "walks beyond the workshop are too long under the sanitizers"
constexpr int kGreetingFrames = 120;

// The sample's walk: Return leaves the title screen of pictures, then closes
// the greeting's message at frame kGreetingFrames; the walk's keys come after it.
std::string WalkInput(const std::filesystem::path&) { return std::string(VESK_SOURCE_DIR) + "/samples/walk.input"; }

TEST(SampleWalk, TheScriptedWalkTouchesTheSignTwiceAndComesBackThroughBothDoors) {
  TempFolder game;
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  ASSERT_TRUE(in);
  BuildGameFolder(nlohmann::json::parse(in), game.path());
  const GameRunResult r = RunGameBinary(game.path(), 880 + kGreetingFrames, {{"VESK_INPUT", WalkInput(game.path())}});
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  auto value = [&](int64_t id) {
    const auto it = r.variables.find(id);
    return it == r.variables.end() ? 0 : std::stoi(it->second);
  };
  // Back on the start map (map 0), in front of the sign, facing it.
  EXPECT_EQ(value(V + 13), 0);
  EXPECT_EQ(value(V + 10), 2);
  EXPECT_EQ(value(V + 11), 1);
  EXPECT_EQ(value(V + 12), 4);
  EXPECT_EQ(value(V + 20), 2);  // one touch per visit
  // The watcher came up to the counter; the wanderer stayed in the pen.
  EXPECT_EQ(value(V + 15), 5);
  EXPECT_GE(value(V + 14), 1);
  EXPECT_LE(value(V + 14), 4);
  EXPECT_GE(value(V + 16), 1);
  EXPECT_LE(value(V + 16), 4);
  EXPECT_GE(value(V + 17), 5);
  EXPECT_LE(value(V + 17), 7);
  // The counting script ran first, whole.
  EXPECT_EQ(value(V + 0), 11);
  EXPECT_EQ(value(V + 99), 1);
}

// Each leg of the walk, cut off by the frame limit: the door to map 1 and the
// wrap across its top edge.
TEST(SampleWalk, TheDoorLeadsToTheLoopingMapAndItsTopEdgeWraps) {
  TempFolder game;
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  ASSERT_TRUE(in);
  BuildGameFolder(nlohmann::json::parse(in), game.path());
  const struct {
    int frames;
    int map, x, y;
  } stops[] = {{548, 1, 7, 2}, {628, 1, 7, 5}};
  for (const auto& s : stops) {
    const GameRunResult r = RunGameBinary(game.path(), s.frames + kGreetingFrames, {{"VESK_INPUT", WalkInput(game.path())}});
    ASSERT_TRUE(r.dumpRead) << r.process.output;
    auto value = [&](int64_t id) {
      const auto it = r.variables.find(id);
      return it == r.variables.end() ? 0 : std::stoi(it->second);
    };
    EXPECT_EQ(value(V + 13), s.map) << s.frames;
    EXPECT_EQ(value(V + 10), s.x) << s.frames;
    EXPECT_EQ(value(V + 11), s.y) << s.frames;
  }
}

// Runs the sample game for `frames` frames of the scripted walk (the greeting
// included) and returns its variable dump; `inspect` looks at the game folder
// before it goes. The wall clock starts at 2023-11-14 22:13:20 UTC.
using Dump = std::map<int64_t, std::string>;
Dump PlayWalk(int frames, const std::function<void(const std::filesystem::path&)>& inspect = {}) {
  TempFolder game;
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
  EXPECT_TRUE(in);
  BuildGameFolder(nlohmann::json::parse(in), game.path());
  const GameRunResult r = RunGameBinary(
      game.path(), frames, {{"VESK_INPUT", WalkInput(game.path())}, {"VESK_CLOCK", "1700000000"}, {"TZ", "UTC"}});
  EXPECT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  if (inspect) inspect(game.path());
  return r.variables;
}

int ValueOf(const Dump& dump, int64_t id) {
  const auto it = dump.find(id);
  return it == dump.end() ? 0 : std::stoi(it->second);
}

std::string TextOf(const Dump& dump, int64_t id) {
  const auto it = dump.find(id);
  return it == dump.end() ? std::string() : it->second;
}

// The workshop (map 2) is drawn in tile drawing mode 1. Its river stops the
// player until the lever lays the bridge; then the walk crosses to the far wall.
TEST(SampleWalk, TheWorkshopLeverLaysTheBridgeAcrossTheRiver) {
  const struct {
    int frames;
    int x, y, leverPulls;
  } stops[] = {{1195, 12, 7, 0}, {1700, 24, 7, 1}};
  for (const auto& s : stops) {
    const Dump dump = PlayWalk(s.frames);
    EXPECT_EQ(ValueOf(dump, V + 13), 2) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 41), 1) << s.frames;  // tile drawing mode, read back
    EXPECT_EQ(ValueOf(dump, V + 10), s.x) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 11), s.y) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 40), s.leverPulls) << s.frames;
  }
}

constexpr int64_t S = 3000000;

// Width and height of a PNG file, from its header; 0 x 0 when it is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
  auto be = [&](int at) { return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 | uint32_t{head[at + 2]} << 8 | head[at + 3]; };
  return {be(16), be(20)};
}

// Past the river the bell gathers a party of six: the script records the
// sixth place, the fifth after one member leaves and the gap closes, the
// first after the party is stored and cleared, and the fifth after it is
// restored; its screenshot is shown as picture 10. Then the party walks left
// behind the player.
TEST(SampleWalk, TheBellGathersAPartyOfSixAndShowsItsScreenshot) {
  std::pair<uint32_t, uint32_t> shot;
  const Dump dump = PlayWalk(2100, [&](const std::filesystem::path& game) {
    shot = PngSize(game / "Data/Picture/workshop_shot.png");
  });
  EXPECT_EQ(ValueOf(dump, V + 50), 1);  // the bell's script ran to its end
  EXPECT_EQ(TextOf(dump, S + 15), "CharaChip/sage.png");
  EXPECT_EQ(TextOf(dump, S + 16), "CharaChip/sage.png");
  EXPECT_EQ(TextOf(dump, S + 17), "");
  EXPECT_EQ(TextOf(dump, S + 18), "CharaChip/sage.png");
  EXPECT_EQ(TextOf(dump, S + 19), "Picture/workshop_shot.png");
  EXPECT_EQ(shot, std::make_pair(640u, 480u));
  // The player walked left from the bell; the first follower trails on its row.
  EXPECT_EQ(ValueOf(dump, V + 13), 2);
  EXPECT_LT(ValueOf(dump, V + 10), 24);
  EXPECT_GT(ValueOf(dump, V + 53), ValueOf(dump, V + 10));
  EXPECT_EQ(ValueOf(dump, V + 54), ValueOf(dump, V + 11));
}

// At the guest book the player types a name: the game greets it and writes
// it to a text file in the game folder, which the next start reads back.
TEST(SampleWalk, TheGuestBookKeepsTheTypedNameForTheNextStart) {
  std::string written;
  Dump nextStart;
  const Dump dump = PlayWalk(2200, [&](const std::filesystem::path& game) {
    written = ReadFileText(game / "guest_name.txt");
    nextStart = RunGameBinary(game, 400, {{"VESK_INPUT", WalkInput(game)}}).variables;
  });
  EXPECT_EQ(TextOf(dump, S + 0), "Alice");
  EXPECT_EQ(TextOf(dump, S + 1), "<NoFile>");  // read at this start, before anyone signed
  EXPECT_EQ(written, "Alice");
  EXPECT_EQ(TextOf(nextStart, S + 1), "Alice");
}

// At the crystal the game saves to slot 1, then changes the counter and the
// banner, steps away, marks the save as visited and loads it: the player,
// the counter and the banner come back, and the crystal's next page reads
// the counter kept in the save.
TEST(SampleWalk, TheSaveCrystalLoadsBackWhatItSaved) {
  bool saved = false;
  const Dump dump = PlayWalk(2300, [&](const std::filesystem::path& game) {
    saved = std::filesystem::exists(game / "Save/SaveData01.sav");
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(ValueOf(dump, V + 13), 2);
  EXPECT_EQ(ValueOf(dump, V + 10), 19);  // not where the script stepped away to
  EXPECT_EQ(ValueOf(dump, V + 11), 7);
  EXPECT_EQ(ValueOf(dump, V + 71), 1);  // the counter as saved, not as changed
  EXPECT_EQ(ValueOf(dump, V + 72), 1);  // written into the save before loading it
  EXPECT_EQ(ValueOf(dump, V + 73), 1);  // read out of the save
  EXPECT_EQ(ValueOf(dump, V + 74), 1);  // the page after the load ran once
  EXPECT_EQ(TextOf(dump, S + 20), "Saved");
}

// Through the door above the crystal lies the gallery (map 3). The curator's
// message stops at a key wait; its two-row choice comes with it, and the
// walk picks the second row, whose own message sets 2 once it is closed.
// The player stood still while the windows were open.
TEST(SampleWalk, TheCuratorsChoiceTakesTheSecondRow) {
  SKIP_LONG_WALK_WHEN_SANITIZED();
  const struct {
    int frames;
    int answer, talks;
  } stops[] = {{2650, 0, 0}, {2700, 2, 1}};
  for (const auto& s : stops) {
    const Dump dump = PlayWalk(s.frames);
    EXPECT_EQ(ValueOf(dump, V + 13), 3) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 10), 10) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 11), 6) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 80), s.answer) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 81), s.talks) << s.frames;
  }
}

// The gallery's tester shows what is held: the direction, a key code and the
// mouse button, the pointer in game pixels, and the clock's date and hour
// (the run starts at 22:13:20 and is under a minute long).
TEST(SampleWalk, TheGalleryTesterShowsHeldKeysThePointerAndTheClock) {
  SKIP_LONG_WALK_WHEN_SANITIZED();
  const struct {
    int frames;
    int direction, button;
    bool key;
  } stops[] = {{2720, 4, 20, true}, {2740, 0, 0, false}};
  for (const auto& s : stops) {
    const Dump dump = PlayWalk(s.frames);
    EXPECT_EQ(ValueOf(dump, V + 13), 3) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 82), s.direction) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 83), s.button) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 84) != 0, s.key) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 85), 200) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 86), 150) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 87), 2023) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 88), 11) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 89), 14) << s.frames;
    EXPECT_EQ(ValueOf(dump, V + 90), 22) << s.frames;
  }
}

// The gallery's shopkeeper reads the prices by name from the user database
// (the map, listed first, costs more), sells an apple into a new row of the
// variable database and exports the inventory as CSV; the next start imports
// it. Meanwhile a parallel common event runs a compiled loop of half a million
// steps in each of sixty frames.
TEST(SampleWalk, TheShopSellsByNameAndTheNextStartImportsTheInventory) {
  SKIP_LONG_WALK_WHEN_SANITIZED();
  std::string csv;
  Dump nextStart;
  const Dump dump = PlayWalk(3000, [&](const std::filesystem::path& game) {
    csv = ReadFileText(game / "Save/inventory.csv");
    nextStart = RunGameBinary(game, 400, {{"VESK_INPUT", WalkInput(game)}}).variables;
  });
  EXPECT_EQ(ValueOf(dump, V + 100), 30);  // Apple
  EXPECT_EQ(ValueOf(dump, V + 101), 80);  // Lamp oil
  EXPECT_EQ(ValueOf(dump, V + 102), 1);   // one sale
  EXPECT_EQ(ValueOf(dump, V + 104), 1);   // one row carried
  EXPECT_EQ(ValueOf(dump, V + 105), 0);   // nothing to import at the first start
  EXPECT_NE(csv.find("\"Apple\",30"), std::string::npos) << csv;
  EXPECT_EQ(ValueOf(nextStart, V + 105), 1);
  EXPECT_EQ(ValueOf(dump, V + 111), 500000);  // the loop's last frame ran whole
  EXPECT_EQ(ValueOf(dump, V + 113), 60);      // for sixty frames, then it stopped
  EXPECT_GT(ValueOf(dump, V + 112), 0);       // the frame rate shown
  EXPECT_EQ(ValueOf(dump, V + 110), 0);
}

// The gallery's portal prepares a masked transition (system-database type 11,
// an opening circle), takes the player home to the start map and runs it; its
// script goes on once the transition is over.
TEST(SampleWalk, ThePortalTakesThePlayerHomeThroughAMaskedTransition) {
  SKIP_LONG_WALK_WHEN_SANITIZED();
  const Dump dump = PlayWalk(3130);
  EXPECT_EQ(ValueOf(dump, V + 13), 0);
  EXPECT_EQ(ValueOf(dump, V + 10), 8);
  EXPECT_EQ(ValueOf(dump, V + 11), 7);
  EXPECT_EQ(ValueOf(dump, V + 120), 1);
}

// Home from the portal, a menu offers a restart; the walk takes it. The game
// starts again in place of its own process (the dump is the new run's, frames
// counted from its start): it reads the note the restart left, so this time it
// greets the player where it offered the restart, and the walk ends.
TEST(SampleWalk, TheMenuRestartsTheGameOnceAndTheNewRunGreetsThePlayer) {
  SKIP_LONG_WALK_WHEN_SANITIZED();
  std::string note;
  const Dump dump = PlayWalk(3200, [&](const std::filesystem::path& game) {
    note = ReadFileText(game / "restarted.txt");
  });
  EXPECT_EQ(note, "restarted");
  EXPECT_EQ(TextOf(dump, S + 33), "restarted");
  EXPECT_EQ(TextOf(dump, S + 1), "Alice");   // the first run's guest, read at the new start
  EXPECT_EQ(ValueOf(dump, V + 105), 1);      // and its inventory
  EXPECT_EQ(ValueOf(dump, V + 121), 1);      // the greeting instead of the menu
  EXPECT_EQ(ValueOf(dump, V + 122), 0);      // never stayed
  EXPECT_EQ(ValueOf(dump, V + 13), 0);
}

}  // namespace
