// Tests that load map files from a folder of their own. The folder is also
// the current folder, since a failed checksum writes the error log there;
// message boxes and exit requests are caught instead of shown or obeyed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/startup_values.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

class MapFolderTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    ResetGamePathCache();
    BasePath = here_.folder().str() + "/";
    CatchDataBoxes();
    CatchDataExits();
  }
  void TearDown() override {
    ResetStartupGlobals();
    ResetGamePathCache();
  }

  // Writes a file into the folder; the path cache forgets what it saw there.
  void WriteMapFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(here_.folder().path() / name, bytes);
    ResetGamePathCache();
  }

  TempCurrentFolder here_;
};
