// The sample game played headless with its scripted walk (samples/walk.input):
// the player reaches the sign twice, takes the door to the looping map, walks
// across its edge, takes the door back, while the wanderer and the watcher
// stay in their pen behind the counter. Past that, the walk goes down the
// stairs into the workshop, a room drawn from its tile image list, and on
// through a door into the gallery.
//
// The walk is played once for the whole suite: the game dumps its variables at
// the end of every frame a test looks at, and the files it writes are read
// when the walk is over.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/game_harness.h"
#include "support/temp_folder.h"

namespace {

using script::kVariable0;
constexpr int64_t S = 3000000;
constexpr int kGreetingFrames = 120;

using Dump = std::map<int64_t, std::string>;

// Frames of the walk the tests look at (the greeting included), in walk order.
// The last one, kRestartedFrames, is counted in the process the restart starts.
constexpr int kDoorToLoopFrames = 548 + kGreetingFrames;
constexpr int kLoopWrapFrames = 628 + kGreetingFrames;
constexpr int kBackAtTheSignFrames = 880 + kGreetingFrames;
constexpr int kAtTheRiverFrames = 1195;
constexpr int kAcrossTheBridgeFrames = 1700;
constexpr int kPartyFrames = 2100;
constexpr int kGuestBookFrames = 2200;
constexpr int kCrystalFrames = 2300;
constexpr int kCuratorAsksFrames = 2650;
constexpr int kCuratorAnsweredFrames = 2700;
constexpr int kTesterHeldFrames = 2720;
constexpr int kTesterReleasedFrames = 2740;
constexpr int kShopFrames = 3000;
constexpr int kPortalFrames = 3130;
constexpr int kRestartedFrames = 3200;

// The first process walks to the restart menu (about frame 3170) and the new
// one plays the walk again to the same place: some 6400 frames, about five
// minutes under the sanitizers. The limit only guards against a hang; it stays
// below CTest's ten minutes so a hung walk is reported with the game's output.
constexpr int kWalkTimeoutSeconds = 540;

// Width and height of a PNG file; 0 x 0 when it is missing or no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::filesystem::path& file) {
  int width = 0, height = 0;
  if (!ReadPngSize(file, &width, &height)) return {0, 0};
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

int ValueOf(const Dump& dump, int64_t id) {
  const auto it = dump.find(id);
  return it == dump.end() ? 0 : std::stoi(it->second);
}

std::string TextOf(const Dump& dump, int64_t id) {
  const auto it = dump.find(id);
  return it == dump.end() ? std::string() : it->second;
}

// One play of the whole walk and what its game folder held afterwards.
struct PlayedWalk {
  GameRunResult run;
  std::pair<uint32_t, uint32_t> workshopShot;
  std::string guestName;
  bool saved = false;
  std::string inventoryCsv;
  std::string restartNote;
};

class SampleWalk : public ::testing::Test {
 protected:
  // The wall clock starts at 2023-11-14 22:13:20 UTC.
  static void SetUpTestSuite() {
    walk_ = std::make_unique<PlayedWalk>();
    TempFolder game;
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/samples/sample_game.json");
    if (!in) return;  // every test then fails on the missing dumps
    BuildGameFolder(nlohmann::json::parse(in), game.path());
    GameRunOptions options;
    options.dumpFrames = {kDoorToLoopFrames,      kLoopWrapFrames,        kBackAtTheSignFrames, kAtTheRiverFrames,
                          kAcrossTheBridgeFrames, kPartyFrames,           kGuestBookFrames,     kCrystalFrames,
                          kCuratorAsksFrames,     kCuratorAnsweredFrames, kTesterHeldFrames,    kTesterReleasedFrames,
                          kShopFrames,            kPortalFrames};
    options.timeoutSeconds = kWalkTimeoutSeconds;
    walk_->run = RunGameBinary(game.path(), kRestartedFrames,
                               {{"VESK_INPUT", std::string(VESK_SOURCE_DIR) + "/samples/walk.input"},
                                {"VESK_CLOCK", "1700000000"},
                                {"TZ", "UTC"}},
                               options);
    const std::filesystem::path folder = game.path();
    walk_->workshopShot = PngSize(folder / "Data/Picture/workshop_shot.png");
    walk_->guestName = ReadFileText(folder / "guest_name.txt");
    walk_->saved = std::filesystem::exists(folder / "Save/SaveData01.sav");
    walk_->inventoryCsv = ReadFileText(folder / "Save/inventory.csv");
    walk_->restartNote = ReadFileText(folder / "restarted.txt");
  }
  static void TearDownTestSuite() { walk_.reset(); }

  static const PlayedWalk& Walk() { return *walk_; }

  // The dump at the end of `frame` of the first process. A walk that failed
  // is reported in every test that reads it.
  static const Dump& At(int frame) {
    static const Dump kNone;
    const GameRunResult& r = walk_->run;
    EXPECT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    const auto it = r.frameDumps.find(frame);
    if (it != r.frameDumps.end()) return it->second;
    ADD_FAILURE() << "no variable dump at frame " << frame << "\n" << r.process.output;
    return kNone;
  }
  // The dump of the run the restart started, at its frame limit.
  static const Dump& Restarted() {
    static const Dump kNone;
    const GameRunResult& r = walk_->run;
    EXPECT_FALSE(r.process.timedOut) << r.process.output;
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    if (r.dumpRead) return r.variables;
    ADD_FAILURE() << "no final variable dump\n" << r.process.output;
    return kNone;
  }

 private:
  static std::unique_ptr<PlayedWalk> walk_;
};

std::unique_ptr<PlayedWalk> SampleWalk::walk_;

TEST_F(SampleWalk, TheScriptedWalkTouchesTheSignTwiceAndComesBackThroughBothDoors) {
  const Dump& dump = At(kBackAtTheSignFrames);
  // Back on the start map (map 0), in front of the sign, facing it.
  EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 0);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 10), 2);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 11), 1);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 12), 4);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 20), 2);  // one touch per visit
  // The watcher came up to the counter; the wanderer stayed in the pen.
  EXPECT_EQ(ValueOf(dump, kVariable0 + 15), 5);
  EXPECT_GE(ValueOf(dump, kVariable0 + 14), 1);
  EXPECT_LE(ValueOf(dump, kVariable0 + 14), 4);
  EXPECT_GE(ValueOf(dump, kVariable0 + 16), 1);
  EXPECT_LE(ValueOf(dump, kVariable0 + 16), 4);
  EXPECT_GE(ValueOf(dump, kVariable0 + 17), 5);
  EXPECT_LE(ValueOf(dump, kVariable0 + 17), 7);
  // The counting script ran first, whole.
  EXPECT_EQ(ValueOf(dump, kVariable0 + 0), 11);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 99), 1);
}

// Two moments of the walk: through the door to map 1, and across its top edge.
TEST_F(SampleWalk, TheDoorLeadsToTheLoopingMapAndItsTopEdgeWraps) {
  const struct {
    int frames;
    int map, x, y;
  } stops[] = {{kDoorToLoopFrames, 1, 7, 2}, {kLoopWrapFrames, 1, 7, 5}};
  for (const auto& s : stops) {
    const Dump& dump = At(s.frames);
    EXPECT_EQ(ValueOf(dump, kVariable0 + 13), s.map) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 10), s.x) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 11), s.y) << s.frames;
  }
}

// The workshop (map 2) is drawn in tile drawing mode 1. Its river stops the
// player until the lever lays the bridge; then the walk crosses to the far wall.
TEST_F(SampleWalk, TheWorkshopLeverLaysTheBridgeAcrossTheRiver) {
  const struct {
    int frames;
    int x, y, leverPulls;
  } stops[] = {{kAtTheRiverFrames, 12, 7, 0}, {kAcrossTheBridgeFrames, 24, 7, 1}};
  for (const auto& s : stops) {
    const Dump& dump = At(s.frames);
    EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 2) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 41), 1) << s.frames;  // tile drawing mode, read back
    EXPECT_EQ(ValueOf(dump, kVariable0 + 10), s.x) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 11), s.y) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 40), s.leverPulls) << s.frames;
  }
}

// Past the river the bell gathers a party of six: the script records the
// sixth place, the fifth after one member leaves and the gap closes, the
// first after the party is stored and cleared, and the fifth after it is
// restored; its screenshot is shown as picture 10. Then the party walks left
// behind the player.
TEST_F(SampleWalk, TheBellGathersAPartyOfSixAndShowsItsScreenshot) {
  const Dump& dump = At(kPartyFrames);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 50), 1);  // the bell's script ran to its end
  EXPECT_EQ(TextOf(dump, S + 15), "CharaChip/sage.png");
  EXPECT_EQ(TextOf(dump, S + 16), "CharaChip/sage.png");
  EXPECT_EQ(TextOf(dump, S + 17), "");
  EXPECT_EQ(TextOf(dump, S + 18), "CharaChip/sage.png");
  EXPECT_EQ(TextOf(dump, S + 19), "Picture/workshop_shot.png");
  EXPECT_EQ(Walk().workshopShot, std::make_pair(640u, 480u));
  // The player walked left from the bell; the first follower trails on its row.
  EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 2);
  EXPECT_LT(ValueOf(dump, kVariable0 + 10), 24);
  EXPECT_GT(ValueOf(dump, kVariable0 + 53), ValueOf(dump, kVariable0 + 10));
  EXPECT_EQ(ValueOf(dump, kVariable0 + 54), ValueOf(dump, kVariable0 + 11));
}

// At the guest book the player types a name: the game greets it and writes
// it to a text file in the game folder, which the next start reads back. The
// next start is the one the menu's restart makes, later in the walk.
TEST_F(SampleWalk, TheGuestBookKeepsTheTypedNameForTheNextStart) {
  const Dump& dump = At(kGuestBookFrames);
  EXPECT_EQ(TextOf(dump, S + 0), "Alice");
  EXPECT_EQ(TextOf(dump, S + 1), "<NoFile>");  // read at this start, before anyone signed
  EXPECT_EQ(Walk().guestName, "Alice");
  EXPECT_EQ(TextOf(Restarted(), S + 1), "Alice");
}

// At the crystal the game saves to slot 1, then changes the counter and the
// banner, steps away, marks the save as visited and loads it: the player,
// the counter and the banner come back, and the crystal's next page reads
// the counter kept in the save.
TEST_F(SampleWalk, TheSaveCrystalLoadsBackWhatItSaved) {
  const Dump& dump = At(kCrystalFrames);
  EXPECT_TRUE(Walk().saved);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 2);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 10), 19);  // not where the script stepped away to
  EXPECT_EQ(ValueOf(dump, kVariable0 + 11), 7);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 71), 1);  // the counter as saved, not as changed
  EXPECT_EQ(ValueOf(dump, kVariable0 + 72), 1);  // written into the save before loading it
  EXPECT_EQ(ValueOf(dump, kVariable0 + 73), 1);  // read out of the save
  EXPECT_EQ(ValueOf(dump, kVariable0 + 74), 1);  // the page after the load ran once
  EXPECT_EQ(TextOf(dump, S + 20), "Saved");
}

// Through the door above the crystal lies the gallery (map 3). The curator's
// message stops at a key wait; its two-row choice comes with it, and the
// walk picks the second row, whose own message sets 2 once it is closed.
// The player stood still while the windows were open.
TEST_F(SampleWalk, TheCuratorsChoiceTakesTheSecondRow) {
  const struct {
    int frames;
    int answer, talks;
  } stops[] = {{kCuratorAsksFrames, 0, 0}, {kCuratorAnsweredFrames, 2, 1}};
  for (const auto& s : stops) {
    const Dump& dump = At(s.frames);
    EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 3) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 10), 10) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 11), 6) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 80), s.answer) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 81), s.talks) << s.frames;
  }
}

// The gallery's tester shows what is held: the direction, a key code and the
// mouse button, the pointer in game pixels, and the clock's date and hour
// (the run starts at 22:13:20 and is under a minute long).
TEST_F(SampleWalk, TheGalleryTesterShowsHeldKeysThePointerAndTheClock) {
  const struct {
    int frames;
    int direction, button;
    bool key;
  } stops[] = {{kTesterHeldFrames, 4, 20, true}, {kTesterReleasedFrames, 0, 0, false}};
  for (const auto& s : stops) {
    const Dump& dump = At(s.frames);
    EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 3) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 82), s.direction) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 83), s.button) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 84) != 0, s.key) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 85), 200) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 86), 150) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 87), 2023) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 88), 11) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 89), 14) << s.frames;
    EXPECT_EQ(ValueOf(dump, kVariable0 + 90), 22) << s.frames;
  }
}

// The gallery's shopkeeper reads the prices by name from the user database
// (the map, listed first, costs more), sells an apple into a new row of the
// variable database and exports the inventory as CSV; the next start (the
// restart's) imports it. Meanwhile a parallel common event runs a compiled
// loop of half a million steps in each of sixty frames.
TEST_F(SampleWalk, TheShopSellsByNameAndTheNextStartImportsTheInventory) {
  const Dump& dump = At(kShopFrames);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 100), 30);  // Apple
  EXPECT_EQ(ValueOf(dump, kVariable0 + 101), 80);  // Lamp oil
  EXPECT_EQ(ValueOf(dump, kVariable0 + 102), 1);   // one sale
  EXPECT_EQ(ValueOf(dump, kVariable0 + 104), 1);   // one row carried
  EXPECT_EQ(ValueOf(dump, kVariable0 + 105), 0);   // nothing to import at the first start
  EXPECT_NE(Walk().inventoryCsv.find("\"Apple\",30"), std::string::npos) << Walk().inventoryCsv;
  EXPECT_EQ(ValueOf(Restarted(), kVariable0 + 105), 1);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 111), 500000);  // the loop's last frame ran whole
  EXPECT_EQ(ValueOf(dump, kVariable0 + 113), 60);      // for sixty frames, then it stopped
  EXPECT_GT(ValueOf(dump, kVariable0 + 112), 0);       // the frame rate shown
  EXPECT_EQ(ValueOf(dump, kVariable0 + 110), 0);
}

// The gallery's portal prepares a masked transition (system-database type 11,
// an opening circle), takes the player home to the start map and runs it; its
// script goes on once the transition is over.
TEST_F(SampleWalk, ThePortalTakesThePlayerHomeThroughAMaskedTransition) {
  const Dump& dump = At(kPortalFrames);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 0);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 10), 8);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 11), 7);
  EXPECT_EQ(ValueOf(dump, kVariable0 + 120), 1);
}

// Home from the portal, a menu offers a restart; the walk takes it. The game
// starts again in place of its own process (the final dump is the new run's,
// frames counted from its start; it writes no frame dumps over the first
// run's): it reads the note the restart left, so this time it greets the
// player where it offered the restart, and the walk ends.
TEST_F(SampleWalk, TheMenuRestartsTheGameOnceAndTheNewRunGreetsThePlayer) {
  const Dump& dump = Restarted();
  EXPECT_EQ(Walk().restartNote, "restarted");
  EXPECT_EQ(TextOf(dump, S + 33), "restarted");
  EXPECT_EQ(TextOf(dump, S + 1), "Alice");   // the first run's guest, read at the new start
  EXPECT_EQ(ValueOf(dump, kVariable0 + 105), 1);      // and its inventory
  EXPECT_EQ(ValueOf(dump, kVariable0 + 121), 1);      // the greeting instead of the menu
  EXPECT_EQ(ValueOf(dump, kVariable0 + 122), 0);      // never stayed
  EXPECT_EQ(ValueOf(dump, kVariable0 + 13), 0);
}

// The README tells a player what the walk's dump holds at some frame counts;
// each value it states is checked at the frame count it states, and the
// README must still state it in those words.
TEST_F(SampleWalk, TheValuesTheReadmeStatesHoldAtTheFramesItStates) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const struct {
    int frames;  // kRestartedFrames: the dump of the process the restart started
    int64_t id;
    const char* value;  // "" for a variable the README says is absent (0)
  } stated[] = {
      {kBackAtTheSignFrames, kVariable0 + 10, "2"}, {kBackAtTheSignFrames, kVariable0 + 11, "1"},
      {kBackAtTheSignFrames, kVariable0 + 12, "4"}, {kBackAtTheSignFrames, kVariable0 + 13, ""},
      {kBackAtTheSignFrames, kVariable0 + 20, "2"}, {kBackAtTheSignFrames, kVariable0 + 15, "5"},
      {kBackAtTheSignFrames, kVariable0 + 0, "11"}, {kCrystalFrames, kVariable0 + 40, "1"},
      {kCrystalFrames, S + 0, "Alice"},             {kCrystalFrames, kVariable0 + 71, "1"},
      {kCrystalFrames, kVariable0 + 73, "1"},       {kPortalFrames, kVariable0 + 120, "1"},
      {kRestartedFrames, S + 33, "restarted"},      {kRestartedFrames, kVariable0 + 121, "1"},
  };
  for (const auto& v : stated) {
    const std::string id = std::to_string(v.id);
    const std::string said = *v.value ? "`" + id + "=" + v.value + "`" : "no `" + id + "`";
    EXPECT_NE(readme.find(said), std::string::npos) << said;
    EXPECT_NE(readme.find("VESK_FRAMES=" + std::to_string(v.frames)), std::string::npos) << v.frames;
    const Dump& dump = v.frames == kRestartedFrames ? Restarted() : At(v.frames);
    const auto it = dump.find(v.id);
    EXPECT_EQ(it == dump.end() ? std::string() : it->second, v.value) << said << " at frame " << v.frames;
  }
}

}  // namespace
