// The sdl back end with SDL's dummy audio driver: its callback mixes on its own
// thread while the game thread plays, duplicates and deletes sounds.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_fixture.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace audio_test {
namespace {

TEST(SdlAudioDevice, SoundsComeAndGoWhileTheCallbackRuns) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  FreshProgram();
  SelectKitBackend(KitBackend::Sdl);
  if (InitKit() != 0) GTEST_SKIP() << "SDL cannot start here";
  const std::vector<uint8_t> image = Wav(json::array({Tone("sine", 440, 2400)}), 44100);
  SetCreateSoundDataType(KIT_SOUND_COMPRESSED);
  const int streamed = MakeSound(Ogg(json::array({Tone("sine", 440, 48000)})));
  StartSoundPlayback(streamed, KIT_PLAY_LOOP, 1);
  SetCreateSoundDataType(KIT_SOUND_DECODED);
  const int first = MakeSound(image);
  ASSERT_GT(first, 0);
  std::vector<int> live;
  for (int round = 0; round < 300; ++round) {
    const int h = round % 3 == 0 ? MakeSound(image) : DuplicateSound(first);
    ASSERT_GT(h, 0);
    SetSoundFrequency(h, 30000 + round * 100);
    ASSERT_EQ(StartSoundPlayback(h, round % 2 ? KIT_PLAY_LOOP : KIT_PLAY_ONCE, 1), 0);
    EXPECT_EQ(CheckSoundPlaying(h), 1);  // playing at once, whatever the callback has done
    live.push_back(h);
    if (live.size() > 20) {
      DeleteSound(live.front());
      live.erase(live.begin());
    }
    SetSoundPositionSamples(streamed, round * 100);
    if (round % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PumpWindowMessages();
  }
  DeleteAllSounds(0);
  EXPECT_EQ(CountKitSounds(), 0);
  // The device's callback, not the game thread, made frames meanwhile.
  const int64_t before = KitMixedFrames();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GT(KitMixedFrames(), before);
  ResetProgramState();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace audio_test
