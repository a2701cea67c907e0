// The music and background sound a map starts when the player arrives:
// numbers that keep what plays, sounds given by file name, and the volume
// every kind gets again.
#include "sound/sound_fixture.h"

#include <functional>

#include "mapworld/game_map.h"

namespace sound_test {
namespace {

class MapAudio : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    UseMapZero();
    BuildTone("wind.wav");
  }
  static void MapRow(int32_t music, int32_t background, const std::string& backgroundFile = "") {
    SystemDatabase.SetNumber(0, 0, 1, music);
    SystemDatabase.SetNumber(0, 0, 2, background);
    SystemDatabase.SetString(0, 0, 6, backgroundFile);
  }
};

TEST_F(MapAudio, NumbersBelowMinusOneKeepWhatPlaysAndSetTheVolumeAgain) {
  const struct {
    const char* what;
    std::function<void()> before;  // what plays when the map starts its audio
    int32_t music, background;
    std::string backgroundFile;
    int32_t bgm, bgs;  // playing afterwards
    int bgmLevel, bgsLevel;  // -1: not looked at
  } cases[] = {
      {"music -5 keeps its row and takes the volume in force",
       [] {
         ToneRow(SOUND_KIND_BGM, 1);
         GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
         GameSystem.sound.musicVolumeInForce = 40;
       },
       -5, -2, "", 1, -1, 40, -1},
      {"background sound -4 likewise",
       [] {
         ToneRow(SOUND_KIND_BGS, 2);
         GameSound.Play(SOUND_KIND_BGS, 2, 0, 0, 0);
         GameSystem.sound.backgroundSoundVolumeInForce = 30;
       },
       -2, -4, "", -1, 2, -1, 30},
      // The name answers that there is nothing more to play; while the sound in
      // force is one given by name that answer is skipped, so it plays on.
      {"a sound by name already playing there goes on",
       [] {
         MapRow(-2, -3, "wind.wav");
         GameMap.PlayMapAudio();
       },
       -2, -3, "wind.wav", -1, kFirstSpare, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.before();
    MapRow(c.music, c.background, c.backgroundFile);
    GameMap.PlayMapAudio();
    EXPECT_EQ(GameScreen.currentBgm, c.bgm);
    EXPECT_EQ(GameScreen.currentBgs, c.bgs);
    if (c.bgmLevel >= 0) { EXPECT_EQ(GameSound.music.level, c.bgmLevel); }
    if (c.bgsLevel >= 0) { EXPECT_EQ(GameSound.backgroundSound.level, c.bgsLevel); }
    TearDown();
  }
}

}  // namespace
}  // namespace sound_test
