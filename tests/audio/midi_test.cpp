// The MIDI binding: the tempo map, malformed files, the missing path, and real
// playback through FluidSynth with the TimGM6mb soundfont.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio_fixture.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "platform/sound/midi_synth.h"
#include "platform/sound/smf_tempo_map.h"
#include "sound/midi_library.h"

namespace audio_test {
namespace {

constexpr char kSoundfont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// 120 bpm for four quarters (2000 ms), then 60 bpm; a note every quarter on a
// lead synth, one on the drums.
std::vector<uint8_t> Song(int endTick = 3840) {
  json notes = json::array();
  for (int tick = 0; tick < 3840; tick += 480) notes.push_back({{"tick", tick}, {"length", 480}, {"key", 69}});
  return Build({{"format", "midi"},
                {"division", 480},
                {"tempos", json::array({{{"tick", 0}, {"bpm", 120}}, {{"tick", 1920}, {"bpm", 60}}})},
                {"tracks", json::array({{{"channel", 0},
                                         {"program", 80},
                                         {"notes", notes}},
                                        {{"channel", 9},
                                         {"notes", json::array({{{"tick", 0}, {"length", 240}, {"key", 38}}})}}})},
                {"end_tick", endTick}});
}

// A song of `tracks` tracks in all (its tempo track counted), one note each.
std::vector<uint8_t> SongOfTracks(int tracks) {
  json list = json::array();
  for (int t = 1; t < tracks; ++t)
    list.push_back({{"channel", t % 9}, {"notes", json::array({{{"tick", 0}, {"length", 480}, {"key", 60}}})}});
  return Build({{"format", "midi"}, {"division", 480}, {"tempos", json::array({{{"tick", 0}, {"bpm", 120}}})},
                {"tracks", list}});
}

int32_t Field(const uint8_t* record, int index) {
  int32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | record[index * 4 + i];
  return v;
}

int PositionMs() {
  uint8_t status[MIDI_PLAYER_STATUS_BYTES] = {};
  MidiLibrary::GetPlayerStatus(status, sizeof status);
  return Field(status, 2);
}

TEST(MidiTempoMap, TicksAndMillisecondsFollowEveryTempoChange) {
  SmfTempoMap map;
  const std::vector<uint8_t> song = Song();
  ASSERT_TRUE(map.Read(song.data(), song.size()));
  EXPECT_EQ(map.Tracks(), 3);
  EXPECT_EQ(map.LengthTicks(), 3840);
  EXPECT_EQ(map.LengthMs(), 6000);
  struct Case {
    int64_t tick, ms;
  } cases[] = {{0, 0}, {480, 500}, {1920, 2000}, {2400, 3000}, {2160, 2500}, {3840, 6000}};
  for (const Case& c : cases) {
    EXPECT_EQ(map.MsAtTick(c.tick), c.ms) << c.tick;
    EXPECT_EQ(map.TickAtMs(c.ms), c.tick) << c.ms;
  }
}

TEST(MidiTempoMap, MalformedFilesAreRefused) {
  const std::vector<uint8_t> song = Song();
  std::vector<std::vector<uint8_t>> bad = {
      {},
      std::vector<uint8_t>(song.begin(), song.begin() + 13),   // header cut
      std::vector<uint8_t>(song.begin(), song.begin() + 30),   // track shorter than it says
      std::vector<uint8_t>(song.begin(), song.begin() + 14),   // no track
  };
  std::vector<uint8_t> runningStatusFirst = song;
  runningStatusFirst[22 + 1] = 0x40;  // the first event of track 1 without a status
  bad.push_back(runningStatusFirst);
  std::vector<uint8_t> hugeLength = song;
  hugeLength[18] = 0x7F;  // track 1's length far past the file
  bad.push_back(hugeLength);
  for (size_t i = 0; i < bad.size(); ++i) {
    SmfTempoMap map;
    EXPECT_FALSE(map.Read(bad[i].data(), bad[i].size())) << i;
  }
}

class MidiTest : public AudioTest {
 protected:
  void SetUp() override {
    setenv("VESK_SOUNDFONT", kSoundfont, 1);
    AudioTest::SetUp();
  }
  void TearDown() override {
    AudioTest::TearDown();
    unsetenv("VESK_SOUNDFONT");
  }
};

// Without a soundfont nothing is said at start-up (the soundfont is read when
// the first song plays); then the song plays on unheard, its position moving
// as with a soundfont, and standard error says once what was tried and which
// package provides one.
TEST_F(MidiTest, WithoutASoundfontSongsPlayOnUnheardAndTheNoticeNamesTheFileOnce) {
  setenv("VESK_SOUNDFONT", "/nonexistent.sf2", 1);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(MidiLibrary::Load(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::vector<uint8_t> song = Song();
  ASSERT_EQ(MidiLibrary::AddListFromMemory(song.data(), song.size(), 1), MIDI_LIBRARY_OK);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(MidiLibrary::Play(1, 0, 0), MIDI_LIBRARY_OK);
  MixFrames(KIT_MIX_RATE / 2);
  EXPECT_NEAR(PositionMs(), 500, 30);
  ASSERT_EQ(MidiLibrary::Play(1, 0, 0), MIDI_LIBRARY_OK);
  MixFrames(KIT_MIX_RATE / 10);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const size_t named = said.find("/nonexistent.sf2");
  ASSERT_NE(named, std::string::npos) << said;
  EXPECT_EQ(said.find("/nonexistent.sf2", named + 1), std::string::npos) << "said twice:\n" << said;
  for (const char* package : {"fluid-soundfont-gm", "timgm6mb-soundfont"})
    EXPECT_NE(said.find(package), std::string::npos) << package << "\n" << said;
  for (float v : Mixed()) ASSERT_LT(std::fabs(v), 1e-6f);  // the effects' own noise at most
}

// While no sound goes anywhere (no device, nothing recorded) a missing
// soundfont is not worth a word.
TEST_F(MidiTest, WithoutASoundfontAndWithoutSoundNothingIsSaid) {
  setenv("VESK_SOUNDFONT", "/nonexistent.sf2", 1);
  KeepKitMixedAudio(false);
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = Song();
  ASSERT_EQ(MidiLibrary::AddListFromMemory(song.data(), song.size(), 1), MIDI_LIBRARY_OK);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(MidiLibrary::Play(1, 0, 0), MIDI_LIBRARY_OK);
  MixFrames(KIT_MIX_RATE / 10);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(MidiTest, ASongSoundsAndItsLengthAndPositionAreInSongTime) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  EXPECT_EQ(MidiLibrary::Load(), 0);  // a second load does nothing
  const std::vector<uint8_t> song = Song();
  ASSERT_EQ(MidiLibrary::AddListFromMemory(song.data(), song.size(), 4), MIDI_LIBRARY_OK);
  uint8_t info[MIDI_SMF_INFORMATION_BYTES] = {};
  ASSERT_EQ(MidiLibrary::GetSmfInformation(info, sizeof info, 4), MIDI_LIBRARY_OK);
  EXPECT_EQ(Field(info, 1), 6000);

  // Started after the tempo change: 2500 ms is tick 2160.
  const int64_t at = KitMixedFrames();
  MidiLibrary::SetMasterVolume(0);
  ASSERT_EQ(MidiLibrary::Play(4, 2500, 0), MIDI_LIBRARY_OK);
  EXPECT_EQ(PositionMs(), 2500);
  MixFrames(KIT_MIX_RATE / 2);
  EXPECT_NEAR(PositionMs(), 3000, 30);
  MixFrames(KIT_MIX_RATE / 2);  // the note of tick 2400 (3000 ms) sounds
  float peak = 0;
  for (size_t i = static_cast<size_t>(at * 2); i < Mixed().size(); ++i) peak = std::max(peak, std::fabs(Mixed()[i]));
  EXPECT_GT(peak, 0.01f);
}

TEST_F(MidiTest, VolumeMinus127IsSilent) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = Song();
  MidiLibrary::AddListFromMemory(song.data(), song.size(), 1);
  MidiLibrary::SetMasterVolume(-127);
  const int64_t at = KitMixedFrames();
  MidiLibrary::Play(1, 0, 0);
  MixFrames(KIT_MIX_RATE / 4);
  for (size_t i = static_cast<size_t>(at * 2); i < Mixed().size(); ++i) ASSERT_EQ(Mixed()[i], 0.0f) << i;
}

TEST_F(MidiTest, PauseHoldsThePositionAndRestartGoesOn) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = Song();
  MidiLibrary::AddListFromMemory(song.data(), song.size(), 1);
  MidiLibrary::Play(1, 0, 0);
  MixFrames(KIT_MIX_RATE / 2);
  MidiLibrary::Pause();
  const int held = PositionMs();
  EXPECT_NEAR(held, 500, 30);
  MixFrames(KIT_MIX_RATE);
  EXPECT_EQ(PositionMs(), held);
  uint8_t status[MIDI_PLAYER_STATUS_BYTES] = {};
  MidiLibrary::GetPlayerStatus(status, sizeof status);
  EXPECT_EQ(Field(status, 0), MIDI_SYNTH_PAUSED);
  MidiLibrary::Restart();
  MixFrames(KIT_MIX_RATE / 2);
  EXPECT_NEAR(PositionMs(), held + 500, 30);
  MidiLibrary::Stop();
  EXPECT_EQ(PositionMs(), 0);
}

TEST_F(MidiTest, TempoTwoHalvesTheTimeToTheEnd) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = Song();
  MidiLibrary::AddListFromMemory(song.data(), song.size(), 1);
  MidiLibrary::SetMasterTempo(2.0f);
  MidiLibrary::SetMasterTempo(0.0f);                  // refused
  MidiLibrary::SetMasterTempo(std::nanf(""));         // refused
  MidiLibrary::Play(1, 0, 0);
  MixFrames(KIT_MIX_RATE / 2);
  // Half a second of real time is a second of song time (120 bpm: tick 960).
  EXPECT_NEAR(PositionMs(), 1000, 40);
}

// A quarter second of one channel's notes, from a fresh program each time so
// that nothing of an earlier render lingers.
std::vector<float> Render(int channel, int keyShift) {
  ResetProgramState();
  EXPECT_EQ(FreshProgramWithKit(), 0);
  KeepKitMixedAudio(true);
  EXPECT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song =
      Build({{"format", "midi"},
             {"tracks", json::array({{{"channel", channel},
                                      {"notes", json::array({{{"tick", 0}, {"key", 40}}, {{"tick", 0}, {"key", 45}}})}}})}});
  MidiLibrary::AddListFromMemory(song.data(), song.size(), 1);
  MidiLibrary::Play(1, 0, keyShift);
  MixFrames(KIT_MIX_RATE / 4);
  return KitMixedAudio();
}

TEST_F(MidiTest, TheKeyShiftMovesEveryChannelButTheDrums) {
  EXPECT_EQ(Render(9, 0), Render(9, 7));
  EXPECT_NE(Render(0, 0), Render(0, 7));
  EXPECT_EQ(Render(0, 7), Render(0, 7));  // rendering repeats exactly
}

TEST_F(MidiTest, ASongLoopsToItsStartAtItsEnd) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = Song(960);  // the notes run to tick 3840: 6000 ms
  MidiLibrary::AddListFromMemory(song.data(), song.size(), 1);
  MidiLibrary::Play(1, 5000, 0);
  MixFrames(KIT_MIX_RATE * 3 / 2);
  EXPECT_NEAR(PositionMs(), 500, 60);
}

// Only the sanitizers and the time limit judge this run, yet its song is no
// seed for the MIDI fuzz target: that target stops a song before it pumps the
// audio, so it never mixes while the player holds a song it refused, which is
// where a hang would be.
TEST_F(MidiTest, ASongThePlayerCannotLoadNeverHangsTheMixer) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  // The second chunk is no track: the player refuses what the reader skips.
  std::vector<uint8_t> song = Song();
  const std::vector<uint8_t> track = {'M', 'T', 'r', 'k'};
  auto second = std::search(song.begin() + 15, song.end(), track.begin(), track.end());
  ASSERT_NE(second, song.end());
  second[1] = 'Z';
  if (MidiLibrary::AddListFromMemory(song.data(), song.size(), 1) == MIDI_LIBRARY_OK) MidiLibrary::Play(1, 0, 0);
  MixFrames(KIT_MIX_RATE / 10);
  SUCCEED();
}

// The synthesiser's player loads no more tracks than the limit: a larger song
// is refused when it is registered, with its name and its track count.
TEST_F(MidiTest, ASongOfMoreTracksThanThePlayerLoadsIsRefused) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  struct Case {
    int tracks;
    int result;
  } cases[] = {{MIDI_SYNTH_TRACK_LIMIT, MIDI_LIBRARY_OK},
               {MIDI_SYNTH_TRACK_LIMIT + 1, MIDI_LIBRARY_TOO_MANY_TRACKS},
               {2000, MIDI_LIBRARY_TOO_MANY_TRACKS}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> song = SongOfTracks(c.tracks);
    EXPECT_EQ(MidiLibrary::AddListFromMemory(song.data(), song.size(), 1), c.result) << c.tracks;
  }
}

// A song the player fails to load (here: past its track limit, with the
// tracks before the limit loaded) ends the playing; it is not loaded anew in
// every block.
TEST_F(MidiTest, ASongThePlayerFailsToLoadStopsThePlaying) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = SongOfTracks(MIDI_SYNTH_TRACK_LIMIT * 2);
  MidiSynthPlay(std::make_shared<const std::vector<uint8_t>>(song), 0, 0);
  MixFrames(KIT_MIX_RATE / 10);
  EXPECT_EQ(MidiSynthStateNow(), MIDI_SYNTH_STOPPED);
}

TEST_F(MidiTest, AMalformedSongIsRefusedAndItsIdPlaysNothing) {
  ASSERT_EQ(MidiLibrary::Load(), 0);
  const std::vector<uint8_t> song = Song();
  EXPECT_EQ(MidiLibrary::AddListFromMemory(song.data(), 30, 2), MIDI_LIBRARY_FAILED);
  EXPECT_EQ(MidiLibrary::Play(2, 0, 0), MIDI_LIBRARY_FAILED);
  uint8_t status[MIDI_PLAYER_STATUS_BYTES] = {};
  MidiLibrary::GetPlayerStatus(status, sizeof status);
  EXPECT_EQ(Field(status, 0), MIDI_SYNTH_STOPPED);
  // A song removed from the list is gone; the list empties whole.
  MidiLibrary::AddListFromMemory(song.data(), song.size(), 3);
  MidiLibrary::DeleteListItem(3);
  EXPECT_EQ(MidiLibrary::Play(3, 0, 0), MIDI_LIBRARY_FAILED);
}

}  // namespace
}  // namespace audio_test
