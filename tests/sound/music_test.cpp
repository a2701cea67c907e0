// Music and background sound through Play and Update on the headless kit:
// fades and cross-fades, restarts, corrections, the sound mode.
#include "sound/sound_fixture.h"

#include <climits>

#include "gamedata/basic_data.h"
#include "platform/kit_core_for_tests.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace sound_test {
namespace {

using Music = SoundTest;

// A fade of n frames sets the counter to n + 1 and needs n + 2 updates: 30 gives 31 and 32. The
// old music keeps sounding under its own handle until the last update releases it and clears its
// row.
TEST_F(Music, CrossFadeOfThirtyFramesRunsThirtyTwoUpdates) {
  ToneRow(SOUND_KIND_BGM, 1);
  ToneRow(SOUND_KIND_BGM, 3);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Update();
  GameSound.Update();
  const int first = Handle(SOUND_KIND_BGM, 1);
  ASSERT_EQ(Volume(first), 250);

  GameSound.Play(SOUND_KIND_BGM, 3, 30, 0, 0);
  const int second = Handle(SOUND_KIND_BGM, 3);
  EXPECT_EQ(GameSound.music.fadeCounter, 31);
  EXPECT_TRUE(Playing(second));
  struct Step {
    int update;
    int oldVolume;  // -1: the old music is released
    int newVolume;
  };
  // out = trunc(c / 31 x 100), in = (31 - c) / 31 x 100; kit volume = trunc(percent x 2.5).
  const Step steps[] = {{1, 250, 0}, {16, 127, 120}, {31, 7, 240}, {32, -1, 250}};
  // Counts across all steps, so each step runs just the updates still missing to reach its number.
  int done = 0;
  for (const Step& s : steps) {
    while (done < s.update) {
      GameSound.Update();
      ++done;
    }
    SCOPED_TRACE(s.update);
    if (s.oldVolume < 0) {
      EXPECT_FALSE(Exists(first));
      EXPECT_EQ(Handle(SOUND_KIND_BGM, 1), 0);
    } else {
      EXPECT_EQ(Volume(first), s.oldVolume);
    }
    EXPECT_EQ(Volume(second), s.newVolume);
  }
  EXPECT_EQ(GameSound.music.fadeCounter, -1);
  EXPECT_EQ(GameScreen.currentBgm, 3);
  EXPECT_EQ(GameSound.music.prevHandle, 0);
}

// Even without a fade the change takes two updates. The first leaves the old music at full volume
// and the new one silent, and the second releases the old and raises the new.
TEST_F(Music, FadeZeroSoundsFullFromTheSecondUpdate) {
  ToneRow(SOUND_KIND_BGM, 1);
  ToneRow(SOUND_KIND_BGM, 2);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Update();
  GameSound.Update();
  const int first = Handle(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, 2, 0, 0, 0);
  const int second = Handle(SOUND_KIND_BGM, 2);
  GameSound.Update();
  EXPECT_EQ(Volume(first), 250);
  EXPECT_EQ(Volume(second), 0);
  GameSound.Update();
  EXPECT_FALSE(Exists(first));
  EXPECT_EQ(Volume(second), 250);
}

// Asking for the row already playing lets it run on when the position is 0, and moves the same
// handle when a position is given. Nothing is loaded again in either case.
TEST_F(Music, SameRowAgainRestartsOnlyAtAPosition) {
  BuildTone("long.wav", 8000);
  SetRow(SOUND_KIND_BGM, 3, "long.wav");
  GameSound.Play(SOUND_KIND_BGM, 3, 0, 0, 0);
  const int h = Handle(SOUND_KIND_BGM, 3);
  // The clock counts in microseconds, so this is half a second of play. The check below asks for
  // only 400 ms, which leaves room for the kit's mixing steps.
  AdvanceVirtualClock(500000);
  const int before = GetSoundPosition(h);
  EXPECT_GE(before, 400);
  GameSound.Play(SOUND_KIND_BGM, 3, 0, 0, 0);
  EXPECT_EQ(Handle(SOUND_KIND_BGM, 3), h);
  EXPECT_GE(GetSoundPosition(h), before);
  GameSound.Play(SOUND_KIND_BGM, 3, 0, 5000, 0);
  EXPECT_EQ(GetSoundPosition(h), 5000);
  EXPECT_TRUE(Playing(h));
}

// The current row and file name are cleared as soon as the stop is asked for, while the sound
// itself lives on until its fade ends.
TEST_F(Music, StopFadesOutThenStopsAndReleases) {
  ToneRow(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Update();
  GameSound.Update();
  const int h = Handle(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, -1, 30, 0, 0);
  EXPECT_EQ(GameScreen.currentBgm, -1);
  EXPECT_TRUE(GameScreen.currentBgmFile.empty());
  for (int i = 1; i <= 31; ++i) {
    GameSound.Update();
    ASSERT_TRUE(Playing(h)) << i;
  }
  // The counter stands at 1 of 31 here: 3.2 percent is cut to 3, which gives 7 of the kit's 250.
  EXPECT_EQ(Volume(h), 7);
  GameSound.Update();  // the 32nd: silent, stopped, released
  EXPECT_FALSE(Exists(h));
  EXPECT_EQ(GameSound.music.fadeCounter, -1);
}

// The level is row volume times correction divided by 100, in whole numbers: 80 x 150 / 100 is
// 120, and 1 x 50 / 100 is 0, which background sound raises to 1.
TEST_F(Music, LevelsFromRowVolumeAndCorrection) {
  struct Case {
    int kind, volume, correction, level;
  };
  const Case cases[] = {
      {SOUND_KIND_BGM, 1, 50, 0},      // no lower bound for music
      {SOUND_KIND_BGS, 1, 50, 1},      // background sound keeps at least 1
      {SOUND_KIND_BGM, 0, 100, 100},   // 0 reads as 100
      {SOUND_KIND_BGS, 80, 150, 120},
      {SOUND_KIND_BGM, INT_MAX, INT_MAX, INT_MAX},  // saturates, never wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.volume << " " << c.correction);
    ToneRow(c.kind, 2, c.volume);
    GameScreen.bgmVolumeCorrection = GameScreen.bgsVolumeCorrection = c.correction;
    GameSound.Play(c.kind, 2, 0, 0, 0);
    EXPECT_EQ(GameSound.ChannelOf(c.kind).level, c.level);
    GameSound.Update();
    GameSound.Update();
    // The product is formed in 64 bits because the level may be INT_MAX. The kit's volume ends at
    // 255, so level 120 gives 255 and not 300.
    EXPECT_EQ(Volume(Handle(c.kind, 2)), static_cast<int>(std::min<int64_t>(int64_t{c.level} * 5 / 2, 255)));
    // The next case uses row 2 again, so this sound must be gone first. Otherwise the play would
    // find the same row running.
    GameSound.Play(c.kind, -1, 0, 0, 0);
    GameSound.Update();
    GameSound.Update();
  }
}

// Tempo is a percentage of the file's own rate. The loop value is in milliseconds and becomes
// samples at that own rate, not at the changed one: 250 gives a quarter of a second.
TEST_F(Music, TempoSetsTheRateAndLoopValueTheLoopBack) {
  ToneRow(SOUND_KIND_BGM, 1, 0, 150, 250);
  ToneRow(SOUND_KIND_BGS, 1, 0, 50, 0);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Play(SOUND_KIND_BGS, 1, 0, 0, 0);
  const KitSoundState music = State(Handle(SOUND_KIND_BGM, 1));
  EXPECT_EQ(music.frequency, music.ownFrequency * 3 / 2);
  EXPECT_EQ(music.loopStartSamples, int64_t{music.ownFrequency} / 4);
  EXPECT_TRUE(music.looping);
  EXPECT_EQ(GameScreen.bgmVolume[1], 150);
  EXPECT_EQ(GameScreen.bgmVolume[2], 250);
  const KitSoundState background = State(Handle(SOUND_KIND_BGS, 1));
  EXPECT_EQ(background.frequency, background.ownFrequency / 2);
  EXPECT_EQ(GameSound.backgroundSound.tempo, 50);
}

TEST_F(Music, TempoOfZeroOrLessPlaysAtTheKitsLowestRate) {
  // Music first at double speed, so a refused rate would show as the old one.
  ToneRow(SOUND_KIND_BGM, 1, 0, 200, 0);
  ToneRow(SOUND_KIND_BGS, 1, 0, 200, 0);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Play(SOUND_KIND_BGS, 1, 0, 0, 0);
  const int music = Handle(SOUND_KIND_BGM, 1), background = Handle(SOUND_KIND_BGS, 1);
  // Both kinds play the same sort of tone, so one own rate serves for the expected values of both.
  const int own = State(music).ownFrequency;
  ASSERT_EQ(State(music).frequency, own * 2);
  struct Case {
    int tempo;
    int frequency;
  };
  const Case cases[] = {
      {0, KIT_MIN_SOUND_FREQUENCY},
      {-1, KIT_MIN_SOUND_FREQUENCY},
      {INT_MIN, KIT_MIN_SOUND_FREQUENCY},
      {50, own / 2},  // a positive tempo afterwards scales the own rate again
      {-100, KIT_MIN_SOUND_FREQUENCY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    GameSound.SetTempo(SOUND_KIND_BGM, c.tempo);
    GameSound.SetTempo(SOUND_KIND_BGS, c.tempo);
    EXPECT_EQ(State(music).frequency, c.frequency);
    EXPECT_EQ(State(background).frequency, c.frequency);
    // The tempo is kept as it was asked for. Only the rate handed to the kit is held at its lowest
    // value.
    EXPECT_EQ(GameSound.music.tempo, c.tempo);
  }
}

// In this sound mode the row number is still recorded as current, though no sound is loaded or
// played for it.
TEST_F(Music, SoundModeWithoutMusicOnlyRecordsTheRow) {
  ToneRow(SOUND_KIND_BGM, 4);
  GameIniSettings.SEandBGM = 1;
  GameSound.Play(SOUND_KIND_BGM, 4, 0, 0, 0);
  EXPECT_EQ(GameScreen.currentBgm, 4);
  EXPECT_EQ(Handle(SOUND_KIND_BGM, 4), 0);
  EXPECT_EQ(CountKitSounds(), 0);
}

TEST_F(Music, OldBehaviourVersionUsesFactorOne) {
  // Makes the list long enough to hold the version's index, and the max keeps it from being
  // shortened if it is longer already.
  GameInfo.shorts.resize(std::max<size_t>(GameInfo.shorts.size(), GIS_BehaviourVersion + 1));
  GameInfo.shorts[GIS_BehaviourVersion] = 210;
  ToneRow(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  GameSound.Update();
  GameSound.Update();
  // With version 210 a percentage goes to the kit unscaled, so 100 percent is volume 100 where the
  // other tests see 250.
  EXPECT_EQ(GameSound.volumeFactor, 1.0);
  EXPECT_EQ(Volume(Handle(SOUND_KIND_BGM, 1)), 100);
}

// A row whose file cannot be found leaves the handle of the running music in place but still hands
// over its own volume, so the old music ends up at level 70. The twelve updates cover a fade of 10
// completely.
TEST_F(Music, FailedRowKeepsThePlayingMusic) {
  ToneRow(SOUND_KIND_BGM, 1);
  SetRow(SOUND_KIND_BGM, 2, "missing.wav", 70);
  GameSound.Play(SOUND_KIND_BGM, 1, 0, 0, 0);
  const int h = Handle(SOUND_KIND_BGM, 1);
  GameSound.Play(SOUND_KIND_BGM, 2, 10, 0, 0);
  for (int i = 0; i < 12; ++i) GameSound.Update();
  EXPECT_TRUE(Playing(h));
  EXPECT_EQ(GameSound.music.handle, h);
  EXPECT_EQ(GameSound.music.level, 70);
}

// Arguments no game should send: nothing breaks, nothing plays.
TEST_F(Music, OddArgumentsAreHarmless) {
  ToneRow(SOUND_KIND_BGM, 1);
  // These kinds lie outside the three that exist, above and below, and must be turned away before
  // they serve as an index.
  GameSound.Play(3, 1, 0, 0, 0);
  GameSound.Play(15, 1, 0, 0, 0);
  GameSound.Play(-1, 1, 0, 0, 0);
  EXPECT_EQ(CountKitSounds(), 0);
  EXPECT_FALSE(GameSound.ReleaseSound(7, 1));
  // A row of -1 means that there is nothing to load and counts as success, whereas an unknown kind
  // is a failure.
  EXPECT_TRUE(GameSound.LoadSystemSound(SOUND_KIND_BGM, -1));
  EXPECT_FALSE(GameSound.LoadSystemSound(9, 1));
  EXPECT_EQ(GameSound.PlayFile(4, 0, 0, 100, 100, 0, "tone.wav"), SOUND_PLAY_FILE_HANDLED);

  // Far past the MIDI flags: nothing plays.
  GameSound.Play(SOUND_KIND_BGM, kRows + 500, 0, 0, 0);
  EXPECT_EQ(CountKitSounds(), 0);

  // A fade of -1 has a length of 0: it counts as done at once.
  GameSound.Play(SOUND_KIND_BGM, 1, -1, 0, 0);
  GameSound.Update();
  EXPECT_EQ(Volume(Handle(SOUND_KIND_BGM, 1)), 250);
  EXPECT_EQ(GameSound.music.fadeCounter, -1);
  GameSound.Play(SOUND_KIND_BGM, -1, INT_MAX, 0, 0);
  // The length is kept whole. The counter usually starts at the length plus one, a sum that would
  // not fit into an int here.
  EXPECT_EQ(GameSound.music.fadeLength, INT_MAX);
}

// The sound is already running at volume 0 before the first update. A fade of 2 sets the counter
// to 3, so the level climbs by a third of 60 percent at each update after the first.
TEST_F(Music, BackgroundSoundStartsSilentAndFadesIn) {
  ToneRow(SOUND_KIND_BGS, 1, 60);
  GameSound.Play(SOUND_KIND_BGS, 1, 2, 0, 0);
  const int h = Handle(SOUND_KIND_BGS, 1);
  EXPECT_EQ(Volume(h), 0);
  EXPECT_TRUE(Playing(h));
  const int expected[] = {0, 50, 100, 150};  // levels 0, 20, 40, 60 percent
  for (int v : expected) {
    GameSound.Update();
    EXPECT_EQ(Volume(h), v);
  }
  GameSound.Play(SOUND_KIND_BGS, 1, 0, 0, 0);  // the same row: nothing at all
  EXPECT_EQ(GameSound.backgroundSound.fadeCounter, -1);
}

// A background sound still fading out when the next one is asked for is cut,
// whatever that next one is: otherwise nothing holds it any more, and it
// loops on for ever, even past a stop.
TEST_F(Music, BackgroundSoundFadingOutIsNotLeftPlaying) {
  struct Case {
    const char* what;
    int row;
  };
  const Case cases[] = {{"a row not loaded yet", 3}, {"a row whose file is missing", 4}, {"a number below -1", -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToneRow(SOUND_KIND_BGS, 1);
    ToneRow(SOUND_KIND_BGS, 2);
    ToneRow(SOUND_KIND_BGS, 3);
    SetRow(SOUND_KIND_BGS, 4, "missing.wav");
    GameSound.Play(SOUND_KIND_BGS, 1, 0, 0, 0);
    const int first = Handle(SOUND_KIND_BGS, 1);
    GameSound.Update();
    GameSound.Update();
    // Row 2 takes over with a long fade, which leaves row 1 as the previous sound, still audible
    // when the next request comes.
    GameSound.Play(SOUND_KIND_BGS, 2, 30, 0, 0);
    for (int i = 0; i < 3; ++i) GameSound.Update();
    ASSERT_TRUE(Playing(first));  // fading out
    GameSound.Play(SOUND_KIND_BGS, c.row, 30, 0, 0);
    // No update has run since the request, so the cut has to happen inside Play itself.
    EXPECT_FALSE(Playing(first));
    GameSound.Play(SOUND_KIND_BGS, -1, 0, 0, 0);
    // Forty updates are more than the 32 that a fade of 30 needs, so whatever is still sounding
    // afterwards would never have ended.
    for (int i = 0; i < 40; ++i) GameSound.Update();
    EXPECT_FALSE(Playing(first));
    for (int row : {2, 3})
      if (Handle(SOUND_KIND_BGS, row) != 0) {
        EXPECT_FALSE(Playing(Handle(SOUND_KIND_BGS, row))) << row;
      }
    // Handles must not carry over to the next case, because a row that is still loaded would take
    // another path than one loaded afresh.
    GameSound.UnloadSounds(true);
  }
}

// What the player hears: a background sound starting (fresh, or the one
// still fading out) is silent in the mix until its fade-in raises it.
TEST_F(Music, BackgroundSoundIsNotHeardBeforeItsFadeIn) {
  ToneRow(SOUND_KIND_BGS, 1);
  ToneRow(SOUND_KIND_BGS, 2);
  KeepKitMixedAudio(true);
  // The length in milliseconds of four of the kit's gain ramps, long enough for a change of volume
  // to settle in the mix.
  const int64_t ms = 1000LL * 4 * KIT_GAIN_RAMP_FRAMES / KIT_MIX_RATE;
  struct Case {
    const char* what;
    int row;
  };
  const Case cases[] = {{"a row loaded now", 1}, {"a row fading out", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the second case needs this preparation: row 2 plays at full volume and is then replaced
    // by row 1, so that asking for row 2 again meets it while it fades out.
    if (c.row == 2) {
      GameSound.Play(SOUND_KIND_BGS, 2, 0, 0, 0);
      GameSound.Update();
      GameSound.Update();
      GameSound.Play(SOUND_KIND_BGS, 1, 30, 0, 0);
      GameSound.Update();  // row 2 fades out from its full volume, row 1 is silent
      AdvanceVirtualClock(ms * 1000);
    }
    const size_t from = KitMixedAudio().size();
    GameSound.Play(SOUND_KIND_BGS, c.row, 30, 0, 0);
    AdvanceVirtualClock(ms * 1000);
    const std::vector<float>& mixed = KitMixedAudio();
    // The mix holds two values for each frame, so this makes sure that more than one whole ramp
    // was recorded. Without it the loop below could pass on an empty stretch.
    ASSERT_GT(mixed.size(), from + 2 * KIT_GAIN_RAMP_FRAMES);
    // Silence is required from the very first value, so a sound that merely slides down to zero
    // from its old volume fails here.
    for (size_t i = from; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], 0.0f) << (i - from) / 2;
    GameSound.Play(SOUND_KIND_BGS, -1, 0, 0, 0);
  }
}

}  // namespace
}  // namespace sound_test
