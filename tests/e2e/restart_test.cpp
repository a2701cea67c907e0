// A game that restarts itself: the built vesk-game starts again in place of
// its own process, with its arguments, until the game's own count says stop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "restarting_game.h"
#include "support/game_harness.h"

namespace {

using script::kVariable0;

// The data size of a finished 32-bit float stereo WAV file, -1 when the file
// is not one (its header must count exactly the bytes that follow it).
int64_t WavDataBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[44] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h, "RIFF", 4) != 0 ||
      std::memcmp(h + 8, "WAVEfmt ", 8) != 0 || std::memcmp(h + 36, "data", 4) != 0)
    return -1;
  const int64_t data = h[40] | h[41] << 8 | h[42] << 16 | int64_t{h[43]} << 24;
  const int64_t riff = h[4] | h[5] << 8 | h[6] << 16 | int64_t{h[7]} << 24;
  std::error_code ec;
  if (riff != data + 36 || static_cast<int64_t>(std::filesystem::file_size(file, ec)) != data + 44) return -1;
  return data;
}

TEST(Restart, AGameCountsItsStartsInASaveFileAndRestartsTwice) {
  TempFolder game;
  BuildGameThatRestartsItself(game.path(), 3);
  const GameRunResult r = RunGameBinary(game.path());
  ASSERT_TRUE(r.process.started);
  ASSERT_FALSE(r.process.timedOut) << r.process.output;
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
  ASSERT_TRUE(r.dumpRead) << r.process.output;
  EXPECT_EQ(r.variables.at(kVariable0), "3");
}

// VESK_AUDIO_WAV of a run that restarts holds the sound of every process in
// one file: three starts write about three times what one start writes.
TEST(Restart, TheAudioCaptureHoldsEveryProcessOfTheRun) {
  int64_t bytes[2] = {};
  const int starts[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    TempFolder game;
    BuildGameThatRestartsItself(game.path(), starts[i]);
    const GameRunResult r = RunGameBinary(game.path(), 0, {{"VESK_AUDIO_WAV", "run.wav"}});
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
    bytes[i] = WavDataBytes(game.path() / "run.wav");
    ASSERT_GT(bytes[i], 0) << starts[i] << " starts\n" << r.process.output;
  }
  EXPECT_GE(bytes[1], bytes[0] * 5 / 2);
  EXPECT_LE(bytes[1], bytes[0] * 7 / 2);
}

}  // namespace
