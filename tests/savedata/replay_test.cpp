// The input replay: runs recorded from the game's inputs, played back in
// their place, its save section, and seeding at the title point.
#include "savedata/save_fixture.h"

#include "messages/messages.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_replay.h"

namespace save_test {
namespace {

Game_Input Inputs(uint8_t bits) {
  Game_Input in;
  in.up = bits & 1;
  in.down = (bits >> 1) & 1;
  in.left = (bits >> 2) & 1;
  in.right = (bits >> 3) & 1;
  in.gameDecideHeld = (bits >> 4) & 1;
  in.gameCancelHeld = (bits >> 5) & 1;
  in.gameSubHeld = (bits >> 6) & 1;
  in.gameExtraHeld = (bits >> 7) & 1;
  return in;
}

std::vector<std::pair<int, int32_t>> Entries(const Game_Replay& r) {
  std::vector<std::pair<int, int32_t>> out;
  for (size_t i = 0; i < r.codes.size(); ++i) out.push_back({r.codes[i], r.values[i]});
  return out;
}

class Replay : public SaveTest {};

TEST_F(Replay, RecordsRunsCutAt240) {
  GameRandom(2, 1234);
  Game_Replay r;
  for (int i = 0; i < 500; ++i) r.RecordFrame(Inputs(0x10));
  EXPECT_EQ(Entries(r), (std::vector<std::pair<int, int32_t>>{{250, 1234}, {240, 0x10}, {240, 0x10}}));
  EXPECT_EQ(r.runLength, 20);
  r.FlushRun();
  EXPECT_EQ(Entries(r).back(), (std::pair<int, int32_t>{20, 0x10}));
}

TEST_F(Replay, AlternatingInputsAreRunsOfOne) {
  Game_Replay r;
  for (int i = 0; i < 6; ++i) r.RecordFrame(Inputs(i % 2 ? 0x81 : 0x22));
  r.FlushRun();
  ASSERT_EQ(r.codes.size(), 7u);
  for (size_t i = 1; i < 7; ++i) EXPECT_EQ(r.codes[i], 1);
  EXPECT_EQ(r.values[6], 0x81);
}

TEST_F(Replay, PlaysTheRecordedInputsThenEnds) {
  Game_Replay r;
  const uint8_t script[] = {0x00, 0x10, 0x10, 0x03, 0xFF};
  for (uint8_t bits : script) r.RecordFrame(Inputs(bits));
  r.FlushRun();
  Game_Replay copy = r;
  Game_Input in;
  for (uint8_t bits : script) {
    copy.PlayFrame(in);
    EXPECT_EQ(PackReplayInputs(in), bits);
  }
  EXPECT_TRUE(Reports().empty());
  copy.PlayFrame(in);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line1, TranslateText("リプレイデータが終了しました"));
  EXPECT_EQ(copy.stopRequested, 1);
  // The runs were used up: a second play gives only the end.
  Reports().clear();
  copy.playPosition = 0;
  copy.PlayFrame(in);
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(Replay, SeedChecksFromTheTenthEntryOn) {
  GameRandom(2, 50);
  for (int at : {3, 10}) {
    Reports().clear();
    Game_Replay r;
    r.codes.assign(static_cast<size_t>(at), 0);
    r.values.assign(static_cast<size_t>(at), 0);
    r.codes.push_back(REPLAY_SEED_CHECK);
    r.values.push_back(49);
    r.codes.push_back(1);
    r.values.push_back(0);
    Game_Input in;
    r.PlayFrame(in);
    EXPECT_EQ(Reports().size(), at >= 10 ? 1u : 0u) << at;
  }
}

TEST_F(Replay, SaveSectionIsTheZeroByteAndKeepsTheRecord) {
  Game_Replay r;
  r.RecordFrame(Inputs(1));
  r.FlushRun();
  const std::vector<uint8_t> bytes = SaveSectionBytes(r);
  EXPECT_EQ(bytes, std::vector<uint8_t>{0});
  Game_Replay live = r;
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), 1, true, SAVE_DATA_VERSION);
  EXPECT_TRUE(live.ReadSave(b));
  EXPECT_EQ(Entries(live), Entries(r));
}

TEST_F(Replay, RecordReadFromASectionAndHostileCounts) {
  Game_Replay r;
  r.RecordFrame(Inputs(0x40));
  r.RecordFrame(Inputs(0x41));
  r.FlushRun();
  SaveDataBuffer w;
  w.BeginMeasure();
  r.WriteRecord(w);
  const int32_t n = w.position;
  w.BeginWrite(n);
  r.WriteRecord(w);
  const std::vector<uint8_t> bytes(w.buffer.begin(), w.buffer.begin() + n);
  Game_Replay back(Game_Replay::AtProgramLoad{});
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), n, true, SAVE_DATA_VERSION);
  ASSERT_TRUE(back.ReadSave(b));
  EXPECT_EQ(Entries(back), Entries(r));
  for (int32_t count : {-1, 1000000}) {
    std::vector<uint8_t> bad = bytes;
    std::memcpy(bad.data() + 1, &count, 4);
    SaveDataBuffer c;
    c.BeginRead(bad.data(), n, true, SAVE_DATA_VERSION);
    Game_Replay kept = r;
    EXPECT_FALSE(kept.ReadSave(c));
    EXPECT_EQ(c.overrun, 1);
    EXPECT_EQ(Entries(kept), Entries(r));
  }
}

TEST_F(Replay, TitlePointSeedsFromAPlayingRecordOnly) {
  GameRandom(2, 77);
  GameReplay.playing = 1;
  GameReplay.codes.clear();
  GameReplay.values.clear();
  ReplaceReplay();  // an empty record has no seed to give
  EXPECT_EQ(GameRandom(1), 77u);
  GameReplay.codes = {REPLAY_SEED, 5};
  GameReplay.values = {999, 0};
  ReplaceReplay();
  EXPECT_EQ(GameRandom(1), 999u);
  EXPECT_EQ(GameReplay.codes.size(), 2u);
  GameReplay.playing = 0;
  ReplaceReplay();  // not playing: a fresh record from the current seed
  EXPECT_EQ(Entries(GameReplay), (std::vector<std::pair<int, int32_t>>{{250, 999}}));
}

// A save file holds no record; its snapshot starts one with the seed the
// random source had when the snapshot was made. Playing the replay of such a
// file plays that record: the title point seeds the random source with it.
TEST_F(Replay, ReplayOfASaveWithoutARecordPlaysTheSnapshotsOwnSeed) {
  GameRandom(2, 4321);
  ASSERT_TRUE(Save(1));  // the slot's snapshot is made here
  GameRandom(2, 55);
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Replay, SAVE_DEFAULT_NAME));
  EXPECT_EQ(Entries(GameReplay), (std::vector<std::pair<int, int32_t>>{{REPLAY_SEED, 4321}}));
  ReplaceReplay();
  EXPECT_EQ(GameRandom(1), 4321u);
  GameReplay.playing = 0;
}

// A variable written into a file the store could not read gives the snapshot
// a fresh game, but not a fresh record: the one the snapshot held stays.
TEST_F(Replay, AWriteIntoAnUnreadFileKeepsTheSnapshotsRecord) {
  Put(kFirstSaveFile, std::vector<uint8_t>(40, 3));
  GameRandom(2, 4321);
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(1, kVar0, SAVE_DEFAULT_NAME), 0);  // damaged: a fresh snapshot
  GameRandom(2, 55);
  GameSaveStore.WriteSavedNumber(1, kVar0, 8, SAVE_DEFAULT_NAME);
  FlushPendingSaveFiles();
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Replay, SAVE_DEFAULT_NAME));
  EXPECT_EQ(Entries(GameReplay), (std::vector<std::pair<int, int32_t>>{{REPLAY_SEED, 4321}}));
  GameReplay.playing = 0;
}

}  // namespace
}  // namespace save_test
