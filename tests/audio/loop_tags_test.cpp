// The two readings of Ogg loop tags: the sound manager's scan of the raw bytes
// and the decoder's reading of the parsed comments.
#include <fstream>

#include "audio_fixture.h"
#include "platform/sound/kit_sound_for_tests.h"
#include "platform/sound/loop_area.h"
#include "sound/ogg_loop_points.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace audio_test {
namespace {

// Checks two ways of finding a loop in an Ogg file, first apart and then against each other.
// FindOggLoopTags searches raw bytes and yields 32-bit values, while ReadLoopAreaComments takes
// comments already split up and the stream's total length, and yields 64-bit bounds. They differ
// on a lone LOOPSTART: the scan's end equals the start, the decoder's is the end of the stream.
// The last test feeds files with both tags to the scan and to a sound made by the kit, where both
// must give the same area.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// `text` placed at byte `at` of an image of `size` bytes of filler.
std::vector<uint8_t> Placed(size_t at, const std::string& text, size_t size) {
  // The image grows when the text would not fit: 13 characters at byte 999 of a 1000-byte image
  // make 1012 bytes. The filler is no digit, so it also ends a number placed before it.
  std::vector<uint8_t> image(std::max(size, at + text.size()), 'x');
  std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  image.resize(std::max(size, at + text.size()));
  return image;
}

TEST(OggLoopTags, TheScanReadsTagsWithinTheFirstThousandBytes) {
  // The end is start plus length, held at INT32_MAX instead of wrapping; without a length it
  // equals the start.
  struct Case {
    std::vector<uint8_t> image;
    int32_t start, length, end;
  } cases[] = {
      {Bytes("abcLOOPSTART=100xLOOPLENGTH=900"), 100, 900, 1000},
      {Bytes("LOOPSTART=44100"), 44100, 0, 44100},
      {Bytes("LOOPLENGTH=88200"), 0, 88200, 88200},
      {Bytes("LOOPSTART=abc"), 0, 0, 0},                                  // letters: 0
      {Bytes("LOOPSTART=5 LOOPSTART=7 LOOPLENGTH=3"), 7, 3, 10},          // the later tag counts
      {Bytes("LOOPSTART=99999999999999 LOOPLENGTH=99999999999"), INT32_MAX, INT32_MAX, INT32_MAX},  // saturated
      {Bytes("loopstart=5 LOOPSTART 5 LOOPSTART:5"), 0, 0, 0},            // exact form only
      {Placed(995, "LOOPSTART=123456", 1200), 123456, 0, 123456},         // digits past byte 1000
      {Placed(999, "LOOPLENGTH=42", 1000), 0, 42, 42},
      {Placed(1000, "LOOPSTART=5", 1100), 0, 0, 0},                       // begins too late
      {Bytes("xxLOOPSTAR"), 0, 0, 0},                                     // cut short by the image end
      {Bytes("LOOPSTART=12"), 12, 0, 12},                                 // digits up to the image end
      {{}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const OggLoopTags tags = FindOggLoopTags(c.image.data(), c.image.size());
    // The label is cut to 40 bytes, and the minimum keeps the range valid for shorter or empty
    // images.
    const std::string what(c.image.begin(), c.image.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(c.image.size(), 40)));
    EXPECT_EQ(tags.start, c.start) << what;
    EXPECT_EQ(tags.length, c.length) << what;
    EXPECT_EQ(tags.LoopEnd(), c.end) << what;
  }
}

TEST(OggLoopTags, TheScanNeverReadsPastAShortImage) {
  // A copy on the heap of exactly the image's size: a read past it shows under ASan.
  for (const std::string text : {"LOOPSTART=", "LOOPLENGTH=1", "L", "LOOPSTART=123"}) {
    auto image = std::make_unique<uint8_t[]>(text.size());
    std::copy(text.begin(), text.end(), image.get());
    // The result is dropped on purpose, since only the memory access matters here.
    FindOggLoopTags(image.get(), text.size());
  }
  // A null image gives no tags even when the size claims ten bytes.
  EXPECT_EQ(FindOggLoopTags(nullptr, 10).start, 0);
}

TEST(OggLoopTags, TheDecoderTakesItsLoopAreaFromTheComments) {
  constexpr int64_t kTotal = 100000;
  // A length of 0 counts as none, so the area runs to the total. A start of -5 becomes 0 beside a
  // valid length, yet alone it gives no area. The sum saturates at INT64_MAX and is not cut to the
  // total. The tag has to be the comment's own name, so one inside a TITLE value does not count.
  struct Case {
    std::vector<std::string> comments;
    bool any;
    int64_t start, end;
  } cases[] = {
      {{}, false, 0, 0},
      {{"LOOPSTART=100"}, true, 100, kTotal},
      {{"LOOPLENGTH=88200"}, true, 0, 88200},
      {{"LOOPSTART=100", "LOOPLENGTH=900"}, true, 100, 1000},
      {{"LOOPSTART=100", "LOOPLENGTH=0"}, true, 100, kTotal},
      {{"LOOPSTART=-5", "LOOPLENGTH=50"}, true, 0, 50},
      {{"LOOPSTART=-5"}, false, 0, 0},
      {{"LOOPLENGTH=-3"}, false, 0, 0},
      {{"LOOPSTART=1", "LOOPSTART=2", "LOOPLENGTH=+10"}, true, 2, 12},
      {{"LOOPSTART=9223372036854775807", "LOOPLENGTH=5"}, true, INT64_MAX, INT64_MAX},
      {{"TITLE=LOOPSTART=5"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    LoopArea area;
    const bool any = ReadLoopAreaComments(c.comments, kTotal, &area);
    EXPECT_EQ(any, c.any) << testing::PrintToString(c.comments);
    // Bounds are compared only when an area was both expected and found; a disagreement has
    // already been reported above.
    if (!any || !c.any) continue;
    EXPECT_EQ(area.start, c.start) << testing::PrintToString(c.comments);
    EXPECT_EQ(area.end, c.end) << testing::PrintToString(c.comments);
  }
}

TEST(OggLoopTags, BothReadingsAgreeOnBuilderAndOutsideFiles) {
  const std::vector<uint8_t> builder =
      Ogg(json::array({Tone("sine", 440, 48000)}), 48000, 1, {{"loop_start", 12000}, {"loop_length", 24000}});
  std::vector<std::vector<uint8_t>> images = {builder};

  TempFolder folder;
  const std::vector<uint8_t> wav = Wav(json::array({Tone("sine", 440, 48000)}), 48000, 1, "pcm16");
  std::ofstream(folder / "t.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
  const ProcessResult enc = RunProcess({"oggenc", "-Q", "-o", folder / "t.ogg", folder / "t.wav"});
  // Tags the file oggenc has just written, so it has to run second.
  const ProcessResult tag =
      RunProcess({"vorbiscomment", "-w", "-t", "LOOPSTART=12000", "-t", "LOOPLENGTH=24000", folder / "t.ogg"});
  if (enc.exitCode == 0 && tag.exitCode == 0) {
    std::ifstream in(folder / "t.ogg", std::ios::binary);
    images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    ADD_FAILURE() << "oggenc or vorbiscomment is missing (scripts/install-deps.sh installs them)";
  }
  // This is a plain TEST without the AudioTest fixture, so program state is set up here and reset
  // after the loop by hand.
  FreshProgram();
  for (const auto& image : images) {
    const OggLoopTags tags = FindOggLoopTags(image.data(), image.size());
    EXPECT_EQ(tags.start, 12000);
    EXPECT_EQ(tags.LoopEnd(), 36000);
    const int h = MakeSound(image);
    KitSoundState state;
    ASSERT_TRUE(GetKitSoundState(h, &state));
    // The same numbers as the scan gave: 12000 + 24000 = 36000.
    EXPECT_EQ(state.loopStartSamples, 12000);
    EXPECT_EQ(state.loopEndSamples, 36000);
  }
  ResetProgramState();
}

}  // namespace
}  // namespace audio_test
