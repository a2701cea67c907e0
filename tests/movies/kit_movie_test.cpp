// Movies as images: each container the builder writes opens through the kit,
// shows the frame of the virtual clock, plays, pauses, seeks, changes speed
// and stops at its end; bad bytes and still images are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gamebuild.h"
#include "platform/kit.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_movie.h"
#include "platform/kit_sound.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "support/headless_kit.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Five frames at 25 per second: 40 ms each, 200 ms in all.
const json kColours = json::array({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}});
// The colours of kColours as 0xRRGGBB, in the same order. ShownFrame returns an index into this
// list, so both must change together.
constexpr uint32_t kExpected[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0x000000u};

// Builds the five-frame movie for one container. The container name also serves as the extension
// of the path.
std::vector<uint8_t> MakeMovie(const std::string& container) {
  return gamebuild::BuildFile({{"path", "m." + container},
                               {"format", "movie"},
                               {"container", container},
                               {"width", 32},
                               {"height", 24},
                               {"fps", 25},
                               {"frames", kColours}});
}

bool Near(uint32_t got, uint32_t want) {
  // Compares the three colour channels one by one and ignores the top byte. Video compression
  // shifts colours, so each channel may be off by 40: 0xF01010 still counts as 0xFF0000. The
  // expected colours differ by 255 in at least one channel, so a pixel can match only one of them.
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 40) return false;
  return true;
}

// A stream reader over files held in memory that notes the largest read.
struct MemoryFile {
  // Points into the map of InMemoryFiles(), so an entry must not be removed or replaced while a
  // stream on it is open.
  const std::vector<uint8_t>* bytes = nullptr;
  int64_t pos = 0;
};
std::map<std::string, std::vector<uint8_t>>& InMemoryFiles() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}
// Holds each stream from open to close, which lets a test see whether deleting an image really
// closed its streams.
std::set<MemoryFile*>& OpenMemoryFiles() {
  static std::set<MemoryFile*> open;
  return open;
}
int OpenInMemoryStreams() { return static_cast<int>(OpenMemoryFiles().size()); }
// Returns a reference so that a test can set the value back to 0; it outlives a single test.
int64_t& LargestRead() {
  static int64_t largest = 0;
  return largest;
}
// The callbacks stand in the order open, read, seek, tell, close. The handle is the address of a
// MemoryFile, and 0 means that the path is unknown.
constexpr KitStreamReader kInMemoryReader = {
    [](const char* path) -> intptr_t {
      auto it = InMemoryFiles().find(path);
      if (it == InMemoryFiles().end()) return 0;
      auto* f = new MemoryFile{&it->second, 0};
      OpenMemoryFiles().insert(f);
      return reinterpret_cast<intptr_t>(f);
    },
    [](intptr_t s, void* buffer, int64_t size) -> int64_t {
      auto* f = reinterpret_cast<MemoryFile*>(s);
      // Notes the size asked for, not the size delivered, so an oversized request counts even near
      // the end of a file.
      LargestRead() = std::max(LargestRead(), size);
      // Delivers what is left, at most size: with 10 bytes left a request for 32 returns 10, and
      // at the end it returns 0.
      const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(f->bytes->size()) - f->pos, 0, size);
      std::memcpy(buffer, f->bytes->data() + f->pos, static_cast<size_t>(n));
      f->pos += n;
      return n;
    },
    [](intptr_t s, int64_t offset, int origin) {
      auto* f = reinterpret_cast<MemoryFile*>(s);
      // Origin 0 counts from the start, 1 from the current position and the remaining case from
      // the end, like SEEK_SET, SEEK_CUR and SEEK_END.
      const int64_t base = origin == 0 ? 0 : origin == 1 ? f->pos : static_cast<int64_t>(f->bytes->size());
      // A target outside the file is refused and leaves the position alone; the position just
      // behind the last byte is allowed.
      if (base + offset < 0 || base + offset > static_cast<int64_t>(f->bytes->size())) return -1;
      f->pos = base + offset;
      return 0;
    },
    [](intptr_t s) { return reinterpret_cast<MemoryFile*>(s)->pos; },
    [](intptr_t s) {
      auto* f = reinterpret_cast<MemoryFile*>(s);
      OpenMemoryFiles().erase(f);
      delete f;
    }};

// Runs each test once per container, with GetParam() naming the container. SetUp writes the movie
// to a file, while bytes() gives the same data to tests that need it in memory.
class KitMovie : public HeadlessKitTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    HeadlessKitTest::SetUp();
    path_ = std::string("movie.") + GetParam();
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes().data()),
                                                 static_cast<std::streamsize>(bytes().size()));
  }
  const std::vector<uint8_t>& bytes() {
    // Built on first use and then kept, so the file on disk and the bytes in memory are the same
    // movie.
    if (bytes_.empty()) bytes_ = MakeMovie(GetParam());
    return bytes_;
  }
  // The frame shown now, judged by the colour at its centre (-1 for none).
  int ShownFrame(int image) {
    // The refresh has to come first: it brings the image's surface up to the frame for the current
    // position, and only then is the pixel worth reading.
    if (RefreshImageMovieFrame(image) != 0) return -1;
    const KitSurface* s = FindImageSurface(image);
    // The middle of the 32 by 24 picture, away from the edges.
    const uint32_t p = s->Row(12)[16];
    for (int i = 0; i < 5; ++i)
      if (Near(p, kExpected[i])) return i;
    return -1;
  }
  TempCurrentFolder folder_;
  std::string path_;
  std::vector<uint8_t> bytes_;
};

TEST_P(KitMovie, OpensPausedAtTheFirstFrameWithItsTiming) {
  const int image = LoadImageFile(path_.c_str(), 0);
  ASSERT_GT(image, 0);
  int w = 0, h = 0;
  GetImageSize(image, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 24);
  // In microseconds: 1000000 / 25 = 40000. The positions in these tests are in milliseconds.
  EXPECT_EQ(GetImageMovieFrameTime(image), 40000);
  EXPECT_EQ(GetImageMovieFrameCount(image), 5);
  EXPECT_EQ(GetImageMovieState(image), 0);
  // Moves the clock without a play call. A freshly opened movie is paused, so its position stays
  // at 0.
  AdvanceVirtualClock(100000);
  EXPECT_EQ(GetImageMoviePosition(image), 0);
  EXPECT_EQ(ShownFrame(image), 0);
}

TEST_P(KitMovie, FramesFollowTheVirtualClock) {
  const int image = LoadImageFile(path_.c_str(), 0);
  ASSERT_GT(image, 0);
  ASSERT_EQ(PlayImageMovie(image, 1, 0), 0);
  struct Step {
    const char* what;
    int64_t advanceUs;
    int64_t position;
    int frame;
  };
  // Each step lands 10 ms inside a frame, clear of the frame borders: 10, 50, 90 and 130 ms
  // divided by 40 give frames 0 to 3.
  const Step steps[] = {
      {"first frame", 10000, 10, 0},
      {"second frame", 40000, 50, 1},
      {"third frame", 40000, 90, 2},
      {"fourth frame", 40000, 130, 3},
  };
  for (const Step& s : steps) {
    AdvanceVirtualClock(s.advanceUs);
    EXPECT_EQ(GetImageMoviePosition(image), s.position) << s.what;
    EXPECT_EQ(ShownFrame(image), s.frame) << s.what;
    EXPECT_EQ(GetImageMovieState(image), 1) << s.what;
  }
  // Paused, the clock moves on but the movie does not.
  PauseImageMovie(image, 0);
  AdvanceVirtualClock(500000);
  EXPECT_EQ(GetImageMoviePosition(image), 130);
  EXPECT_EQ(GetImageMovieState(image), 0);
  // Seeking back shows an earlier frame again, the same pixels as before.
  SeekImageMovie(image, 45);
  // 45 ms lies in the second frame, which runs from 40 to 80 ms.
  EXPECT_EQ(ShownFrame(image), 1);
  SeekImageMovie(image, 0);
  EXPECT_EQ(ShownFrame(image), 0);
  // Double speed: 20 ms of clock are 40 ms of movie.
  SetImageMovieSpeed(image, 2.0);
  PlayImageMovie(image, 1, 0);
  AdvanceVirtualClock(20000);
  EXPECT_EQ(GetImageMoviePosition(image), 40);
  // The end stops it at its length, on its last frame.
  AdvanceVirtualClock(1000000);
  EXPECT_EQ(GetImageMovieState(image), 0);
  // At double speed the second of clock would lead to 2040 ms; the position is held at the length
  // of 200 ms instead.
  EXPECT_EQ(GetImageMoviePosition(image), 200);
  EXPECT_EQ(ShownFrame(image), 4);
}

TEST_P(KitMovie, ReadsThroughTheKitStreamReader) {
  // The game-file layer (archives) serves the streams; no such file is on disk.
  InMemoryFiles() = {{"Data/packed.OGV", bytes()}, {"Data/packed.AVI", bytes()}};
  // From here on movie files are opened through the callbacks. The reader stays installed until it
  // is reset, which the end of the test does so that later tests read from disk again.
  SetMovieStreamReader(&kInMemoryReader);
  // The name ends in .OGV for each container, so opening must go by the bytes and not by the
  // extension. The capital letters must be accepted as well.
  const int image = LoadImageFile("Data/packed.OGV", 0);
  ASSERT_GT(image, 0);
  EXPECT_EQ(GetImageMovieFrameCount(image), 5);
  // The movie keeps its stream open while the image lives, and deleting the image has to close it.
  EXPECT_GT(OpenInMemoryStreams(), 0);
  DeleteImage(image);
  EXPECT_EQ(OpenInMemoryStreams(), 0);
  EXPECT_EQ(LoadImageFile("Data/missing.ogv", 0), -1);
  SetMovieStreamReader(nullptr);
  EXPECT_FALSE(MovieStreamReaderSet());
}

TEST_P(KitMovie, RepeatedPicturesKeepTheirFrames) {
  // Theora stores a repeated picture once; every container shows it for
  // each frame it stands for, and the movie keeps its length.
  const std::vector<int> colours = {0, 0, 0, 1, 1, 2, 2, 2, 3, 4};
  json frames = json::array();
  for (int c : colours) frames.push_back(kColours[c]);
  const int image = OpenImageMovieFromMemory(gamebuild::BuildFile({{"path", "r"},
                                                                   {"format", "movie"},
                                                                   {"container", GetParam()},
                                                                   {"width", 32},
                                                                   {"height", 24},
                                                                   {"fps", 25},
                                                                   {"frames", frames}}));
  ASSERT_GT(image, 0);
  EXPECT_EQ(GetImageMovieFrameCount(image), 10);
  // Starts at the last frame, jumps back to the first, goes through in order and jumps back again,
  // so seeking is tried in both directions and into the middle of a run.
  for (int i : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 6}) {
    // Aims at the middle of a frame: frame 9 is sought at 380 ms, within its span of 360 to 400
    // ms.
    SeekImageMovie(image, i * 40 + 20);
    EXPECT_EQ(ShownFrame(image), colours[i]) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, KitMovie, ::testing::Values("avi", "mp4", "mpg", "ogv"));

class KitMovieErrors : public HeadlessKitTest {
 protected:
  TempCurrentFolder folder_;
};

TEST_F(KitMovieErrors, StillImagesAndBadBytesAreNotMovies) {
  const std::vector<uint8_t> png =
      gamebuild::BuildFile({{"path", "a.png"}, {"format", "image"}, {"width", 4}, {"height", 4}});
  const int still = CreateImageFromMemory(png.data(), static_cast<int64_t>(png.size()));
  ASSERT_GT(still, 0);
  // The image is valid but has no movie, and the movie calls say so with -1 instead of treating it
  // as an empty movie.
  EXPECT_EQ(PlayImageMovie(still, 1, 0), -1);
  EXPECT_EQ(GetImageMoviePosition(still), -1);
  EXPECT_EQ(GetImageMovieFrameCount(still), -1);
  EXPECT_EQ(SetImageMovieVolume(5000, still), -1);

  std::vector<uint8_t> cut = MakeMovie("avi");
  // Keeps the first eighth of a real movie, so the beginning looks right but the data it announces
  // is missing.
  cut.resize(cut.size() / 8);
  std::vector<uint8_t> noise(4096);
  // Fixed noise, the same on each run: 0, 138, 25 and so on, with no value above 250.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 % 251);
  const std::vector<std::vector<uint8_t>> bad = {{}, {'R', 'I', 'F', 'F'}, noise, cut};
  for (size_t i = 0; i < bad.size(); ++i) {
    std::ofstream("bad.avi", std::ios::binary)
        .write(reinterpret_cast<const char*>(bad[i].data()), static_cast<std::streamsize>(bad[i].size()));
    EXPECT_EQ(LoadImageFile("bad.avi", 0), -1) << "case " << i;
  }
  // None of the refused files may leave a movie behind.
  EXPECT_EQ(CountImageMovies(), 0);
}

TEST_F(KitMovieErrors, LargeMoviesAreReadInChunks) {
  // Four seconds of changing frames and sound: far more than one read's worth.
  json d = {{"path", "big.mp4"}, {"format", "movie"}, {"container", "mp4"}, {"fps", 10},
            {"frames", json::array()},      {"tone", {{"hz", 300}}}};
  // Each frame gets a new colour and blue flips between 0 and 255, so the encoder cannot shrink
  // the frames to repeats. The values stay within 0 to 255: the last frame has 234, 21 and 255.
  for (int i = 0; i < 40; ++i) d["frames"].push_back({i * 6, 255 - i * 6, i % 2 * 255});
  InMemoryFiles() = {{"big.mp4", gamebuild::BuildFile(d)}};
  const int64_t size = static_cast<int64_t>(InMemoryFiles()["big.mp4"].size());
  // The file must be larger than two full reads, or the limit below would prove little.
  ASSERT_GT(size, 2 * 32 * 1024);
  SetMovieStreamReader(&kInMemoryReader);
  // Earlier tests may have read through the same reader, so the mark is cleared before the movie
  // is opened.
  LargestRead() = 0;
  const int image = LoadImageFile("big.mp4", 0);
  ASSERT_GT(image, 0);
  EXPECT_EQ(GetImageMovieFrameCount(image), 40);
  PlayImageMovie(image, 1, 0);
  // Eight steps of half a second cover the four seconds, so the movie is read through to its end
  // before the seek goes back.
  for (int i = 0; i < 8; ++i) {
    AdvanceVirtualClock(500000);
    EXPECT_EQ(RefreshImageMovieFrame(image), 0);
  }
  SeekImageMovie(image, 1000);
  EXPECT_EQ(RefreshImageMovieFrame(image), 0);
  // Shows that the reads really went through this reader; at 0 the limit on the next line would
  // hold for no reason.
  EXPECT_GT(LargestRead(), 0);
  EXPECT_LE(LargestRead(), 32 * 1024);
  DeleteImage(image);
  PumpKitAudio();  // the mixer hands the sound's voice back to be freed
  EXPECT_EQ(OpenInMemoryStreams(), 0);
  SetMovieStreamReader(nullptr);
}

TEST_F(KitMovieErrors, ThePlainReaderOpensOnlyRegularFiles) {
  // A named pipe has a movie's extension but no writer, and opening it for reading would normally
  // wait for one.
  ASSERT_EQ(mkfifo("pipe.ogv", 0600), 0);
  EXPECT_EQ(LoadImageFile("pipe.ogv", 0), -1);  // would block if opened as a file
  EXPECT_EQ(LoadImageFile("absent.ogv", 0), -1);
  EXPECT_EQ(OpenImageMovieFile(nullptr), -1);
}

TEST_F(KitMovieErrors, DeletingTheImageEndsTheMovie) {
  const std::vector<uint8_t> bytes = MakeMovie("ogv");
  const int image = OpenImageMovieFromMemory(bytes);
  ASSERT_GT(image, 0);
  EXPECT_EQ(SetImageMovieVolume(20000, image), 0);
  // Volumes above 10000 are cut to 10000 and not refused.
  EXPECT_EQ(GetImageMovieVolume(image), 10000);
  EXPECT_EQ(SetImageMovieSpeed(image, -3.0), 0);  // counts as stopped time
  PlayImageMovie(image, 1, 0);
  AdvanceVirtualClock(100000);
  // With a negative speed the movie counts as playing, but 100 ms of clock do not move it forwards
  // or backwards.
  EXPECT_EQ(GetImageMoviePosition(image), 0);
  DeleteImage(image);
  // The old handle answers -1 after the deletion, as for an image that has no movie.
  EXPECT_EQ(GetImageMovieState(image), -1);
  EXPECT_EQ(CountImageMovies(), 0);
}

TEST(MovieNames, ExtensionsInAnyCase) {
  // The extension decides, whatever its case. "ogv" without a dot is a bare name and not an
  // extension, and an empty name is no movie.
  const struct {
    const char* name;
    bool movie;
  } cases[] = {{"a.avi", true}, {"A.Mp4", true}, {"x.MPG", true}, {"t_loop.ogv", true},
               {"ogv", false},  {"a.png", false}, {"a.ogg", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsKitMovieFileName(c.name), c.movie) << c.name;
}

}  // namespace

namespace {

TEST(MovieBuilder, BadDescriptionsAreRefused) {
  // The accepted starting point. It is built once below without a change, so a refusal later on
  // can be put down to the one value that was altered.
  const json good = {{"path", "m.avi"}, {"format", "movie"}, {"container", "avi"}, {"fps", 25},
                     {"frames", json::array({{1, 2, 3}})}};
  EXPECT_FALSE(gamebuild::BuildFile(good).empty());
  // A list of pairs rather than a map, because container and frames each appear twice. The last
  // entry adds a key that the good description does not have.
  const std::vector<std::pair<const char*, json>> changes = {
      {"container", "mkv"}, {"container", 3},        {"width", 15},  {"height", 2000},
      {"fps", 0},           {"frames", json::array()}, {"frames", json::array({{1, 2}})}, {"colour", 1},
  };
  for (const auto& [key, value] : changes) {
    // Starts from a fresh copy each time, so the bad values do not add up.
    json d = good;
    d[key] = value;
    EXPECT_THROW(gamebuild::BuildFile(d), gamebuild::BuildError) << d.dump();
  }
}

}  // namespace
