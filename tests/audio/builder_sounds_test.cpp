// The builder's sound files read back through the runtime's readers (dump).
#include <fstream>

#include "audio_fixture.h"
#include "support/temp_folder.h"

namespace audio_test {
namespace {

// Builds a game folder with one WAV, one Ogg and one MIDI file from JSON descriptions, then dumps
// each file and compares what is reported with values worked out by hand from the description. The
// lengths, comments and loop therefore have to survive both the writing and the reading. A second
// test hands faulty descriptions straight to Build and expects a BuildError for each.
TEST(BuilderSounds, DumpShowsWhatTheRuntimeReads) {
  TempFolder game;
  gamebuild::BuildGame(
      {{"defaults", false},
       {"files", json::array({
                     {{"path", "a.wav"}, {"format", "wav"}, {"rate", 22050}, {"channels", 2},
                      {"parts", json::array({Tone("square", 200, 2205), Tone("noise", 0, 2205)})}},
                     {{"path", "b.ogg"}, {"format", "ogg_vorbis"}, {"loop_length", 88200},
                      {"comments", json::array({"ARTIST=me"})},
                      {"parts", json::array({{{"wave", "sine"}, {"ms", 2000}}})}},
                     {{"path", "c.mid"}, {"format", "midi"}, {"division", 480},
                      {"tempos", json::array({{{"tick", 0}, {"bpm", 60}}})},
                      {"tracks", json::array({{{"notes", json::array({{{"tick", 960}, {"length", 480}}})}}})}},
                 })}},
      game.str());
  const json wav = gamebuild::DumpFile(game / "a.wav", "");
  EXPECT_EQ(wav["rate"], 22050);
  EXPECT_EQ(wav["channels"], 2);
  // The two parts follow one another, 2205 + 2205 = 4410, counted in frames, not doubled for
  // stereo.
  EXPECT_EQ(wav["length_samples"], 4410);
  EXPECT_EQ(wav["length_ms"], 200);
  EXPECT_TRUE(wav["decoder_loop"].is_null());

  const json ogg = gamebuild::DumpFile(game / "b.ogg", "");
  EXPECT_EQ(ogg["format"], "ogg_vorbis");
  // No rate is given, so this relies on a default of 48000: 2000 ms make 96000 samples.
  EXPECT_EQ(ogg["length_samples"], 96000);
  EXPECT_EQ(ogg["comments"], json::array({"ARTIST=me", "LOOPLENGTH=88200"}));
  EXPECT_EQ(ogg["decoder_loop"], json({{"start", 0}, {"end", 88200}}));

  const json mid = gamebuild::DumpFile(game / "c.mid", "");
  EXPECT_EQ(mid["tracks"], 2);
  // The note starts at tick 960 and lasts 480, so it ends at 1440: three quarters of one second
  // each at 60 bpm.
  EXPECT_EQ(mid["length_ticks"], 1440);
  EXPECT_EQ(mid["length_ms"], 3000);
}

TEST(BuilderSounds, MistakesInTheDescriptionAreErrors) {
  const json cases[] = {
      {{"format", "wav"}, {"parts", json::array({{{"wave", "triangle"}}})}},
      {{"format", "wav"}, {"coding", "mp3"}, {"parts", json::array()}},
      {{"format", "wav"}, {"channels", 3}, {"parts", json::array()}},
      {{"format", "wav"}, {"volume", 1}, {"parts", json::array()}},
      {{"format", "ogg_vorbis"}},
      {{"format", "midi"}, {"tracks", json::array({{{"channel", 16}}})}},
      {{"format", "midi"}, {"tempos", json::array({{{"tick", 0}, {"bpm", 0}}})}},
  };
  // Build fills in a missing path, so the absent path is not what throws here.
  for (const json& c : cases) EXPECT_THROW(Build(c), gamebuild::BuildError) << c.dump();
}

}  // namespace
}  // namespace audio_test
