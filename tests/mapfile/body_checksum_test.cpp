// The body checksum taken while a file is unscrambled: the same bytes and the
// same sum as scrambling and then summing, and a check that covers exactly the
// bytes a reader reached.
#include <gtest/gtest.h>

#include "map_folder_test.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/game_files.h"
#include "gamedata/map_file.h"
#include "gamedata/scramble.h"
#include "gamedata/scramble_for_tests.h"
#include "gamedata/startup_values.h"
#include "map_writer.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

TEST(BodyChecksum, SummedScrambleMatchesScrambleThenSum) {
  std::mt19937 gen(11);
  const bool vectors = ScrambleVectorsEnabled();
  // Lengths around the 64 KiB blocks the passes run over, and tiny ones.
  for (size_t length : {0u, 1u, 5u, 64u, 65535u, 65536u, 65537u, 131072u + 333u}) {
    std::vector<uint8_t> bytes(7 + length);
    for (auto& b : bytes) b = static_cast<uint8_t>(gen());
    const uint8_t seedSets[3][3] = {{17, 42, 99}, {0, 0, 0}, {0, 0, 200}};
    for (const auto& seeds : seedSets) {
      for (int seedCount : {1, 3}) {
        for (bool useVectors : {false, true}) {
          SCOPED_TRACE(::testing::Message() << length << " bytes, seeds " << int(seeds[0]) << "/" << int(seeds[2])
                                            << " x" << seedCount << (useVectors ? " vectors" : ""));
          SetScrambleVectorsEnabled(useVectors);
          std::vector<uint8_t> expected = bytes, actual = bytes;
          ScrambleBytes(expected.data(), 7, expected.size(), seedCount, seeds);
          const uint8_t sum = ScrambleBytesSummed(actual.data(), 7, actual.size(), seedCount, seeds);
          ASSERT_EQ(actual, expected);
          ASSERT_EQ(sum, SumBytes8(expected.data(), 7, expected.size()));
        }
      }
    }
  }
  SetScrambleVectorsEnabled(vectors);
}

class BodyChecksumLoad : public MapFolderTest {
 protected:
  bool Load(const std::vector<uint8_t>& bytes) {
    WriteMapFile("m.mps", bytes);
    Data_MapFile map;
    return map.Load("m.mps");
  }
  bool MovedAside() const { return std::filesystem::exists(here_.folder().path() / "m.mps.broken"); }
};

// A scrambled map of some size, so that its body spans several blocks.
json ScrambledMap() {
  json events = json::array();
  for (int e = 0; e < 300; ++e)
    events.push_back({{"id", e}, {"name", "e" + std::to_string(e)}, {"x", e % 40}, {"y", e / 40},
                      {"pages", {{{"graphic_file", "chara/" + std::to_string(e) + ".png"},
                                  {"commands", {{101, {e}, {{"strings", {"text " + std::to_string(e)}}}}}}}}}});
  return {{"format", "map"}, {"version", "f"}, {"name", "big"}, {"tileset", 1}, {"width", 120}, {"height", 100},
          {"layers", {7, 100000, 200001}}, {"events", events},
          {"envelope", {{"form", "scrambled"}, {"seeds", {31, 41, 59}}}}};
}

TEST_F(BodyChecksumLoad, CheckCoversTheBytesReadAndNoneAfter) {
  const std::vector<uint8_t> whole = gamebuild::BuildMapFile(ScrambledMap());
  ASSERT_GT(whole.size(), size_t(150000));
  EXPECT_TRUE(Load(whole));

  // Bytes after the map's closing byte are neither read nor checked, whatever
  // they hold once unscrambled.
  std::vector<uint8_t> longer = whole;
  longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_TRUE(Load(longer));
  EXPECT_TRUE(exitCodes.empty());
  EXPECT_FALSE(MovedAside());

  // A changed tile in the second block is read and caught: the file is moved
  // aside and the program ends.
  std::vector<uint8_t> damaged = whole;
  damaged[70000] ^= 0x01;
  EXPECT_FALSE(Load(damaged));
  EXPECT_EQ(exitCodes, (std::vector<int>{1}));
  EXPECT_TRUE(MovedAside());
}

}  // namespace
