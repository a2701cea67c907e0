// MIDI music rows through the binding (FluidSynth with the installed General
// MIDI soundfont), and the volume and tempo changes that system variables make.
#include "sound/sound_fixture.h"

#include <cstring>

#include "gamebuild.h"
#include "gamedata/startup_values.h"
#include "platform/sound/midi_synth.h"
#include "sound/midi_library.h"

namespace sound_test {
namespace {

int32_t StatusField(int index) {
  uint8_t status[MIDI_PLAYER_STATUS_BYTES] = {};
  MidiLibrary::GetPlayerStatus(status, sizeof status);
  int32_t v;
  std::memcpy(&v, status + 4 * index, 4);
  return v;
}

class MidiMusic : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    setenv("VESK_SOUNDFONT", "/usr/share/sounds/sf2/TimGM6mb.sf2", 1);
    if (MidiLibrary::Load() != 0) GTEST_SKIP() << "no MIDI synthesiser here";
    MidiAvailable = 1;
    const nlohmann::json song = nlohmann::json::parse(R"({"path": "Data/song.mid", "format": "midi",
        "tracks": [{"channel": 0, "notes": [{"tick": 0, "length": 3840, "key": 60}]}]})");
    const std::vector<uint8_t> bytes = gamebuild::BuildFile(song);
    std::ofstream("Data/song.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override {
    unsetenv("VESK_SOUNDFONT");
    SoundTest::TearDown();
  }
};

TEST_F(MidiMusic, RowsArePreparedAtTheFirstPlayAndPlayThroughTheBinding) {
  SetRow(SOUND_KIND_BGM, 3, "song.mid", 0, 0, 30);
  SetRow(SOUND_KIND_BGM, 4, "lost.mid");
  ToneRow(SOUND_KIND_BGM, 1);
  EXPECT_FALSE(GameSound.listsPrepared);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  EXPECT_EQ(GameSound.midiFlags[3], 1);
  EXPECT_EQ(GameSound.midiFlags[4], -1);
  EXPECT_EQ(GameSound.midiFlags[1], 0);
  EXPECT_EQ(GameSound.midiFlags.size(), static_cast<size_t>(kRows + 20));
  const int audio = GameSound.music.handle;

  GameSound.Play(SOUND_KIND_BGM, 3, 2, 0, 0);
  EXPECT_TRUE(GameSound.musicIsMidi);
  EXPECT_EQ(GameSound.music.handle, 0);
  EXPECT_EQ(GameSound.midiListId, 4);
  EXPECT_EQ(StatusField(0), 1);  // playing
  EXPECT_EQ(StatusField(1), 4);  // the song of row 3
  EXPECT_EQ(GameScreen.currentBgmFile, "song.mid");
  for (int i = 0; i < 4; ++i) GameSound.Update();
  EXPECT_FALSE(Exists(audio));  // the audio music faded out and was released

  // A missing MIDI row never plays; the song goes on.
  GameSound.Play(SOUND_KIND_BGM, 4, 0, 0, 0);
  EXPECT_EQ(StatusField(0), 1);

  // Silence pauses the player once the fade ends; a level brings it back.
  GameSound.Play(SOUND_KIND_BGM, 3, 0, 0, 0);
  GameSound.SetVolume(SOUND_KIND_BGM, 0);
  for (int i = 0; i < 4; ++i) GameSound.Update();
  EXPECT_EQ(GameSystem.sound.midiPaused, 1);
  EXPECT_EQ(StatusField(0), 2);
  GameSound.SetVolume(SOUND_KIND_BGM, 80);
  GameSound.Update();
  EXPECT_EQ(GameSystem.sound.midiPaused, 0);
  EXPECT_EQ(StatusField(0), 1);

  GameSound.Play(SOUND_KIND_BGM, -1, 0, 0, 0);
  GameSound.Update();
  GameSound.Update();
  EXPECT_EQ(StatusField(0), 0);
}

TEST_F(MidiMusic, SongGivenByNamePlaysFromItsSpareRowAndUpdatesInPlace) {
  const int row = GameSound.PlayFile(SOUND_KIND_BGM, 0, 0, 100, 100, 0, "song.mid");
  ASSERT_EQ(row, kFirstSpare);
  EXPECT_EQ(GameSound.midiFlags[row], 1);
  GameSound.Play(SOUND_KIND_BGM, row, 0, 0, 0);
  EXPECT_TRUE(GameSound.musicIsMidi);
  EXPECT_EQ(StatusField(1), row + 1);
  EXPECT_EQ(GameSound.PlayFile(SOUND_KIND_BGM, 0, 0, 50, 100, 0, "song.mid"), SOUND_PLAY_FILE_HANDLED);
  EXPECT_EQ(GameSound.music.level, 50);
  EXPECT_EQ(StatusField(0), 1);
}

// A MIDI file the binding cannot read stays silent, as a damaged sound file
// does, and is named once: as a row prepared at the first play and as a
// song given by name.
TEST_F(MidiMusic, AMidiFileThatCannotBeReadIsNamedOnce) {
  WriteBytes("empty.mid", "");
  WriteBytes("cut.mid", "MThd\0\0\0\x06\0\x01");
  nlohmann::json many = nlohmann::json::parse(R"({"path": "Data/many.mid", "format": "midi", "tracks": []})");
  for (int t = 0; t <= MIDI_SYNTH_TRACK_LIMIT; ++t)
    many["tracks"].push_back({{"channel", t % 9}, {"notes", nlohmann::json::array({{{"tick", 0}, {"length", 480}, {"key", 60}}})}});
  const std::vector<uint8_t> manyBytes = gamebuild::BuildFile(many);
  WriteBytes("many.mid", std::string(manyBytes.begin(), manyBytes.end()));
  SetRow(SOUND_KIND_BGM, 3, "empty.mid");
  ToneRow(SOUND_KIND_BGM, 1);
  ::testing::internal::CaptureStderr();
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  for (int i = 0; i < 2; ++i) GameSound.PlayFile(SOUND_KIND_BGM, 0, 0, 100, 100, 0, "cut.mid");
  for (int i = 0; i < 2; ++i) GameSound.PlayFile(SOUND_KIND_BGM, 0, 0, 100, 100, 0, "many.mid");
  const std::string tail = " holds no sound that can be played (empty, damaged or of another format)\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk-game: Data/empty.mid" + tail + "vesk-game: Data/cut.mid" + tail +
                "vesk-game: Data/many.mid has more than 128 tracks, more than the MIDI player plays: it stays silent\n");
}

TEST_F(MidiMusic, WithoutTheBindingMidiRowsStaySilent) {
  SetRow(SOUND_KIND_BGM, 3, "song.mid");
  MidiAvailable = 0;
  GameSound.Play(SOUND_KIND_BGM, 3, 0, 0, 0);
  EXPECT_FALSE(GameSound.musicIsMidi);
  EXPECT_EQ(StatusField(0), 0);
}

using ScriptVolume = SoundTest;

TEST_F(ScriptVolume, VolumeAndCorrectionFadeTheRunningMusic) {
  ToneRow(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Update();
  GameSound.Update();
  const int h = GameSound.music.handle;
  GameSound.SetVolume(SOUND_KIND_BGM, 40);
  EXPECT_EQ(GameSound.music.fadeCounter, 3);
  EXPECT_EQ(GameScreen.bgmVolume[0], 40);
  // From 100 % down to 40 %: (3 - c) / 3 x 40 + c x 100 / 3 (the second term whole).
  const int volumes[] = {250, 197, 147, 100};
  for (int v : volumes) {
    GameSound.Update();
    EXPECT_EQ(Volume(h), v);
  }
  GameScreen.bgmVolumeCorrection = 50;
  GameSound.ApplyVolumeCorrection(SOUND_KIND_BGM, 50);
  EXPECT_EQ(GameSound.music.level, 20);
  GameSound.Update();
  EXPECT_EQ(Volume(h), 50);

  GameSound.SetTempo(SOUND_KIND_BGM, 200);
  EXPECT_EQ(State(h).frequency, State(h).ownFrequency * 2);
  EXPECT_EQ(GameSound.music.tempo, 200);
}

// A correction scales the volume in force: the row's (0 counts as 100 %) or
// the one a script set last, which the map's music start takes again too.
TEST_F(ScriptVolume, CorrectionScalesTheVolumeInForce) {
  struct Case {
    const char* what;
    int kind;
    int rowVolume;
    int scriptVolume;  // 0: none set
    int correction;
    int volumeInForce;
    int level;
  };
  const Case cases[] = {
      {"music, row volume 0", SOUND_KIND_BGM, 0, 0, 80, 100, 80},
      {"background sound, row volume 0", SOUND_KIND_BGS, 0, 0, 80, 100, 80},
      {"background sound, row volume 60", SOUND_KIND_BGS, 60, 0, 50, 60, 30},
      {"music after a script volume", SOUND_KIND_BGM, 0, 40, 50, 40, 20},
      {"background sound after a script volume", SOUND_KIND_BGS, 70, 40, 50, 40, 20},
  };
  int row = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToneRow(c.kind, row, c.rowVolume);
    GameSound.Play(c.kind, row++, 0, 0, 0);
    GameSound.Update();
    GameSound.Update();
    if (c.scriptVolume != 0) GameSound.SetVolume(c.kind, c.scriptVolume);
    int32_t& correction = c.kind == SOUND_KIND_BGM ? GameScreen.bgmVolumeCorrection : GameScreen.bgsVolumeCorrection;
    correction = c.correction;
    GameSound.ApplyVolumeCorrection(c.kind, c.correction);
    EXPECT_EQ(GameSound.ChannelOf(c.kind).level, c.level);
    const int inForce = c.kind == SOUND_KIND_BGM ? GameSystem.sound.musicVolumeInForce
                                                 : GameSystem.sound.backgroundSoundVolumeInForce;
    EXPECT_EQ(inForce, c.volumeInForce);
    correction = 100;
    GameSound.Play(c.kind, -1, 0, 0, 0);
  }
}

// A correction during a fade changes only its target: the sound goes on
// rising from where the fade began, not from the level it had in force.
TEST_F(ScriptVolume, CorrectionDuringAFadeKeepsWhereTheFadeBegan) {
  for (int kind : {SOUND_KIND_BGM, SOUND_KIND_BGS}) {
    SCOPED_TRACE(kind);
    ToneRow(kind, 1);
    GameSound.Play(kind, 1, 10, 0, 0);
    const int h = Handle(kind, 1);
    for (int i = 0; i < 5; ++i) GameSound.Update();
    ASSERT_EQ(GameSound.ChannelOf(kind).fadeCounter, 6);
    int32_t& correction = kind == SOUND_KIND_BGM ? GameScreen.bgmVolumeCorrection : GameScreen.bgsVolumeCorrection;
    correction = 50;
    GameSound.ApplyVolumeCorrection(kind, 50);
    // (11 - 6) / 11 x 50 + 6 x 0 / 11 = 22.7 percent.
    GameSound.Update();
    EXPECT_EQ(Volume(h), 55);
    for (int i = 0; i < 6; ++i) GameSound.Update();
    EXPECT_EQ(Volume(h), 125);
    correction = 100;
    GameSound.Play(kind, -1, 0, 0, 0);
  }
}

}  // namespace
}  // namespace sound_test
