// Each decoder gives the tone and the length of what was encoded: WAV in every
// coding games ship, Ogg Vorbis from the builder, and files made by outside
// encoders (oggenc, opusenc, lame) from builder WAVs.
#include <fstream>

#include "audio_fixture.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace audio_test {
namespace {

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Cycles a second of the first channel: rises from below -0.1 to above 0.1, so
// that coding noise around 0 does not count.
double ToneOf(const std::vector<float>& samples, int channels, int rate, int64_t encodedFrames) {
  int cycles = 0;
  bool low = false;
  const size_t frames = std::min<size_t>(samples.size() / channels, static_cast<size_t>(encodedFrames));
  for (size_t f = 0; f < frames; ++f) {
    const float v = samples[f * channels];
    if (v < -0.1f) low = true;
    else if (v > 0.1f && low) ++cycles, low = false;
  }
  return cycles * static_cast<double>(rate) / static_cast<double>(frames);
}

struct Expect {
  int rate, channels;
  int64_t frames;
  int64_t framesSlack;
  double seekSlack = 1e-6;  // Opus decodes a pre-roll after a seek: close, not equal
};

void CheckDecodes(const std::vector<uint8_t>& image, const Expect& e, const std::string& what) {
  auto decoder = OpenSoundDecoder(std::make_shared<const std::vector<uint8_t>>(image));
  ASSERT_TRUE(decoder) << what;
  EXPECT_EQ(decoder->Rate(), e.rate) << what;
  EXPECT_EQ(decoder->Channels(), e.channels) << what;
  EXPECT_NEAR(decoder->Length(), e.frames, e.framesSlack) << what;
  std::vector<float> samples(static_cast<size_t>(decoder->Length() * decoder->Channels()));
  const int64_t got = decoder->Read(samples.data(), decoder->Length());
  EXPECT_EQ(got, decoder->Length()) << what;
  EXPECT_NEAR(ToneOf(samples, e.channels, e.rate, e.frames), 1000.0, 15.0) << what;
  // Seeking lands on the frame asked for: the same samples as read in order.
  ASSERT_TRUE(decoder->Seek(e.rate / 2)) << what;
  std::vector<float> again(static_cast<size_t>(100 * e.channels));
  ASSERT_EQ(decoder->Read(again.data(), 100), 100) << what;
  for (int i = 0; i < 100 * e.channels; ++i)
    ASSERT_NEAR(again[i], samples[static_cast<size_t>(e.rate / 2 * e.channels + i)], e.seekSlack) << what << " " << i;
}

TEST(Decoders, WavInEveryCodingGivesTheToneAndLength) {
  for (const char* coding : {"pcm8", "pcm16", "pcm24", "pcm32", "float32", "ulaw", "alaw", "ima_adpcm", "ms_adpcm"}) {
    for (int channels : {1, 2}) {
      const std::vector<uint8_t> image = Wav(json::array({Tone("sine", 1000, 44100)}), 44100, channels, coding);
      // ADPCM pads its last block.
      CheckDecodes(image, {44100, channels, 44100, 2048}, std::string(coding) + "/" + std::to_string(channels));
    }
  }
}

TEST(Decoders, BuilderOggVorbisGivesTheToneLengthAndComments) {
  const std::vector<uint8_t> image =
      Ogg(json::array({Tone("sine", 1000, 32000)}), 32000, 2, {{"comments", json::array({"TITLE=tone"})}});
  CheckDecodes(image, {32000, 2, 32000, 0}, "ogg");
  auto decoder = OpenSoundDecoder(std::make_shared<const std::vector<uint8_t>>(image));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->Comments(), std::vector<std::string>{"TITLE=tone"});
  // The same description gives the same bytes.
  EXPECT_EQ(image, Ogg(json::array({Tone("sine", 1000, 32000)}), 32000, 2, {{"comments", json::array({"TITLE=tone"})}}));
}

TEST(Decoders, FilesOfOutsideEncodersGiveTheToneAndLength) {
  TempFolder folder;
  WriteAll(folder / "tone.wav", Wav(json::array({Tone("sine", 1000, 48000)}), 48000, 2, "pcm16"));
  struct Case {
    std::vector<std::string> command;
    std::string output;
    Expect expect;
  } cases[] = {
      {{"oggenc", "-Q", "--serial", "7", "-o", folder / "tone.ogg", folder / "tone.wav"}, "tone.ogg", {48000, 2, 48000, 0}},
      {{"opusenc", "--quiet", folder / "tone.wav", folder / "tone.opus"}, "tone.opus", {48000, 2, 48000, 0, 0.1}},
      // Gapless: the encoder's delay and padding are taken off again.
      {{"lame", "--quiet", "-b", "192", folder / "tone.wav", folder / "tone.mp3"}, "tone.mp3", {48000, 2, 48000, 0}},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunProcess(c.command);
    if (!r.started || r.exitCode != 0) {
      ADD_FAILURE() << c.command[0] << " is missing or failed (scripts/install-deps.sh installs it): " << r.output;
      continue;
    }
    CheckDecodes(ReadAll(folder / c.output), c.expect, c.output);
  }
}

TEST(Decoders, ContentNotTheNameChoosesTheDecoder) {
  struct Case {
    std::vector<uint8_t> bytes;
    SoundFormat format;
  } cases[] = {
      {Wav(json::array({Tone("sine", 1000, 100)})), SoundFormat::Sndfile},
      {Ogg(json::array({Tone("sine", 1000, 100)})), SoundFormat::Vorbis},
      {{'I', 'D', '3', 4, 0}, SoundFormat::Mp3},
      {{0xFF, 0xFB, 0x90, 0x00}, SoundFormat::Mp3},
      {{0xFF, 0xFF, 0xFF, 0xFF}, SoundFormat::Unknown},
      {{'O', 'g', 'g', 'S'}, SoundFormat::Unknown},
      {{'M', 'T', 'h', 'd'}, SoundFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectSoundFormat(c.bytes.data(), c.bytes.size()), c.format);
}

}  // namespace
}  // namespace audio_test
