// Movie pictures: a loaded movie starts playing with its fields set, loops
// by name, steps with the update, answers the movie selectors, and the
// Effect movie kinds and restored settings reach the player.
#include "pictures/picture_fixture.h"

#include <string>

#include "gamebuild.h"
#include "platform/kit_core_for_tests.h"
#include "platform/kit_movie.h"
#include "platform/movie/kit_movie_for_tests.h"
#include "presentation/picture_movie.h"

namespace picture_test {
namespace {

using nlohmann::json;

class PictureMovie : public PictureTest {
 protected:
  // Five frames of 40 ms: red, green, blue, white, black.
  void Movie(const std::string& name, const std::string& container = "ogv") {
    const std::vector<uint8_t> bytes = gamebuild::BuildFile(
        {{"path", name},
         {"format", "movie"},
         {"container", container},
         {"width", 32},
         {"height", 24},
         {"fps", 25},
         {"frames", json::array({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}})}});
    Bytes(name, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(PictureMovie, LoadedMoviesStartAndLoopByExactCaseName) {
  const struct {
    const char* name;
    int32_t loops;
  } cases[] = {{"Title_loop.ogv", 1}, {"Title_Loop.ogv", 0}, {"B_LOOP.AVI", 1}, {"plain.mp4", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const std::string ext = name.substr(name.size() - 3);
    Movie(name, ext == "AVI" ? "avi" : ext);
    Game_Picture p;
    p.movieVolume = p.movieSpeed = 7;
    ASSERT_TRUE(p.LoadImage(1, 1, name));
    EXPECT_EQ(p.movie, 1);
    EXPECT_EQ(p.movieLoops, c.loops);
    EXPECT_EQ(p.moviePosition, 0);
    EXPECT_EQ(p.movieState, 1);
    EXPECT_EQ(p.movieVolume, 100);
    EXPECT_EQ(p.movieSpeed, 100);
    EXPECT_EQ(GetImageMovieState(p.handle), 1);
    EXPECT_EQ(GetImageMovieVolume(p.handle), 10000);
    // A second picture of the same file shares the entry and leaves its own
    // movie fields alone; the loop flag comes from the entry.
    Game_Picture q;
    q.moviePosition = 55;
    q.movieState = 0;
    ASSERT_TRUE(q.LoadImage(1, 1, name));
    EXPECT_EQ(q.handle, p.handle);
    EXPECT_EQ(q.movieLoops, c.loops);
    EXPECT_EQ(q.moviePosition, 55);
    EXPECT_EQ(q.movieState, 0);
  }
}

// In test play still images are decoded from the bytes read, but a movie
// cannot be: it is still opened by its path and plays.
TEST_F(PictureMovie, TestPlayOpensMoviesByPath) {
  TestPlayMode = 1;
  Movie("intro.ogv");
  Game_Picture p;
  ASSERT_TRUE(p.LoadImage(1, 1, "intro.ogv"));
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(p.movie, 1);
  EXPECT_EQ(GetImageMovieState(p.handle), 1);
}

TEST_F(PictureMovie, UpdateShowsFramesAndLoopsOrStopsAtTheEnd) {
  for (const bool loops : {true, false}) {
    SCOPED_TRACE(loops);
    const std::string name = loops ? "m_loop.ogv" : "m.ogv";
    Movie(name);
    Picture(1).ShowImage(1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, NEUTRAL, 0, 0, PICTURE_KIND_IMAGE, name);
    Game_Picture& p = Picture(1);
    ASSERT_EQ(p.movie, 1);
    EXPECT_EQ(p.GetProperty(22), 200);
    AdvanceVirtualClock(50000);
    p.Update();
    EXPECT_EQ(p.moviePosition, 50);
    // The pattern shares the movie image's pixels: green now.
    const uint32_t green = ImagePixel(p.patterns.at(0), 16, 12);
    EXPECT_LT((green >> 16) & 0xFF, 80u);
    EXPECT_GT((green >> 8) & 0xFF, 170u);
    AdvanceVirtualClock(300000);
    p.Update();
    if (loops) {
      EXPECT_EQ(p.movieState, 1);
      EXPECT_EQ(p.moviePosition, 0);
      EXPECT_EQ(GetImageMovieState(p.handle), 1);
    } else {
      EXPECT_EQ(p.movieState, 0);
      EXPECT_EQ(p.moviePosition, 200);
      EXPECT_EQ(p.GetProperty(21), 200);
    }
    GamePictureList.pictures.clear();
    GamePictureList.RebuildIndex();
  }
}

TEST_F(PictureMovie, StoppedNearTheEndReportsTheWholeLength) {
  Movie("s.ogv");
  Game_Picture p;
  ASSERT_TRUE(p.LoadImage(1, 1, "s.ogv"));
  PauseImageMovie(p.handle, 0);
  const struct {
    int64_t seek;
    int32_t reported;
  } cases[] = {{150, 150}, {175, 175}, {176, 200}, {190, 200}};
  for (const auto& c : cases) {
    SeekImageMovie(p.handle, c.seek);
    EXPECT_EQ(p.GetProperty(21), c.reported) << c.seek;
  }
  Game_Picture still;
  Image("still.png", 4, 4);
  ASSERT_TRUE(still.LoadImage(1, 1, "still.png"));
  EXPECT_EQ(still.GetProperty(21), -1);
  EXPECT_EQ(still.GetProperty(22), 0);
}

TEST_F(PictureMovie, EffectKindsReachThePlayer) {
  Movie("e.ogv");
  GameScreen.bgmVolumeCorrection = 50;
  Game_Picture p;
  ASSERT_TRUE(p.LoadImage(1, 1, "e.ogv"));
  EXPECT_EQ(GetImageMovieVolume(p.handle), 8750);
  p.StepEffect(18, 0, 0, 0, 0);
  EXPECT_EQ(GetImageMovieState(p.handle), 0);
  EXPECT_EQ(p.movieState, 0);
  EXPECT_EQ(p.movieSpeed, 0);
  p.StepEffect(19, 60, 0, 0, 0);
  EXPECT_EQ(GetImageMoviePosition(p.handle), 60);
  EXPECT_EQ(p.moviePosition, 60);
  p.StepEffect(18, 200, 0, 0, 0);  // double speed
  EXPECT_EQ(p.movieState, 1);
  AdvanceVirtualClock(20000);
  EXPECT_EQ(GetImageMoviePosition(p.handle), 100);
  p.StepEffect(20, 40, 0, 0, 0);  // v = 100 - 40 x 50 / 100 = 80
  EXPECT_EQ(GetImageMovieVolume(p.handle), 10000 - 80 * 80 * 80 / 100);
  EXPECT_EQ(p.movieVolume, 40);
}

TEST_F(PictureMovie, PendingSettingsAreAppliedByTheNextUpdate) {
  Movie("r.ogv");
  Game_Picture p;
  ASSERT_TRUE(p.LoadImage(1, 1, "r.ogv"));
  p.moviePosition = 120;
  p.movieState = 0;
  p.movieSpeed = 100;
  p.movieVolume = 100;
  p.movieSettingsPending = 1;
  p.Update();
  EXPECT_EQ(p.movieSettingsPending, 0);
  EXPECT_EQ(GetImageMovieState(p.handle), 0);
  EXPECT_EQ(GetImageMoviePosition(p.handle), 120);
  EXPECT_EQ(p.moviePosition, 120);
  const uint32_t white = ImagePixel(p.handle, 16, 12);  // frame 3
  EXPECT_GT(white & 0xFF, 200u);
  EXPECT_GT((white >> 16) & 0xFF, 200u);
}

TEST(PictureMovieVolume, CorrectedCubeClampedToThePlayerRange) {
  const struct {
    int64_t percent, correction;
    int32_t volume;
  } cases[] = {
      {100, 100, 10000}, {100, 50, 8750}, {100, 0, 0},      {40, 50, 4880},
      {2000, 100, 10000},  // a cube that overflows 32 bits
      {-500, 100, 0},      {100, 4000000000LL, 10000}, {0, 100, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PictureMovieKitVolume(c.percent, c.correction), c.volume) << c.percent << " " << c.correction;
}

}  // namespace
}  // namespace picture_test
