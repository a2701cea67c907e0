// The mixer, read from what it mixed on the headless kit: sample-exact loops,
// frequency, volume, ends of once-sounds, handles.
#include "audio_fixture.h"
#include "platform/sound/kit_sound_for_tests.h"

namespace audio_test {
namespace {

// A 48 kHz mono ramp-like sweep whose samples are all different, so a wrong
// position shows at once.
std::vector<uint8_t> Sweep(int samples) { return Wav(json::array({Tone("saw", 37, samples, 0.9)})); }

TEST_F(AudioTest, ALoopingSoundJumpsBackAtItsLoopEndSampleForSample) {
  const std::vector<uint8_t> image = Sweep(2000);
  const std::vector<float> source = Decode(image);
  const int h = MakeSound(image);
  ASSERT_GT(h, 0);
  ASSERT_EQ(SetSoundLoopStartSamples(h, 100), 0);
  ASSERT_EQ(SetSoundLoopEndSamples(h, 1000), 0);
  // The mixed output keeps growing across calls, so the frame count before the start is the base
  // for indexing. Each frame holds two floats, left then right, hence the * 2 below.
  const int64_t start = KitMixedFrames();
  ASSERT_EQ(StartSoundPlayback(h, KIT_PLAY_LOOP, 1), 0);
  MixFrames(3000);
  const std::vector<float>& out = Mixed();
  // 0..999, then 100..999 over and over.
  for (int64_t n = 0; n < 3000; ++n) {
    // The loop end is exclusive: frame 999 plays source 999, frame 1000 plays source 100, and
    // after 900 more frames, at 1900, it is source 100 again.
    const int64_t pos = n < 1000 ? n : 100 + (n - 1000) % 900;
    // Exact equality holds because the sound has the mixer's own rate and is left at its default
    // volume and pan, so a mono sample reaches both sides unscaled.
    ASSERT_EQ(out[(start + n) * 2], source[pos]) << "frame " << n;
    ASSERT_EQ(out[(start + n) * 2 + 1], source[pos]) << "frame " << n;
  }
}

TEST_F(AudioTest, LoopAreasOutsideTheStreamAreMadeSafe) {
  struct Case {
    int64_t start, end;
    int64_t seam, back;  // at output frame `seam` the source goes on from `back`
  } cases[] = {
      {100, 5000, 800, 100},  // an end past the stream is its end
      {700, 600, 600, 0},     // a start at or past the end loops from 0
      {600, 600, 600, 0},
      {0, -1, 800, 0},        // no loop end: the whole stream
  };
  // With 800 samples, 5000 lies past the end, and the 1000 frames mixed below cross the seam of
  // each case, at 600 or 800.
  const std::vector<uint8_t> image = Sweep(800);
  const std::vector<float> source = Decode(image);
  for (const Case& c : cases) {
    const int h = MakeSound(image);
    SetSoundLoopStartSamples(h, c.start);
    SetSoundLoopEndSamples(h, c.end);
    const int64_t at = KitMixedFrames();
    StartSoundPlayback(h, KIT_PLAY_LOOP, 1);
    MixFrames(1000);
    // The two checks pin the seam from both sides. For 100..5000, frame 799 is still source 799
    // and frame 800 is source 100, so a seam one frame off fails.
    EXPECT_EQ(Mixed()[(at + c.seam - 1) * 2], source[c.seam - 1]) << c.start << ".." << c.end;
    EXPECT_EQ(Mixed()[(at + c.seam) * 2], source[c.back]) << c.start << ".." << c.end;
    // A looping sound would go on and be added to the next case's output.
    DeleteSound(h);
  }
}

TEST_F(AudioTest, OggLoopTagsGiveTheSoundItsLoopUnlessCreatedToIgnoreThem) {
  const std::vector<uint8_t> image =
      Ogg(json::array({Tone("saw", 50, 4000, 0.8)}), 48000, 1, {{"loop_start", 1000}, {"loop_length", 2000}});
  const std::vector<float> source = Decode(image);
  // The expected values below index the source by sample number, so the decoded stream must have
  // exactly the 4000 samples that went in.
  ASSERT_EQ(source.size(), 4000u);

  const int h = MakeSound(image);
  KitSoundState state;
  ASSERT_TRUE(GetKitSoundState(h, &state));
  EXPECT_EQ(state.loopStartSamples, 1000);
  // The tags give a start and a length while the state holds an end: 1000 + 2000 = 3000.
  EXPECT_EQ(state.loopEndSamples, 3000);
  const int64_t at = KitMixedFrames();
  StartSoundPlayback(h, KIT_PLAY_LOOP, 1);
  MixFrames(3100);
  // The seam: frame 3000 of the output is the source at LOOPSTART.
  for (int n = 0; n < 100; ++n) ASSERT_EQ(Mixed()[(at + 3000 + n) * 2], source[1000 + n]) << n;

  // The setting takes effect when a sound is created, so it has to come before MakeSound. The same
  // image then gets the values of a sound without loop points, 0 and -1.
  SetCreateSoundIgnoreLoopArea(1);
  const int effect = MakeSound(image);
  ASSERT_TRUE(GetKitSoundState(effect, &state));
  EXPECT_EQ(state.loopStartSamples, 0);
  EXPECT_EQ(state.loopEndSamples, -1);
}

TEST_F(AudioTest, DoublingTheFrequencyDoublesTheZeroCrossings) {
  const int h = MakeSound(Wav(json::array({Tone("sine", 1000, 48000)})));
  const int64_t at = KitMixedFrames();
  // Looping is needed to keep the tone going: 24000 frames at the normal rate and 24000 at double
  // use 72000 samples, more than the 48000 there are.
  StartSoundPlayback(h, KIT_PLAY_LOOP, 1);
  MixFrames(24000);
  SetSoundFrequency(h, 96000);
  EXPECT_EQ(GetSoundFrequency(h), 96000);
  MixFrames(24000);
  // Each window starts 1000 frames after the start or the rate change and spans a quarter second:
  // 1000 Hz gives 250 rising crossings, 2000 Hz gives 500. The tolerance covers crossings at the
  // window's edges.
  const int normal = RisingZeroCrossings(Mixed(), at + 1000, 12000);
  const int doubled = RisingZeroCrossings(Mixed(), at + 25000, 12000);
  EXPECT_NEAR(normal, 250, 2);
  EXPECT_NEAR(doubled, 500, 3);
  // -1 is the sound's own rate; 0 and other negatives are refused.
  EXPECT_EQ(SetSoundFrequency(h, 0), -1);
  EXPECT_EQ(SetSoundFrequency(h, -5), -1);
  // A refused call leaves the rate that was in force.
  EXPECT_EQ(GetSoundFrequency(h), 96000);
  EXPECT_EQ(SetSoundFrequency(h, -1), 0);
  EXPECT_EQ(GetSoundFrequency(h), 48000);
}

TEST_F(AudioTest, AOnceSoundEndsAndFallsSilent) {
  const int h = MakeSound(Wav(json::array({Tone("square", 300, 4800)})));
  const int64_t at = KitMixedFrames();
  ASSERT_EQ(StartSoundPlayback(h, KIT_PLAY_ONCE, 1), 0);
  // The game thread counts it as playing at once, before any frame is mixed.
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  MixFrames(4000);
  EXPECT_EQ(CheckSoundPlaying(h), 1);
  // 4000 frames at 48 kHz are 83.33 ms, and the position is cut down to whole milliseconds.
  EXPECT_EQ(GetSoundPosition(h), 83);
  MixFrames(2000);
  EXPECT_EQ(CheckSoundPlaying(h), 0);
  // The sound has 4800 samples, so silence must begin at exactly that frame; the check after it
  // shows that the last sample was still heard.
  for (int64_t f = at + 4800; f < at + 6000; ++f) ASSERT_EQ(Mixed()[f * 2], 0.0f) << f;
  EXPECT_NE(Mixed()[(at + 4799) * 2], 0.0f);
}

TEST_F(AudioTest, VolumeZeroIsSilentAndAboveFullActsAsFull) {
  const std::vector<uint8_t> image = Wav(json::array({Tone("square", 300, 48000)}));
  struct Case {
    int volume;
    int held;
    bool silent;
  } cases[] = {{0, 0, true}, {-40, 0, true}, {255, 255, false}, {1000, 255, false}};
  // The level of the first audible case, 255, is kept here, and the case of 1000 must match it
  // exactly, so 255 has to stand before 1000 in the table.
  float full = 0;
  for (const Case& c : cases) {
    const int h = MakeSound(image);
    // Set before the start, the volume already applies in full at frame 10, where the level is
    // read.
    SetSoundVolume255(h, c.volume);
    EXPECT_EQ(GetSoundVolume255(h), c.held);
    const int64_t at = KitMixedFrames();
    StartSoundPlayback(h, KIT_PLAY_ONCE, 1);
    MixFrames(100);
    // The square wave has a period of 160 frames, so frame 10 lies well inside its first half; the
    // absolute value makes its sign irrelevant.
    const float v = std::fabs(Mixed()[(at + 10) * 2]);
    if (c.silent) EXPECT_EQ(v, 0.0f) << c.volume;
    else if (full == 0) full = v;
    else EXPECT_EQ(v, full) << c.volume;
    DeleteSound(h);
  }
  EXPECT_NEAR(full, 0.5f, 1e-4);
}

TEST_F(AudioTest, PanMovesTheSoundBetweenTheSides) {
  const int h = MakeSound(Wav(json::array({Tone("square", 300, 48000)})));
  SetSoundPan(h, 255);
  const int64_t at = KitMixedFrames();
  StartSoundPlayback(h, KIT_PLAY_ONCE, 1);
  MixFrames(100);
  // At pan 255 the left side is exactly zero, not just quieter.
  EXPECT_EQ(Mixed()[(at + 10) * 2], 0.0f);
  EXPECT_NE(Mixed()[(at + 10) * 2 + 1], 0.0f);
}

TEST_F(AudioTest, AVolumeChangeIsRampedNotStepped) {
  const int h = MakeSound(Wav(json::array({Tone("square", 50, 48000, 1.0)})));
  const int64_t at = KitMixedFrames();
  StartSoundPlayback(h, KIT_PLAY_ONCE, 1);
  MixFrames(200);
  SetSoundVolume255(h, 0);
  // The last check reads frame 200 + KIT_GAIN_RAMP_FRAMES + 10 of the 600 mixed in all, so the
  // ramp must stay shorter than 390 frames or this count has to grow.
  MixFrames(400);
  // Frame 199 is the last one mixed before the volume command, so it holds the full level that the
  // ramp leaves from.
  const float before = std::fabs(Mixed()[(at + 199) * 2]);
  const float halfway = std::fabs(Mixed()[(at + 200 + KIT_GAIN_RAMP_FRAMES / 2) * 2]);
  EXPECT_GT(halfway, 0.0f);
  EXPECT_LT(halfway, before);
  EXPECT_EQ(Mixed()[(at + 200 + KIT_GAIN_RAMP_FRAMES + 10) * 2], 0.0f);
}

TEST_F(AudioTest, HandlesCountFromOneAndAreNeverReused) {
  const std::vector<uint8_t> image = Sweep(480);
  const int a = MakeSound(image);
  // Duplicates draw their handles from the same count as newly made sounds.
  const int b = DuplicateSound(a);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(DeleteSound(a), 0);
  EXPECT_EQ(DeleteSound(a), -1);
  const int c = MakeSound(image);
  EXPECT_EQ(c, 3);
  // A deleted handle answers as no sound; the duplicate keeps the data alive.
  EXPECT_EQ(CheckSoundPlaying(a), -1);
  EXPECT_EQ(StartSoundPlayback(a, KIT_PLAY_ONCE, 1), -1);
  EXPECT_EQ(StartSoundPlayback(b, KIT_PLAY_ONCE, 1), 0);
  // The handle is live here, so it is the play type 2 that is refused.
  EXPECT_EQ(StartSoundPlayback(b, 2, 1), -1);
  DeleteAllSounds(0);
  EXPECT_EQ(CountKitSounds(), 0);
  EXPECT_EQ(CheckSoundPlaying(b), -1);
  // Deleting all sounds does not restart the count: 1 to 3 were given out, so 4 follows.
  EXPECT_EQ(MakeSound(image), 4);
}

TEST_F(AudioTest, ADuplicateKeepsTheRateLoopAndVolumeInForce) {
  const int h = MakeSound(Sweep(4800));
  SetSoundFrequency(h, 24000);
  SetSoundVolume255(h, 100);
  SetSoundLoopStartSamples(h, 10);
  SetSoundLoopEndSamples(h, 400);
  // The duplicate takes the values set since creation, not those the data came with: the rate is
  // 24000 although the sweep was made at 48 kHz.
  const int d = DuplicateSound(h);
  KitSoundState state;
  ASSERT_TRUE(GetKitSoundState(d, &state));
  EXPECT_EQ(state.frequency, 24000);
  EXPECT_EQ(state.volume, 100);
  EXPECT_EQ(state.loopStartSamples, 10);
  EXPECT_EQ(state.loopEndSamples, 400);
  EXPECT_FALSE(state.playing);
}

TEST_F(AudioTest, DuplicatesSoundTogether) {
  const std::vector<uint8_t> image = Wav(json::array({Tone("square", 300, 4800, 0.25)}));
  const int a = MakeSound(image);
  const int b = DuplicateSound(a);
  const int64_t at = KitMixedFrames();
  StartSoundPlayback(a, KIT_PLAY_ONCE, 1);
  // No frame is mixed between the two starts, so both waves run in phase and their levels add up:
  // 0.25 + 0.25 = 0.5.
  StartSoundPlayback(b, KIT_PLAY_ONCE, 1);
  MixFrames(100);
  EXPECT_NEAR(std::fabs(Mixed()[(at + 10) * 2]), 0.5f, 1e-4);
  // Deleted while it plays: it falls silent, the other goes on.
  DeleteSound(a);
  MixFrames(1000);
  // Frame 500 is 400 frames after the deletion, and only the other sound's 0.25 is left.
  EXPECT_NEAR(std::fabs(Mixed()[(at + 500) * 2]), 0.25f, 1e-4);
  EXPECT_EQ(CheckSoundPlaying(b), 1);
}

TEST_F(AudioTest, PositionsAndLengthsCountTheSoundsOwnRate) {
  const int h = MakeSound(Wav(json::array({Tone("sine", 440, 22050 * 2)}), 22050));
  EXPECT_EQ(GetSoundLength(h), 2000);
  EXPECT_EQ(GetSoundLengthSamples(h), 44100);
  EXPECT_EQ(GetSoundFrequency(h), 22050);
  SetSoundPosition(h, 500);
  EXPECT_EQ(GetSoundPositionSamples(h), 11025);
  // The last argument 0 starts from the position set above; the later start with 1 goes back to
  // the top.
  StartSoundPlayback(h, KIT_PLAY_ONCE, 0);
  MixFrames(48000);
  // One second of output uses 22050 source samples whatever the output rate: 11025 + 22050 =
  // 33075, which is 1500 ms.
  EXPECT_NEAR(GetSoundPosition(h), 1500, 15);
  // Stopped, it keeps its position; started from the top it goes back to 0.
  StopSound(h);
  const int held = GetSoundPosition(h);
  MixFrames(4800);
  EXPECT_EQ(GetSoundPosition(h), held);
  StartSoundPlayback(h, KIT_PLAY_ONCE, 1);
  EXPECT_EQ(GetSoundPosition(h), 0);
}

TEST_F(AudioTest, DataThatIsNoSoundMakesNoHandle) {
  const std::vector<uint8_t> wav = Sweep(480);
  const std::vector<uint8_t> ogg = Ogg(json::array({Tone("sine", 440, 4800)}));
  // Empty data, a bare signature, a WAV and an Ogg cut off early, bytes with no known signature,
  // and an Ogg signature with almost nothing after it.
  std::vector<std::vector<uint8_t>> bad = {
      {},
      {'R', 'I', 'F', 'F'},
      std::vector<uint8_t>(wav.begin(), wav.begin() + 30),
      std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60),
      std::vector<uint8_t>(5000, 0xFF),
      {'O', 'g', 'g', 'S', 0, 0},
  };
  for (const auto& bytes : bad) {
    EXPECT_EQ(CreateSoundFromMemory(bytes.data(), bytes.size()), -1) << bytes.size();
    EXPECT_EQ(CreateSoundFromImage(std::vector<uint8_t>(bytes)), -1) << bytes.size();
  }
  // A null pointer must be refused even when the size claims there are bytes to read.
  EXPECT_EQ(CreateSoundFromMemory(nullptr, 10), -1);
  EXPECT_EQ(CountKitSounds(), 0);
}

TEST_F(AudioTest, CompressedSoundsPlayWhatDecodedOnesPlay) {
  const std::vector<uint8_t> image = Ogg(json::array({Tone("saw", 100, 9600, 0.7)}));
  const int decoded = MakeSound(image);
  // This affects sounds created from here on; the one made above stays decoded.
  SetCreateSoundDataType(KIT_SOUND_COMPRESSED);
  const int compressed = MakeSound(image);
  KitSoundState state;
  ASSERT_TRUE(GetKitSoundState(compressed, &state));
  EXPECT_TRUE(state.compressed);
  // With one sound on each side, a single mix holds both results, and comparing left with right in
  // each frame compares the two ways of decoding.
  SetSoundPan(compressed, 255);  // right side only
  SetSoundPan(decoded, -255);    // left side only
  const int64_t at = KitMixedFrames();
  StartSoundPlayback(decoded, KIT_PLAY_LOOP, 1);
  StartSoundPlayback(compressed, KIT_PLAY_LOOP, 1);
  // 20000 frames take the 9600-sample loop past its seam twice, at 9600 and 19200, so the
  // compressed sound's jump back is compared too.
  MixFrames(20000);
  for (int64_t f = at; f < at + 20000; ++f) ASSERT_EQ(Mixed()[f * 2], Mixed()[f * 2 + 1]) << f - at;
}

TEST_F(AudioTest, TheOldVolumeCurveIsLouderBelowFull) {
  const std::vector<uint8_t> image = Wav(json::array({Tone("square", 300, 48000, 1.0)}));
  float level[2];
  for (int old = 0; old < 2; ++old) {
    UseOldVolumeCurve(old);
    const int h = MakeSound(image);
    SetSoundVolume255(h, 100);
    const int64_t at = KitMixedFrames();
    StartSoundPlayback(h, KIT_PLAY_ONCE, 1);
    MixFrames(50);
    level[old] = std::fabs(Mixed()[(at + 10) * 2]);
    // The sound has played just 50 of its 48000 frames and would otherwise be added to the second
    // measurement.
    DeleteSound(h);
  }
  // Without this, a silent first curve would let the comparison below pass.
  EXPECT_GT(level[0], 0.0f);
  EXPECT_GT(level[1], level[0]);
}

}  // namespace
}  // namespace audio_test

namespace audio_test {
namespace {

// What one playing sound mixes over 3,000 frames, with (or without) a
// hundred loaded but idle sounds that take commands between the mixes:
// each command makes the mixer apply what was sent without passing time.
std::vector<float> MixedBesideIdleSounds(const std::vector<uint8_t>& image, bool idleCommands) {
  const int playing = MakeSound(image);
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(MakeSound(image));
  const int64_t at = KitMixedFrames();
  StartSoundPlayback(playing, KIT_PLAY_ONCE, 1);
  std::vector<int64_t> positions;
  for (int step = 0; step < 3; ++step) {
    MixFrames(1000);
    positions.push_back(GetSoundPosition(playing));
    if (idleCommands)
      for (int h : idle) SetSoundVolume255(h, 100 + step);
    // A hundred commands have been sent since the position was read, and none of them may move it.
    EXPECT_EQ(GetSoundPosition(playing), positions.back());
    EXPECT_EQ(CheckSoundPlaying(playing), 1);
  }
  // 1000, 2000 and 3000 frames are 20.83, 41.67 and 62.5 ms, cut down to whole milliseconds.
  EXPECT_EQ(positions, (std::vector<int64_t>{20, 41, 62}));  // milliseconds
  for (int h : idle) EXPECT_EQ(CheckSoundPlaying(h), 0);
  // The frames are copied out because the caller resets the program before the second run.
  return std::vector<float>(KitMixedAudio().begin() + at * 2, KitMixedAudio().begin() + (at + 3000) * 2);
}

TEST_F(AudioTest, CommandsToIdleSoundsBetweenMixesLeaveThePlayingSoundAsItWas) {
  const std::vector<uint8_t> image = Wav(json::array({Tone("square", 300, 48000)}));
  const std::vector<float> quiet = MixedBesideIdleSounds(image, false);
  // Both runs must start from the same state, so the program is set up anew and keeping the mixed
  // audio is switched on again before the helper reads it.
  ResetProgramState();
  ASSERT_EQ(FreshProgramWithKit(), 0);
  KeepKitMixedAudio(true);
  EXPECT_EQ(MixedBesideIdleSounds(image, true), quiet);
  // Two silent runs would also compare equal, so the result must contain sound.
  EXPECT_NE(quiet[100 * 2], 0.0f);
}

}  // namespace
}  // namespace audio_test
