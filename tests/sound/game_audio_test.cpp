// Sound in a running game, in this process: the map's music given by file
// name with its Ogg loop, a row's background sound, an effect from a move
// route, the game-state queries of the set-variable command, and the music
// coming back after a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "commands/set_variable.h"
#include "db_writer.h"
#include "interpreter/game_interpreter.h"
#include "platform/kit_sound.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "presentation/game_screen.h"
#include "shell/game_scene.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"
#include "sound/sound_fixture.h"
#include "support/game_harness.h"

namespace sound_test {
namespace {

using nlohmann::json;
constexpr int32_t V = VARID_NORMAL_BASE;

// Builds a set-variable command that stores the answer to one game-state query in target; kind
// selects the query, and the 3 in the shifted group field selects the game-state group.
json GameState(int32_t target, int kind) {
  return script::Command(CMD_SET_VARIABLE_PLUS, {target, 3 << SETVARPLUS_GROUP_SHIFT, kind});
}

// The default system database with 20 rows in each sound type and one map
// whose music is given by name.
json SystemDatabaseWithSounds() {
  // Each entry is a copy, so the changes below touch only the returned description.
  for (json entry : gamebuild::DefaultDataFileEntries()) {
    if (entry["path"] != "Data/BasicData/SysDataBase") continue;
    json& types = entry["types"];
    // Only the first rows are filled in below; the 20 rows leave room for the spare row that music
    // given by file name occupies.
    for (int t = 1; t <= 3; ++t) types[t]["row_count"] = 20;
    // Row 0 has an empty file name and row 1 plays rain.wav at volume 50, so a background sound
    // number of 1 cannot be confused with a default of 0.
    types[2]["rows"] = json::array({{{"name", "wind"}, {"values", {""}}}, {{"name", "rain"}, {"values", {"rain.wav", 50}}}});
    types[3]["rows"] = json::array({{{"name", "step"}, {"values", {"step.wav"}}}});
    // The music text holds the file name and, after the line break, its volume: theme.ogg at 90.
    types[0]["rows"] = json::array(
        {{{"name", "Start"}, {"values", {"MapData/Map000.mps", -3, 1, 0, -2, "theme.ogg\n90", "", ""}}}});
    return entry;
  }
  return json();
}

class GameAudio : public ::testing::Test {
 protected:
  // Wraps the script in an event that starts by itself once, then adds the database and the three
  // sound files its rows name. The files have different lengths, 3000, 2000 and 200 ms, so a
  // length query shows which sound it read.
  json Description(std::vector<json> script) {
    json game = script::Game({script::AutoStartOnce(std::move(script))});
    game["files"].push_back(SystemDatabaseWithSounds());
    json theme = Tone("Data/theme.ogg", "ogg_vorbis", 3000);
    theme["loop_start"] = 22050;
    theme["loop_length"] = 44100;
    game["files"].push_back(theme);
    game["files"].push_back(Tone("Data/rain.wav", "wav", 2000));
    game["files"].push_back(Tone("Data/step.wav", "wav", 200));
    return game;
  }
  static json Tone(const std::string& path, const std::string& format, int ms) {
    return {{"path", path}, {"format", format}, {"parts", {{{"wave", "sine"}, {"frequency", 440}, {"ms", ms}}}}};
  }
};

TEST_F(GameAudio, MapMusicByNameLoopsAndScriptsSeeTheSounds) {
  // Query kinds 1 to 6 go to V + 1 to V + 6, so each result can be read back under its own kind.
  HeadlessGame game(Description({GameState(V + 1, 1), GameState(V + 2, 2), GameState(V + 3, 3),
                                 GameState(V + 4, 4), GameState(V + 5, 5), GameState(V + 6, 6)}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(5);
  const int music = GameSound.music.handle;
  ASSERT_NE(music, 0);
  KitSoundState s;
  ASSERT_TRUE(GetKitSoundState(music, &s));
  EXPECT_TRUE(s.playing && s.looping);
  EXPECT_EQ(s.loopStartSamples, 22050);
  // The file gives a start and a length, while the kit reports a start and an end: 22050 + 44100 =
  // 66150.
  EXPECT_EQ(s.loopEndSamples, 22050 + 44100);
  EXPECT_EQ(GameScreen.currentBgmFile, "theme.ogg");
  EXPECT_EQ(GameScreen.bgmVolume[0], 90);
  EXPECT_EQ(GameScreen.currentBgs, 1);
  EXPECT_EQ(GameSound.backgroundSound.level, 50);
  // Music by name lies in a spare row: its number reads -1; the lengths are the files'.
  EXPECT_EQ(game.Number(V + 1), -1);
  EXPECT_EQ(game.Number(V + 2), 1);
  EXPECT_GE(game.Number(V + 3), 0);
  // Kinds 5 and 6 give the lengths of the music and of the background sound in milliseconds.
  EXPECT_EQ(game.Number(V + 5), 3000);
  EXPECT_EQ(game.Number(V + 6), 2000);
}

TEST_F(GameAudio, MoveRouteSoundPlaysOnTheSystemChannel) {
  // Route command 46 plays the sound effect whose row is its number, here row 0, step.wav.
  const json route = {{"move_type", 0}, {"commands", json::array({json::array({46, {0}, ""})})}};
  HeadlessGame game(Description({json::array({CMD_MOVE_ROUTE, {-2}, {{"route", route}}}), script::Wait(2)}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(4);
  const int step = GameSound.HandleOf(SOUND_KIND_SE, 0);
  ASSERT_NE(step, 0);
  // Id -1 is the channel system sounds use; an effect there plays as a duplicate, so the queue
  // handle has to differ from the row's own.
  ASSERT_EQ(GameSound.seQueueIds, std::vector<int>{-1});
  KitSoundState s;
  ASSERT_TRUE(GetKitSoundState(GameSound.seQueueHandles[0], &s));
  EXPECT_TRUE(s.playing);
  EXPECT_NE(GameSound.seQueueHandles[0], step);  // a duplicate of the row's sound
}

TEST_F(GameAudio, ReturnToTitleSilencesAndTheMapStartsItsMusicAgain) {
  HeadlessGame game(Description({script::Wait(3), script::ReturnToTitle()}));
  ASSERT_TRUE(game.Start());
  game.RunFrames(2);
  const int first = GameSound.music.handle;
  ASSERT_NE(first, 0);
  // The first title point comes from starting the game, the second from the script's return to
  // title. The limit of 20 frames turns a return that never happens into a failed check instead of
  // an endless loop.
  for (int frame = 0; frame < 20 && game.TitlePoints() < 2; ++frame) game.RunFrames(1);
  ASSERT_EQ(game.TitlePoints(), 2);
  game.RunFrames(2);
  KitSoundState s;
  // The reset must free the old sound, not just pause it, so the music that plays now is looked up
  // again through GameSound.
  EXPECT_FALSE(GetKitSoundState(first, &s));
  ASSERT_NE(GameSound.music.handle, 0);
  ASSERT_TRUE(GetKitSoundState(GameSound.music.handle, &s));
  EXPECT_TRUE(s.playing);
}

TEST_F(GameAudio, EffectsOnlySoundModePlaysNoMusic) {
  HeadlessGame game(Description({json::array({CMD_MOVE_ROUTE, {-2}, {{"route", {{"commands", {{46, {0}, ""}}}}}}}),
                                 script::Wait(2)}));
  // Set before Start, so that the first map already loads in this mode and no music gets a chance
  // to begin.
  GameIniSettings.SEandBGM = 1;  // as "Game.ini" gives it
  ASSERT_TRUE(game.Start());
  game.RunFrames(4);
  EXPECT_EQ(GameSound.music.handle, 0);
  EXPECT_EQ(GameSound.backgroundSound.handle, 0);
  EXPECT_EQ(GameScreen.currentBgs, 1);  // still known, for saves and scripts
  // The one entry is the route's step sound, which shows that effects still play while both music
  // handles stay 0.
  ASSERT_EQ(GameSound.seQueueHandles.size(), 1u);
  KitSoundState s;
  ASSERT_TRUE(GetKitSoundState(GameSound.seQueueHandles[0], &s));
  EXPECT_TRUE(s.playing);
}

// The real program, headless, writing what it mixed: the map's music is heard.
TEST_F(GameAudio, TheProgramMixesTheMapMusic) {
  TempFolder folder;
  BuildGameFolder(Description({script::Wait(30)}), folder.path());
  // The program runs as a separate process for 30 frames, so its result can be checked only
  // through the exit code and the file it wrote into the game folder.
  const GameRunResult r = RunGameBinary(folder.path(), 30, {{"VESK_AUDIO_WAV", "mixed.wav"}});
  ASSERT_EQ(r.process.exitCode, 0) << r.process.output;
  std::ifstream in(folder.path() / "mixed.wav", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  float loudest = 0;
  // The samples start 8 bytes after the chunk name is found: 4 for the name and 4 for the chunk
  // size. Each is read as a 4-byte float, and the loop condition leaves out an incomplete one at
  // the end.
  for (size_t at = data + 8; at + 4 <= bytes.size(); at += 4) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    loudest = std::max(loudest, std::fabs(v));
  }
  // A peak above 0.05 rules out silence, and one of at most 1.0 shows that the mix stays within
  // full scale.
  EXPECT_GT(loudest, 0.05f);
  EXPECT_LE(loudest, 1.0f);
}

}  // namespace
}  // namespace sound_test
