// The sound command and the speech command, run by the main interpreter.
#include "sound/sound_fixture.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace sound_test {
namespace {

class SoundCommands : public SoundTest {
 protected:
  // Runs the list as common event 0 for one frame, with a last command that sets V to 1 as a
  // marker. The ASSERT fails if a command halts the event or spills into a second frame. It leaves
  // only Run, so the calling test still goes on to its own checks.
  void Run(EventCommandList commands) {
    commands.push_back(Set(V, 1));
    Common(0, std::move(commands));
    Start(0);
    Frames(1);
    ASSERT_EQ(Var(0), 1);  // the commands continue in the same frame
  }
  // Bits of the command's first argument.
  static int32_t Bits(int operation, int kind, int row = 0, int source = 0) {
    // Operation takes bits 0 to 3, kind bits 4 to 7, row bits 8 to 23 and source the top byte.
    // Bits(1, 3, 1) is 1 + 48 + 256 = 305. Nothing is masked, so a value too large for its field
    // would change the next one.
    return operation | kind << 4 | row << 8 | source << 24;
  }
};

TEST_F(SoundCommands, PlayByNumberValueAndFileName) {
  ToneRow(SOUND_KIND_BGM, 2);
  ToneRow(SOUND_KIND_BGS, 3);
  BuildTone("sfx7.wav");
  // Source 0 takes the row from the bits, source 1 from a variable (V + 3 holds 3, so row 3), and
  // source 2 from a file name, where \v[5] becomes 7 and gives sfx7.wav.
  Run({Set(V + 3, 3), Set(V + 5, 7),
       Cmd(CMD_SOUND, {Bits(0, SOUND_KIND_BGM, 2), 0}),
       Cmd(CMD_SOUND, {Bits(0, SOUND_KIND_BGS, 0, 1), 0, V + 3}),
       Cmd(CMD_SOUND, {Bits(0, SOUND_KIND_SE, 0, 2), 0, 0, 0, 60, 0, 0}, 0, {"sfx\\v[5].wav"})});
  EXPECT_EQ(GameScreen.currentBgm, 2);
  EXPECT_EQ(GameScreen.currentBgs, 3);
  // An effect given by name is written into the first spare row, and its queue entry uses that
  // row's handle.
  EXPECT_EQ(SystemDatabase.GetString(3, kFirstSpare, 0), "sfx7.wav");
  EXPECT_EQ(SystemDatabase.GetNumber(3, kFirstSpare, 1), 60);
  EXPECT_EQ(SystemDatabase.GetNumber(3, kFirstSpare, 2), 100);  // 0 means 100
  ASSERT_EQ(GameSound.seQueueHandles.size(), 1u);
  EXPECT_EQ(GameSound.seQueueHandles[0], Handle(SOUND_KIND_SE, kFirstSpare));
}

TEST_F(SoundCommands, MusicByFileNameTakesItsValues) {
  BuildTone("theme.wav");
  Run({Cmd(CMD_SOUND, {Bits(0, SOUND_KIND_BGM, 0, 2), 10, 0, 0, 80, 150, 300}, 0, {"theme.wav"})});
  EXPECT_EQ(GameScreen.currentBgm, kFirstSpare);
  EXPECT_EQ(GameScreen.currentBgmFile, "theme.wav");
  EXPECT_EQ(GameScreen.bgmVolume[0], 80);
  EXPECT_EQ(GameScreen.bgmVolume[1], 150);
  EXPECT_EQ(GameScreen.bgmVolume[2], 300);
  EXPECT_EQ(GameSound.music.fadeCounter, 11);
}

TEST_F(SoundCommands, EffectChannelPreloadReleaseAndUnload) {
  ToneRow(SOUND_KIND_SE, 1);
  ToneRow(SOUND_KIND_SE, 2);
  // Operation 1 only loads the row; the queue check after the next Run would show a second entry
  // if it also played.
  Run({Cmd(CMD_SOUND, {Bits(1, SOUND_KIND_SE, 2), 0})});
  EXPECT_NE(Handle(SOUND_KIND_SE, 2), 0);
  Run({Cmd(CMD_SOUND, {Bits(0, SOUND_KIND_SE, 1), 4, 0, 0, 0, 0, 9})});
  EXPECT_EQ(GameSound.seQueueIds, std::vector<int>{9});
  EXPECT_EQ(GameSound.seQueueDelays, std::vector<int>{4});
  Run({Cmd(CMD_SOUND, {Bits(2, SOUND_KIND_SE, 2), 0})});
  EXPECT_EQ(Handle(SOUND_KIND_SE, 2), 0);
  // Operation 2 has just freed row 2, so it is loaded again to give operation 3, which names no
  // row, something to unload.
  GameSound.LoadSystemSound(SOUND_KIND_SE, 2);
  const int queued = GameSound.seQueueHandles[0];
  Run({Cmd(CMD_SOUND, {Bits(3, SOUND_KIND_SE), 0})});
  EXPECT_EQ(Handle(SOUND_KIND_SE, 2), 0);
  // The channel's duplicate waits in the queue; the row's own sound is idle.
  EXPECT_EQ(Handle(SOUND_KIND_SE, 1), 0);
  EXPECT_EQ(GameSound.seQueueHandles, std::vector<int>{queued});
  EXPECT_TRUE(Exists(queued));
}

TEST_F(SoundCommands, InitializeStopsAndResetsWithoutPlaying) {
  ToneRow(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  // INITIALIZE in place of a file name is an order to stop and reset, so it must not end up in the
  // spare row as a file.
  Run({Cmd(CMD_SOUND, {Bits(0, SOUND_KIND_BGM, 0, 2), 0}, 0, {"INITIALIZE"})});
  EXPECT_EQ(GameScreen.currentBgm, -1);
  EXPECT_EQ(CountKitSounds(), 0);
  EXPECT_TRUE(SystemDatabase.GetString(1, kFirstSpare, 0).empty());
}

TEST_F(SoundCommands, KindBeyondTheThreeDoesNothing) {
  ToneRow(SOUND_KIND_BGM, 1);
  BuildTone("x.wav");
  // Kind 3 is the first one out of range and 15 the largest that fits the four bits; play, preload
  // and release are all tried.
  Run({Cmd(CMD_SOUND, {Bits(0, 15, 1), 0}), Cmd(CMD_SOUND, {Bits(0, 9, 0, 2), 0}, 0, {"x.wav"}),
       Cmd(CMD_SOUND, {Bits(1, 3, 1), 0}), Cmd(CMD_SOUND, {Bits(2, 4, 1), 0})});
  EXPECT_EQ(CountKitSounds(), 0);
  EXPECT_EQ(GameScreen.currentBgm, -1);
}

TEST_F(SoundCommands, SpeechReportsThatItIsWithdrawn) {
  Run({Cmd(CMD_SYNTH_SPEECH, {1, 2, 3})});
  const std::string log = ErrorLog();
  // The expected text goes through TranslateText too, so the check does not depend on the language
  // in use.
  EXPECT_NE(log.find(std::string(TranslateText(
                         "【合成音声】＜エラー＞ VESK ZUVuvareVer2.00より、合成音声機能は使用できなくなりました。")) +
                     "\r\n" + TranslateText("この処理は実行されません。") + "\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace sound_test
