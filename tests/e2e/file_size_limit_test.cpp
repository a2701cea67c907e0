// A run under a file-size limit (`ulimit -f`) that a save file exceeds: the
// save is reported as failed, the old save stays whole, and the game goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_harness.h"

namespace {

namespace fs = std::filesystem;
using script::kVariable0;
using script::SetVariable;

std::vector<char> FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `limit` in blocks of 1,024 bytes (0: none).
ProcessResult RunLimited(const fs::path& game, int limit, std::optional<std::string> wav = std::nullopt,
                         std::optional<std::string> shot = std::nullopt) {
  ProcessOptions o;
  o.workingDirectory = game.string();
  o.environment = {{"VESK_HEADLESS", "1"},        {"VESK_FRAMES", std::nullopt}, {"VESK_INPUT", std::nullopt},
                   {"VESK_MSGBOX", std::nullopt}, {"VESK_AUDIO_WAV", wav},       {"VESK_VARDUMP", "vardump.txt"},
                   {"VESK_SCREENSHOT", shot}};
  if (limit == 0) return RunProcess({VESK_GAME_EXE}, o);
  return RunProcess({"/bin/sh", "-c", "ulimit -f " + std::to_string(limit) + " && exec \"$0\"", VESK_GAME_EXE}, o);
}

TEST(FileSizeLimit, ASaveBeyondTheLimitFailsAndTheGameGoesOn) {
  TempFolder game;
  BuildGameFolder(script::Game({script::AutoStartOnce({
                                   script::Command(220, {0, 1}),
                                   SetVariable(kVariable0 + 1, 1, 0, 1),
                                   script::EndGame(),
                               })},
                               10000, nlohmann::json{{"message_language", 1}}),
                  game.path());
  const fs::path save = game.path() / "Save/SaveData01.sav";
  ProcessResult r = RunLimited(game.path(), 0);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::vector<char> old = FileBytes(save);
  ASSERT_GT(old.size(), 1024u);  // the save does not fit under the limit below

  r = RunLimited(game.path(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Save/SaveData01.sav"), std::string::npos) << r.output;
  std::map<int64_t, std::string> variables;
  ASSERT_TRUE(ReadVariableDump(game.path() / "vardump.txt", variables)) << r.output;
  EXPECT_EQ(variables[kVariable0 + 1], "1");  // the script went on after the failed save
  EXPECT_EQ(FileBytes(save), old);
  for (const fs::directory_entry& e : fs::directory_iterator(game.path() / "Save"))
    EXPECT_EQ(e.path().filename(), "SaveData01.sav");
}

TEST(FileSizeLimit, AHeadlessOutputBeyondTheLimitIsReportedWithItsCause) {
  TempFolder game;
  BuildGameFolder(script::Game({script::AutoStartOnce({script::Wait(60), script::EndGame()})}), game.path());
  const ProcessResult r = RunLimited(game.path(), 1, "run.wav");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("VESK_AUDIO_WAV: writing run.wav failed: File too large"), std::string::npos) << r.output;
}

// The shot is replaced only by a whole new one: the old file stays as it was.
TEST(FileSizeLimit, AScreenshotBeyondTheLimitLeavesTheOldOne) {
  TempFolder game;
  // Text on the screen, so that the shot does not fit under the limit below.
  const nlohmann::json text = {{"picture", "show"}, {"id", 1}, {"kind", "text"}, {"x", 0}, {"y", 0},
                               {"text", "The shot before this one\nThe shot before this one"}};
  BuildGameFolder(script::Game({script::AutoStartOnce({text, script::Wait(5), script::EndGame()})}), game.path());
  ProcessResult r = RunLimited(game.path(), 0, std::nullopt, "shot.png");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::vector<char> old = FileBytes(game.path() / "shot.png");
  ASSERT_GT(old.size(), 1024u);

  r = RunLimited(game.path(), 1, std::nullopt, "shot.png");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("VESK_SCREENSHOT: cannot write shot.png: File too large"), std::string::npos) << r.output;
  EXPECT_EQ(FileBytes(game.path() / "shot.png"), old);
}

}  // namespace
