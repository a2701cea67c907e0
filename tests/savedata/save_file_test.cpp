// The save file: names, layout, checksum, and a snapshot written and read back.
#include "savedata/save_fixture.h"

#include "gamedata/scramble.h"
#include "platform/kit.h"
#include "presentation/picture_list.h"
#include "presentation/screen_record_handle.h"

namespace save_test {
namespace {

// Slot 0 takes the name as it stands, with no number or extension added. The other slots here
// append at least two digits and .sav: 7 gives 07, 100 keeps its three digits and -1 becomes -01.
TEST(SaveFileNames, SlotAndNameText) {
  const struct {
    int32_t slot;
    std::string name, file;
  } cases[] = {
      {1, "Save/SaveData", "Save/SaveData01.sav"},  {7, "Save/SaveData", "Save/SaveData07.sav"},
      {100, "Save/SaveData", "Save/SaveData100.sav"}, {123, "Save/SaveData", "Save/SaveData123.sav"},
      {-1, "Save/SaveData", "Save/SaveData-01.sav"}, {0, "Save/Extra.dat", "Save/Extra.dat"},
      // A name text of any length forms its name whole.
      {2, std::string(600, 'n'), std::string(600, 'n') + "02.sav"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormSaveFileName(c.slot, c.name), c.file) << c.slot;
}

// The name repeats the program folder's text in its middle. Removing every match instead of the
// leading one would turn Save/games/a/x.sav into Savex.sav.
TEST(SaveFileNames, OnlyTheLeadingProgramFolderIsStripped) {
  ExeFolder = "/games/a/";
  EXPECT_EQ(SaveFileNameOfPath(FormSaveFilePath(0, "Save/games/a/x.sav")), "Save/games/a/x.sav");
  // A plain TEST has no fixture teardown, so the folder is cleared by hand before other tests run.
  ExeFolder.clear();
}

TEST_F(SaveTest, WrittenFileHasItsLayout) {
  ASSERT_TRUE(Save(1));
  const std::vector<uint8_t> file = Bytes("Save/SaveData01.sav");
  ASSERT_GT(file.size(), 30u);
  // The header is never scrambled, so its marks can be checked in the raw file.
  EXPECT_EQ(file[SAVE_UTF8_OFFSET], SAVE_UTF8_MARK);
  EXPECT_EQ(file[SAVE_ZERO_OFFSET], 0);
  const std::vector<uint8_t> plain = Unscrambled(file);
  EXPECT_EQ(plain[SAVE_HEADER_SIZE], SAVE_BODY_MARK);
  // The body is framed by the same mark at both ends, so a file that was cut short lacks the last
  // one.
  EXPECT_EQ(plain.back(), SAVE_BODY_MARK);
  // The checksum is the 8-bit sum of the plain body.
  EXPECT_EQ(SumBytes8(plain.data(), SAVE_HEADER_SIZE, plain.size()), file[SAVE_CHECKSUM_OFFSET]);
  // The header item: int16 title length + 1, the title, its 0, the version.
  const std::string title = "Save Test";
  // With the nine-letter title, byte 21 holds 10, the title fills bytes 23 to 31, its closing 0 is
  // byte 32 and the low byte of the version is byte 33.
  EXPECT_EQ(plain[21], title.size() + 1);
  EXPECT_EQ(std::string(plain.begin() + 23, plain.begin() + 23 + title.size()), title);
  EXPECT_EQ(plain[23 + title.size() + 1], SAVE_DATA_VERSION & 0xFF);
}

TEST_F(SaveTest, EmptyTitleAndSeedsThatAreAllZero) {
  GameInfo.strings[GISTR_Title].clear();
  Game_SaveSlot slot;
  // Seed 0 of the runtime generator makes the first three draws all 0 (a
  // low byte below 16 each) only rarely; the layout must hold for any seed.
  for (uint32_t seed : {0u, 1u, 12345u}) {
    const std::vector<uint8_t> image = BuildSaveFileImage(slot, seed);
    const std::vector<uint8_t> plain = Unscrambled(image);
    // An empty title still counts its closing 0: the int16 length is 1, stored as the bytes 1 and
    // 0, and byte 23 is that closing 0.
    EXPECT_EQ(plain[21], 1);
    EXPECT_EQ(plain[22], 0);
    EXPECT_EQ(plain[23], 0);
  }
}

// Different seeds give different scrambled bytes, so the bodies are compared only after
// unscrambling and from the end of the header on.
TEST_F(SaveTest, SecondWriteOfAnUnchangedSnapshotGivesTheSameBody) {
  GameVariables.SetNumber(kVar0 + 3, 42);
  Game_SaveSlot slot;
  slot.variables = GameVariables;
  slot.Relink();
  const std::vector<uint8_t> a = Unscrambled(BuildSaveFileImage(slot, 1));
  const std::vector<uint8_t> b = Unscrambled(BuildSaveFileImage(slot, 999));
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + SAVE_HEADER_SIZE, a.end()),
            std::vector<uint8_t>(b.begin() + SAVE_HEADER_SIZE, b.end()));
}

TEST_F(SaveTest, LongTitleIsCutForTheHeaderAndStillMatches) {
  // These 40003 bytes are more than the int16 title length can hold (32767). The file therefore
  // carries a shorter title than the running game, and the load has to accept the pair as the same
  // game.
  GameInfo.strings[GISTR_Title] = std::string(40000, 'a') + "\xE3\x81\x82";
  ASSERT_TRUE(Save(1));
  GameSaveStore.Clear();
  // A refused file would also read as 0, so the loaded flag and the empty report list below are
  // what prove that the file was accepted.
  EXPECT_EQ(GameSaveStore.ReadSavedNumber(1, VARID_SYSTEM_BASE, SAVE_DEFAULT_NAME), 0);
  EXPECT_TRUE(GameSaveStore.loaded[FormSaveFilePath(1, SAVE_DEFAULT_NAME)]);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SaveTest, SnapshotComesBackSectionBySection) {
  GameVariables.SetNumber(kVar0 + 5, -77);
  GameVariables.SetString(kStr0 + 2, "text, \"quoted\"");
  GameScreen.messagePrefix = "pre";
  GameScreen.fontFaces = {"A", "B"};
  GameScreen.tone[1] = -40;
  // 31 differs from this item's default of 7, so a row merely rebuilt from the defaults would fail
  // the check.
  VariableDatabase.SetNumber(0, 2, 0, 31);
  VariableDatabase.SetString(0, 1, 1, "row text");
  ASSERT_TRUE(Save(4));
  // The store is emptied so that the values checked below must come from the file and not from a
  // snapshot still in memory.
  GameSaveStore.Clear();
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(4, SaveLoadMode::Variables, SAVE_DEFAULT_NAME));
  Game_SaveSlot& s = GameSaveStore.SlotFor(FormSaveFilePath(4, SAVE_DEFAULT_NAME));
  EXPECT_EQ(s.variables.GetNumber(kVar0 + 5), -77);
  EXPECT_EQ(s.variables.GetString(kStr0 + 2), "text, \"quoted\"");
  EXPECT_EQ(s.screen.messagePrefix, "pre");
  EXPECT_EQ(s.screen.fontFaces, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(s.screen.tone[1], -40);
  EXPECT_EQ(s.database.GetNumber(0, 2, 0), 31);
  EXPECT_EQ(s.database.GetString(0, 1, 1), "row text");
  EXPECT_EQ(s.screen.saveLoadResult, 1);
  EXPECT_EQ(ScreenRecordOf(s.variables), &s.screen);
  // The snapshot keeps the slot number from before the save; the live one has the new one.
  EXPECT_EQ(s.screen.currentSaveNumber, -1);
  EXPECT_EQ(GameScreen.currentSaveNumber, 4);
}

TEST_F(SaveTest, PicturesComeBackAndErasedOnesStayAway) {
  for (int32_t id : {-5, 3, 100}) {
    Game_Picture p;
    p.id = id;
    p.fileName = "pic" + std::to_string(id) + ".png";
    GamePictureList.pictures.push_back(p);
  }
  // Index 1 is the picture with ID 3. It is left out of the loaded list, so the picture with ID
  // 100 moves up from index 2 to index 1.
  GamePictureList.pictures[1].erased = true;
  GamePictureList.RebuildIndex();
  ASSERT_TRUE(Save(2));
  GameSaveStore.Clear();
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(2, SaveLoadMode::Variables, SAVE_DEFAULT_NAME));
  const Game_SaveSlot& s = GameSaveStore.SlotFor(FormSaveFilePath(2, SAVE_DEFAULT_NAME));
  ASSERT_EQ(s.pictures.pictures.size(), 2u);
  EXPECT_EQ(s.pictures.pictures[0].id, -5);
  EXPECT_EQ(s.pictures.pictures[1].id, 100);
  EXPECT_EQ(s.pictures.pictures[1].fileName, "pic100.png");
}

TEST_F(SaveTest, SaveOfAnotherLetterCaseReplacesTheFile) {
  std::filesystem::create_directories(Path("save"));
  Put("save/savedata01.sav", {1, 2, 3});
  ASSERT_TRUE(Save(1));
  // Holds on a file system that tells letter cases apart: the existing folder is reused and no
  // second one is made beside it. The planted file has 3 bytes, so a larger size shows that the
  // save went into it.
  EXPECT_FALSE(Exists("Save"));
  EXPECT_GT(Bytes("save/savedata01.sav").size(), 3u);
}

// Slot 0 passes the names on unchanged, so the parent step and the drive prefix reach the check as
// written. Both names are refused in either mode, but only test play reports them, once per name.
TEST_F(SaveTest, SaveRefusesNamesThatLeaveTheFolder) {
  for (int testPlay : {0, 1}) {
    Reports().clear();
    TestPlayMode = testPlay;
    EXPECT_FALSE(SaveGameToFile(0, "../x.sav"));
    EXPECT_FALSE(SaveGameToFile(0, "C:x.sav"));
    EXPECT_EQ(Reports().size(), testPlay ? 2u : 0u);
  }
  TestPlayMode = 0;
  EXPECT_FALSE(std::filesystem::exists(here_.folder().path().parent_path() / "x.sav"));
}

// The save still returns true here, so a true result does not prove that a file was written.
TEST_F(SaveTest, SaveWhileAReplayPlaysWritesNothing) {
  GameReplay.playing = 1;
  EXPECT_TRUE(Save(2));
  EXPECT_FALSE(Exists("Save/SaveData02.sav"));
  EXPECT_TRUE(GameSaveStore.snapshots.empty());
}

// The variables reach the screen record through a handle. If a copy or a move kept the old handle,
// b would read a's record, and c would read that of the moved-from b.
TEST_F(SaveTest, CopiedSnapshotReadsItsOwnScreenRecord) {
  Game_SaveSlot a;
  a.screen.saveLoadResult = 1;
  Game_SaveSlot b = a;
  b.screen.saveLoadResult = 0;
  EXPECT_EQ(ScreenRecordOf(b.variables), &b.screen);
  EXPECT_EQ(ScreenRecordOf(a.variables), &a.screen);
  Game_SaveSlot c = std::move(b);
  EXPECT_EQ(ScreenRecordOf(c.variables), &c.screen);
}

TEST_F(SaveTest, DroppedSnapshotLeavesTheLiveCapturesAlone) {
  ASSERT_EQ(InitKit(), 0);
  SetDrawTarget(KIT_BACK_SCREEN);
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_SCREEN), 1);
  // The surface is looked up by this number after each drop, which tells whether the surface
  // itself survived and not just the number in the live record.
  const int soft = GameScreen.screenCaptureSoft;
  ASSERT_NE(FindSoftImageSurface(soft), nullptr);
  ASSERT_TRUE(Save(1));
  // Dropping snapshots must not free the surface, because the live screen record still uses it.
  GameSaveStore = Game_SaveStore();  // every snapshot goes
  EXPECT_NE(FindSoftImageSurface(soft), nullptr);
  // A snapshot loaded into the store and dropped again does not take it either.
  ASSERT_TRUE(GameSaveStore.LoadSlotFile(1, SaveLoadMode::Variables, SAVE_DEFAULT_NAME));
  GameSaveStore.Clear();
  EXPECT_NE(FindSoftImageSurface(soft), nullptr);
}

}  // namespace
}  // namespace save_test
