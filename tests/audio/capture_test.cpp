// What was mixed, written to a WAV file (VESK_AUDIO_WAV), in process and from
// the game binary.
#include <filesystem>
#include <fstream>

#include "audio_fixture.h"
#include "support/temp_folder.h"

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
