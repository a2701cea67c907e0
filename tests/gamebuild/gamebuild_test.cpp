/*
 * Builds game files from JSON descriptions and checks them from several sides: dumped back through
 * gamebuild::DumpFile, loaded by the runtime's own readers, taken apart byte by byte, and made
 * through the command-line tool. The tests share a fixture that resets the global GameInfo around
 * each of them and provides temporary folders. Files are written first and dumped or loaded after;
 * where the runtime's reader is to rename a damaged file, the dump checks must come before it.
 * Descriptions that cannot be built have to throw BuildError.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gamebuild.h"
#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameBuildTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  // LoadGameInfo fills the global GameInfo, so it is reset on both sides of a test to keep
  // settings from passing into the next one.
  void SetUp() override { ResetGameInfo(); }
  void TearDown() override { ResetGameInfo(); }
  TempFolder dir;
  TempCurrentFolder here_;  // reports write the error log into the current folder
};

TEST_F(GameBuildTest, GameDatRoundTripsOverFormsSeedsAndUtf8Mark) {
  const json settings = {{"chip_size", 16},       {"window_scale", 2},    {"custom_screen_size", 1},
                         {"screen_width", 500},   {"screen_height", 400}, {"frame_rate", 30},
                         {"event_speed_6", 99},   {"title", "ゲーム"},    {"font_2", "ＭＳ ゴシック"},
                         {"title_template", "<TITLE> v1"}};
  const std::vector<std::array<int, 3>> seedSets = {{0, 0, 0}, {1, 2, 3}, {255, 0, 128}, {7, 7, 7}};
  for (const char* form : {"plain", "scrambled", "key_protected"}) {
    for (const auto& seeds : seedSets) {
      for (bool utf8 : {true, false}) {
        json envelope = {{"form", form}, {"seeds", seeds}, {"utf8", utf8}, {"protection_data", {4, 5, 6}}};
        json d = {{"format", "game_dat"}, {"envelope", envelope}, {"settings", settings}, {"scattered_text", "key!"}};
        const std::string where = std::string(form) + " " + std::to_string(seeds[0]) + (utf8 ? " utf8" : " cp");
        std::vector<uint8_t> bytes = gamebuild::BuildGameDat(d);
        EXPECT_EQ(bytes, gamebuild::BuildGameDat(d)) << where;  // deterministic
        WriteFileBytes(dir / "Game.dat", bytes);
        json dump = gamebuild::DumpFile(dir / "Game.dat", "");
        EXPECT_TRUE(dump["loaded"].get<bool>()) << where;
        EXPECT_EQ(dump["envelope"]["form"], form) << where;
        EXPECT_EQ(dump["envelope"]["utf8"], utf8) << where;
        EXPECT_EQ(dump["scattered_text"], "key!") << where;
        for (auto it = settings.begin(); it != settings.end(); ++it)
          EXPECT_EQ(dump["settings"][it.key()], *it) << where << " " << it.key();
        // The description gives no behaviour_version, so what comes back follows from the utf8
        // flag: 10000 with it and 229 without.
        EXPECT_EQ(dump["settings"]["behaviour_version"], utf8 ? 10000 : 229) << where;
      }
    }
  }
}

TEST_F(GameBuildTest, BuilderDefaultsAreTheRuntimeDefaults) {
  WriteFileBytes(dir / "Game.dat", gamebuild::BuildGameDat({{"format", "game_dat"}, {"settings", {{"custom_screen_size", 1}}}}));
  Data_GameInfo defaults;
  ASSERT_TRUE(LoadGameInfo(dir / "Game.dat", false));
  // Byte 21 is the custom_screen_size that the description sets to 1; with it set here too, the
  // bytes must match a default-constructed Data_GameInfo.
  defaults.bytes[21] = 1;
  EXPECT_EQ(GameInfo.bytes, defaults.bytes);
  EXPECT_EQ(GameInfo.shorts, defaults.shorts);
  for (int i = 1; i < GAME_INFO_STRING_COUNT; ++i) EXPECT_EQ(GameInfo.String(i), defaults.String(i)) << i;
}

TEST_F(GameBuildTest, PlainFileFollowsTheFormatTable) {
  // Read the builder's plain output with a reader written from the table here.
  const std::vector<uint8_t> f = gamebuild::BuildGameDat(
      {{"format", "game_dat"}, {"envelope", {{"form", "plain"}}}, {"settings", {{"chip_size", 40}, {"title", "T"}}},
       {"scattered_text", "ab"}, {"closing_byte", 0xC2}});
  // Both helpers read little-endian values at absolute offsets; the cast to a signed type lets a
  // set top bit come out negative.
  auto i32 = [&](size_t at) { return static_cast<int32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | f[at + 3] << 24); };
  auto i16 = [&](size_t at) { return static_cast<int16_t>(f[at] | f[at + 1] << 8); };
  EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 2) + char(f[4]) + char(f[5]) + char(f[7]) + char(f[8]), "VESKM");
  EXPECT_EQ(f[9], 'U');
  size_t p = 10;
  // The byte settings come as a count of 35 and then the bytes, chip_size first at offset 14; the
  // next block starts at 10 + 39 = 49.
  ASSERT_EQ(i32(p), 35);
  EXPECT_EQ(f[p + 4], 40);
  p += 4 + 35;
  ASSERT_EQ(i32(p), 13);
  p += 4;
  EXPECT_EQ(i32(p), 2);  // "T" and its NUL
  EXPECT_EQ(f[p + 4], 'T');
  // Steps over 13 strings, each a 4-byte length that counts the NUL, then that many bytes.
  for (int s = 0; s < 13; ++s) p += 4 + i32(p);
  // e is the file offset of the closing byte, and x the length of the scattered text, 2 for "ab".
  const int32_t e = i32(p), x = i32(p + 4);
  EXPECT_EQ(x, 2);
  p += 8;
  ASSERT_EQ(i32(p), 22);
  EXPECT_EQ(i16(p + 4 + 2 * 16), 640);
  p += 4 + 44;
  const int32_t a = i32(p), b = i32(p + 4);
  // Character j stands at the sum of the j-th shorts of the tables at a and b. The sum is taken
  // modulo 65536, so the cast to uint16_t turns a negative one back into an offset.
  for (int j = 0; j < 2; ++j) EXPECT_EQ(f[static_cast<uint16_t>(i16(a + 2 * j) + i16(b + 2 * j))], "ab"[j]);
  EXPECT_EQ(f[e], 0xC2);
}

TEST_F(GameBuildTest, RawEnvelopeWithCheckByteAndItsDamage) {
  json file = {{"path", "Data/BasicData/TileSetData.dat"}, {"format", "envelope"}, {"kind", "tileset"},
               {"envelope", {{"form", "scrambled"}, {"seeds", {9, 8, 7}}}}, {"body_hex", "00112233445566"}};
  gamebuild::BuildGame({{"files", {file}}}, dir.str());
  const std::string path = dir / "Data/BasicData/TileSetData.dat";
  // "tileset" dumps through the tileset reader; the database kind shares the
  // tileset file's envelope layout and shows it raw.
  json dump = gamebuild::DumpFile(path, "database");
  EXPECT_EQ(dump["body_hex"], "00112233445566");
  EXPECT_EQ(dump["checksum"], "ok");

  std::vector<uint8_t> bytes = ReadBytes(path);
  bytes[12] ^= 0x40;  // a bit the scrambler never touches
  WriteFileBytes(path, bytes);
  EXPECT_EQ(gamebuild::DumpFile(path, "database")["checksum"], "bad");
  EXPECT_TRUE(std::filesystem::exists(path));  // the dump never moves files

  // The runtime's reader takes the damaged-file path: message, rename, exit 1.
  CatchDataExits();
  // Opening still succeeds on the damaged file; the mismatch comes to light only in
  // VerifyDataFile, once the cursor has passed the seven body bytes to reach the check byte.
  ASSERT_EQ(OpenDataFile(DataFileKind::TileSet, path), DataFileLoad::Ok);
  DataCursor.Skip(7);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(VerifyDataFile());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ファイル名を変更しました。"), std::string::npos);
  CloseDataFile();
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
}

TEST_F(GameBuildTest, BadDescriptionsAreRefused) {
  // Some cases turn on a limit: 300 does not fit in the byte that holds chip_size, 70000
  // characters are more than the 16-bit positions of scattered text can reach, and with utf8 off
  // the two titles have no form in the code page of the language given. Two seeds are refused
  // because a set has three.
  const json bad[] = {
      {{"format", "game_dat"}, {"settings", {{"chip_sise", 16}}}},
      {{"format", "game_dat"}, {"settings", {{"chip_size", 300}}}},
      {{"format", "game_dat"}, {"colour", 1}},
      {{"format", "game_dat"}, {"envelope", {{"form", "zipped"}}}},
      {{"format", "game_dat"}, {"envelope", {{"seeds", {1, 2}}}}},
      {{"format", "game_dat"}, {"envelope", {{"utf8", false}}}, {"settings", {{"language", 1}, {"title", "한국어"}}}},
      {{"format", "game_dat"}, {"envelope", {{"utf8", false}}}, {"settings", {{"language", 8}, {"title", "é"}}}},
      {{"format", "game_dat"}, {"scattered_text", std::string(70000, 'x')}},
      {{"format", "envelope"}, {"kind", "map"}, {"envelope", {{"form", "key_protected"}}}},
      {{"format", "envelope"}, {"kind", "save"}, {"envelope", {{"form", "plain"}}}},
      {{"format", "movie"}},
  };
  for (const json& d : bad) EXPECT_THROW(gamebuild::BuildFile(d), gamebuild::BuildError) << d;
  // Both paths would land outside the output folder, one by climbing out with .. and one by being
  // absolute.
  EXPECT_THROW(gamebuild::BuildGame({{"files", {{{"path", "../x"}, {"format", "game_dat"}}}}}, dir.str()),
               gamebuild::BuildError);
  EXPECT_THROW(gamebuild::BuildGame({{"files", {{{"path", "/tmp/x"}, {"format", "game_dat"}}}}}, dir.str()),
               gamebuild::BuildError);
}

int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  // std::system returns a wait status, so the exit code must be unpacked; a command ended by a
  // signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(GameBuildTest, CommandLineBuildsAndDumps) {
  {
    // The inner block closes the stream, so the JSON is on disk before the tool reads it.
    std::ofstream d(dir / "game.json");
    d << R"({"files":[{"path":"Data/BasicData/Game.dat","format":"game_dat",
             "envelope":{"form":"key_protected","seeds":[3,1,4]},
             "settings":{"screen_width":500,"screen_height":400,"custom_screen_size":1,"window_scale":2}}]})";
  }
  const std::string exe = VESK_GAMEBUILD_EXE;
  // The / binds tighter than the +, so the space that parts two arguments has to stand inside the
  // file name literal.
  ASSERT_EQ(RunCommand(exe + " build " + dir / "game.json " + dir / "out"), 0);
  ASSERT_EQ(RunCommand(exe + " build " + dir / "game.json " + dir / "again"), 0);
  EXPECT_EQ(ReadBytes(dir / "out/Data/BasicData/Game.dat"), ReadBytes(dir / "again/Data/BasicData/Game.dat"));
  ASSERT_EQ(RunCommand(exe + " dump " + dir / "out/Data/BasicData/Game.dat > " + dir / "dump.json"), 0);
  json dump = json::parse(ReadFileText(dir / "dump.json"));
  EXPECT_EQ(dump["settings"]["screen_width"], 500);
  EXPECT_EQ(dump["settings"]["window_scale"], 2);
  EXPECT_EQ(dump["envelope"]["form"], "key_protected");
  EXPECT_EQ(RunCommand(exe + " dump " + dir / "game.json 2>/dev/null"), 1);  // not a format it knows
  EXPECT_EQ(RunCommand(exe + " frobnicate 2>/dev/null"), 2);
}

}  // namespace
