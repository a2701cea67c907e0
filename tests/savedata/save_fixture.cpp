/*
 * Sets up the small game that the SaveTest cases start from, and turns save images back into
 * readable bytes. PlainImage gathers the live state into a slot, builds an image from it in memory
 * and passes it through Unscrambled, which tests also call on files read with Bytes.
 */
#include "savedata/save_fixture.h"

#include "gamedata/scramble.h"
#include "presentation/screen_record_handle.h"
#include "support/recorded_reports.h"

namespace save_test {

std::vector<Report>& Reports() { return RecordedReports(); }

void SaveTest::SetUp() {
  FreshProgram();
  ExeFolder = here_.folder().str() + "/";
  GameInfo.strings[GISTR_Title] = "Save Test";
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(14, 20);
  VariableDatabase.EnsureTypeCount(2);
  VariableDatabase.RebuildTypeItems(0, {1, 2}, 2, {7, 0});
  VariableDatabase.ResizeType(0, 3);
  VariableDatabaseLayout.assign(2, VariableDatabaseTypeLayout{});
  VariableDatabaseLayout[0].itemKinds = {1, 2};
  VariableDatabaseLayout[0].itemDefaults = {7, 0};
  // Built after the system types are sized, since they size its arrays. The handle follows because
  // this assignment replaces the whole object.
  GameVariables = Game_Variables();
  GameVariables.systemRecord = ScreenRecordHandle(GameScreen);
  RecordErrorReports();
}

std::vector<uint8_t> SaveTest::Bytes(const std::string& name) const {
  const std::string text = ReadFileText(Path(name));
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> SaveTest::PlainImage() {
  Game_SaveSlot slot;
  slot.variables = GameVariables;
  slot.screen = GameScreen;
  slot.database = VariableDatabase;
  slot.Relink();
  return Unscrambled(BuildSaveFileImage(slot, 1));
}

std::vector<uint8_t> Unscrambled(std::vector<uint8_t> image) {
  const uint8_t seeds[3] = {image[SAVE_SEED1_OFFSET], image[SAVE_SEED2_OFFSET], image[SAVE_SEED3_OFFSET]};
  // Applying the same seeds again undoes the scrambling. With all seeds 0 the body is already
  // plain. This must run before the checksum and seeds are cleared.
  if (!AllSeedsZero(3, seeds)) ScrambleBytes(image.data(), SAVE_HEADER_SIZE, image.size(), 3, seeds);
  image[SAVE_SEED1_OFFSET] = image[SAVE_SEED2_OFFSET] = image[SAVE_SEED3_OFFSET] = 0;
  image[SAVE_CHECKSUM_OFFSET] = 0;
  return image;
}

}  // namespace save_test
