// A program with a small game in the current folder (a temporary one): the
// title, system types that size the variable arrays, a variable database of
// two types, and every report captured instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/startup_values.h"
#include "interpreter/variables.h"
#include "platform/atomic_file.h"
#include "savedata/save_file_format.h"
#include "savedata/save_store.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/recorded_reports.h"
#include "support/save_section_bytes.h"
#include "support/temp_folder.h"

namespace save_test {

using Report = RecordedReport;
std::vector<Report>& Reports();

constexpr int32_t kVar0 = VARID_NORMAL_BASE;
// Where save number 1 lives by default.
inline constexpr char kFirstSaveFile[] = "Save/SaveData01.sav";
constexpr int32_t kStr0 = VARID_STRING_BASE;

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { ResetProgramState(); }

  std::filesystem::path Path(const std::string& name) const { return here_.folder().path() / name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  std::vector<uint8_t> Bytes(const std::string& name) const;
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const { WriteFileBytes(Path(name), bytes); }

  // Saves the live game into a slot file as the save command does.
  bool Save(int32_t slot) { return SaveGameToFile(slot, SAVE_DEFAULT_NAME); }
  // A save file image of the live game, with the unscrambled body.
  std::vector<uint8_t> PlainImage();

  TempCurrentFolder here_;
};

// The seed bytes set to 0: the file is then read as plain bytes.
std::vector<uint8_t> Unscrambled(std::vector<uint8_t> image);

}  // namespace save_test
