// What was mixed, written to a WAV file (VESK_AUDIO_WAV), in process and from
// the game binary.
#include <filesystem>
#include <fstream>

#include "audio_fixture.h"
#include "support/temp_folder.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace audio_test {
namespace {

TEST_F(AudioTest, TheCaptureHoldsExactlyWhatWasMixed) {
  TempFolder folder;
  std::string why;
  KeepKitMixedAudio(true);  // from the capture's start
  ASSERT_TRUE(StartKitAudioCapture(folder / "out.wav", &why)) << why;
  const int h = MakeSound(Wav(json::array({Tone("saw", 300, 9600)}), 44100, 2));
  StartSoundPlayback(h, KIT_PLAY_LOOP, 1);
  MixFrames(30000);
  ASSERT_TRUE(FinishKitAudioCapture(&why)) << why;
  int channels = 0;
  const std::vector<float> captured = Decode(ReadAll(folder / "out.wav"), &channels);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(captured, Mixed());
  EXPECT_GE(captured.size(), 60000u);
  // Finishing again, with no capture running, is fine.
  EXPECT_TRUE(FinishKitAudioCapture(&why));
}

// The process a game's restart starts goes on in the file the one before
// finished: one WAV, with a header that counts both. A file that is not such a
// finished capture is started anew.
TEST_F(AudioTest, AnAppendedCaptureGoesOnInTheFileTheRunBeforeFinished) {
  const std::string kFinishedCapture = "<finished capture>";
  const struct {
    const char* what;
    std::string before;  // the file's content before the second capture
  } cases[] = {{"after a finished capture", kFinishedCapture},
               {"no file", ""},
               {"a file of something else", "RIFF, but not our kind of file at all, long enough to read"}};
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string wav = folder / "run.wav";
    std::string why;
    const int h = MakeSound(Wav(json::array({Tone("saw", 300, 9600)}), 44100, 2));
    StartSoundPlayback(h, KIT_PLAY_LOOP, 1);
    std::vector<float> first;
    if (c.before == kFinishedCapture) {
      ASSERT_TRUE(StartKitAudioCapture(wav, &why)) << why;
      MixFrames(20000);
      ASSERT_TRUE(FinishKitAudioCapture(&why)) << why;
      first = Decode(ReadAll(wav));
      ASSERT_GE(first.size(), 40000u);
    } else if (!c.before.empty()) {
      std::ofstream(wav, std::ios::binary) << c.before;
    }
    KeepKitMixedAudio(true);
    ASSERT_TRUE(StartKitAudioCapture(wav, &why, true)) << c.what << ": " << why;
    MixFrames(10000);
    ASSERT_TRUE(FinishKitAudioCapture(&why)) << why;
    std::vector<float> expected = first;
    expected.insert(expected.end(), Mixed().begin(), Mixed().end());
    EXPECT_EQ(Decode(ReadAll(wav)), expected) << c.what;
    KeepKitMixedAudio(false);
    DeleteAllSounds(0);
  }
}

TEST_F(AudioTest, AnUnwritableCaptureIsReported) {
  std::string why;
  EXPECT_FALSE(StartKitAudioCapture("/nonexistent-folder/out.wav", &why));
  EXPECT_NE(why.find("/nonexistent-folder/out.wav"), std::string::npos);
}

TEST(AudioCapture, TheGameWritesItsMixAndFailsOnAnUnwritableFile) {
  TempFolder game;
  BuildGameFolder(json::object(), game.path());
  const std::string wav = game / "run.wav";
  GameRunResult ok = RunGameBinary(game.path(), 30, {{"VESK_AUDIO_WAV", wav}, {"VESK_SOUNDFONT", "/nonexistent.sf2"}});
  EXPECT_EQ(ok.process.exitCode, 0) << ok.process.output;
  const std::vector<float> mixed = Decode(ReadAll(wav));
  EXPECT_GT(mixed.size(), 0u);  // half a second of frames at 60 a second, and the start-up

  GameRunResult bad = RunGameBinary(game.path(), 30, {{"VESK_AUDIO_WAV", "/nonexistent-folder/x.wav"}});
  EXPECT_NE(bad.process.exitCode, 0);
  EXPECT_NE(bad.process.output.find("VESK_AUDIO_WAV"), std::string::npos) << bad.process.output;
}

}  // namespace
}  // namespace audio_test
