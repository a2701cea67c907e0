// A map that keeps the music playing ("as it is") brings that music back to
// the volume in force: a play whose file was missing may have left it at the
// failed row's own volume.
#include "sound/sound_fixture.h"

#include "mapworld/game_map.h"

namespace sound_test {
namespace {

class MapKeepsMusic : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    UseMapZero();
  }
  // The sound command's play of a row by number, with no fade.
  static Data_EventCommand PlayRow(int kind, int row) { return Cmd(CMD_SOUND, {kind << 4 | row << 8, 0}); }
  // One frame: the main interpreter, then the sound manager.
  void FrameWithSound() {
    Frame();
    GameSound.Update();
  }
  // The player arrives on map 0 whose music and background sound are these numbers.
  void ArriveOnMap(int32_t music, int32_t background) {
    SystemDatabase.SetNumber(0, 0, 1, music);
    SystemDatabase.SetNumber(0, 0, 2, background);
    GameMap.PlayMapAudio();
  }
};

TEST_F(MapKeepsMusic, FailedPlayAtThirtyThenMapAsItIsRestoresTheVolumeInForce) {
  const struct {
    const char* what;
    int kind;
    int32_t music, background;  // the map's numbers on arrival
  } cases[] = {
      {"music, map -2", SOUND_KIND_BGM, -2, -2},
      {"music, map -7", SOUND_KIND_BGM, -7, -2},
      {"background sound, map -2", SOUND_KIND_BGS, -2, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ToneRow(c.kind, 1);                       // volume 0: 100 %
    SetRow(c.kind, 3, "missing.wav", 30);     // a row whose file is not there
    Common(0, {PlayRow(c.kind, 1), Cmd(CMD_WAIT, {2}), PlayRow(c.kind, 3)});
    Start(0);
    for (int i = 0; i < 6; ++i) FrameWithSound();
    const int handle = Handle(c.kind, 1);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(Playing(handle));
    ASSERT_EQ(Volume(handle), 75);  // 30 % of the kit's 250: the failed row's volume reached the tone
    ArriveOnMap(c.music, c.background);
    for (int i = 0; i < 8; ++i) FrameWithSound();
    EXPECT_TRUE(Playing(handle));
    EXPECT_EQ(Volume(handle), 250);
    TearDown();
  }
}

}  // namespace
}  // namespace sound_test
