// Sound effects: delays, channels and their duplicates, the queue's two passes,
// stops, corrections.
#include "sound/sound_fixture.h"
#include "platform/kit_core_for_tests.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace sound_test {
namespace {

using Effects = SoundTest;

// Lets the mixer run past the end of every one-second tone.
void LetTonesEnd() { AdvanceVirtualClock(1500000); }

TEST_F(Effects, DelayCountsDownOneUpdateAFrame) {
  struct Case {
    int delay, startsInUpdate;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{10, 11}}) {
    SCOPED_TRACE(c.delay);
    ToneRow(SOUND_KIND_SE, 1);
    GameSound.Play(SOUND_KIND_SE, 1, c.delay, 0, 0);
    const int h = Handle(SOUND_KIND_SE, 1);
    ASSERT_NE(h, 0);
    for (int update = 1; update <= c.startsInUpdate; ++update) {
      EXPECT_FALSE(Playing(h)) << update;
      GameSound.Update();
    }
    EXPECT_TRUE(Playing(h));
    EXPECT_FALSE(State(h).looping);
    GameSound.StopSe(-1);
    GameSound.Update();
  }
}

TEST_F(Effects, ChannelsPlayDuplicatesAtOnceAndStopTogether) {
  ToneRow(SOUND_KIND_SE, 2);
  for (int i = 0; i < 3; ++i) GameSound.Play(SOUND_KIND_SE, 2, 0, 0, 5);
  GameSound.Update();
  ASSERT_EQ(GameSound.seQueueHandles.size(), 3u);
  const std::vector<int> voices = GameSound.seQueueHandles;
  for (int h : voices) {
    EXPECT_NE(h, Handle(SOUND_KIND_SE, 2));
    EXPECT_TRUE(Playing(h));
  }
  GameSound.StopSe(5);
  EXPECT_TRUE(GameSound.seQueueHandles.empty());
  for (int h : voices) EXPECT_FALSE(Exists(h));
  EXPECT_NE(Handle(SOUND_KIND_SE, 2), 0);  // the row keeps its own sound
}

TEST_F(Effects, FinishedEffectsLeaveTheQueue) {
  ToneRow(SOUND_KIND_SE, 1);
  ToneRow(SOUND_KIND_SE, 2);
  GameSound.Play(SOUND_KIND_SE, 1, 0, 0, 0);   // the row's own sound
  GameSound.Play(SOUND_KIND_SE, 2, 0, 0, -1);  // a duplicate, as system sounds play
  GameSound.Update();
  const int own = Handle(SOUND_KIND_SE, 1);
  const int duplicate = GameSound.seQueueHandles[1];
  const int kitSounds = CountKitSounds();
  GameSound.Update();
  EXPECT_EQ(GameSound.seQueueHandles.size(), 2u);  // still playing
  LetTonesEnd();
  GameSound.Update();
  EXPECT_TRUE(GameSound.seQueueHandles.empty());
  // The row's own sound is unloaded, so that its next play loads the file
  // again; the duplicate is freed at once.
  EXPECT_EQ(Handle(SOUND_KIND_SE, 1), 0);
  EXPECT_FALSE(Exists(own));
  EXPECT_FALSE(Exists(duplicate));
  EXPECT_EQ(CountKitSounds(), kitSounds - 2);
}

TEST_F(Effects, DelayedStopStopsItsChannelWhenDue) {
  ToneRow(SOUND_KIND_SE, 1);
  GameSound.Play(SOUND_KIND_SE, 1, 0, 0, 3);
  GameSound.Play(SOUND_KIND_SE, 1, 0, 0, 4);
  GameSound.Play(SOUND_KIND_SE, -1, 2, 0, 3);
  GameSound.Update();
  const int channel3 = GameSound.seQueueHandles[0], channel4 = GameSound.seQueueHandles[1];
  GameSound.Update();
  EXPECT_TRUE(Playing(channel3));
  GameSound.Update();  // the stop is due
  EXPECT_FALSE(Exists(channel3));
  EXPECT_TRUE(Playing(channel4));
  EXPECT_EQ(GameSound.seQueueHandles, std::vector<int>{channel4});
}

TEST_F(Effects, StopOfChannelZeroReachesRowsAndDisplacedEffects) {
  ToneRow(SOUND_KIND_SE, 1);
  GameSound.Play(SOUND_KIND_SE, 1, 0, 0, 0);
  GameSound.Update();
  const int h = Handle(SOUND_KIND_SE, 1);
  GameSound.displacedSeHandles.push_back(h);
  GameSound.StopSe(0);
  EXPECT_FALSE(Playing(h));
  EXPECT_TRUE(GameSound.seQueueHandles.empty());
  EXPECT_TRUE(GameSound.displacedSeHandles.empty());
}

TEST_F(Effects, VolumeFromRowAndCorrection) {
  struct Case {
    int field, correction;
    size_t queued;
    int kitVolume;
  };
  const Case cases[] = {
      {0, 100, 1, 250},   // field 0: the correction itself
      {40, 50, 1, 50},    // 20 %
      {1, 10, 1, 2},      // at least 1 %
      {100, 150, 1, 255}, // 150 % is 375 on the kit's scale, which ends at 255
      {100, 0, 0, 0},     // no correction: nothing is queued
      {100, -5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.correction);
    ToneRow(SOUND_KIND_SE, 3, c.field, 200);
    GameScreen.seVolumeCorrection = c.correction;
    GameSound.Play(SOUND_KIND_SE, 3, 0, 0, 7);
    ASSERT_EQ(GameSound.seQueueHandles.size(), c.queued);
    if (c.queued == 0) continue;
    const KitSoundState s = State(GameSound.seQueueHandles[0]);
    EXPECT_EQ(s.volume, c.kitVolume);
    EXPECT_EQ(s.frequency, s.ownFrequency * 2);
    GameSound.StopSe(-1);
  }
}

TEST_F(Effects, RowThatDidNotLoadQueuesNothingOnAChannel) {
  SetRow(SOUND_KIND_SE, 4, "missing.wav");
  ToneRow(SOUND_KIND_SE, 5);
  GameSound.Play(SOUND_KIND_SE, 5, 0, 0, -1);
  GameSound.Play(SOUND_KIND_SE, 4, 0, 0, -1);
  EXPECT_EQ(GameSound.seQueueHandles.size(), 1u);
  GameSound.Update();
  // The missing row does not turn into a stop of every effect.
  EXPECT_TRUE(Playing(GameSound.seQueueHandles[0]));
  // On channel 0 it is queued with no sound and leaves once due.
  GameSound.Play(SOUND_KIND_SE, 4, 0, 0, 0);
  EXPECT_EQ(GameSound.seQueueHandles.size(), 2u);
  GameSound.Update();
  GameSound.Update();
  EXPECT_EQ(GameSound.seQueueHandles.size(), 1u);
}

TEST_F(Effects, SystemSoundSkipsEmptyAndNegativeRows) {
  ToneRow(SOUND_KIND_SE, 1);
  PlaySystemSe(-1);
  PlaySystemSe(2);  // no file name
  EXPECT_TRUE(GameSound.seQueueHandles.empty());
  PlaySystemSe(1);
  ASSERT_EQ(GameSound.seQueueIds, std::vector<int>{-1});
  GameSound.Update();
  EXPECT_TRUE(Playing(GameSound.seQueueHandles[0]));
}

TEST_F(Effects, ClearSeQueueForgetsEveryEntry) {
  ToneRow(SOUND_KIND_SE, 1);
  GameSound.Play(SOUND_KIND_SE, 1, 5, 0, 0);
  GameSound.Play(SOUND_KIND_SE, -1, 5, 0, 0);
  GameSound.ClearSeQueue();
  EXPECT_TRUE(GameSound.seQueueHandles.empty() && GameSound.seQueueDelays.empty() && GameSound.seQueueIds.empty());
}

}  // namespace
}  // namespace sound_test
