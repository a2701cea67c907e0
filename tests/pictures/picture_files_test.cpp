// Picture images: the division into patterns, the shared cache and its key,
// the reports of failed loads, captures, the release marks and forgetting.
#include "picture_fixture.h"

#include "messages/messages.h"
#include "presentation/picture_files_for_tests.h"

namespace picture_test {
namespace {

// Each pixel tells its own position, so a pattern's first pixel shows where it was cut.
KitSurface PositionImage(int w, int h) {
  KitSurface s = MakeSurface(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = 0xFF000000u | (static_cast<uint32_t>(x) << 8) | static_cast<uint32_t>(y);
  return s;
}

struct DivisionCase {
  int w, h, columns, rows;
  size_t patterns;
  int patternWidth, patternHeight, pictureColumns;
  std::vector<std::pair<int, int>> origins;  // of patterns 1, 2, ...
  bool reported;
};

TEST_F(PictureTest, ImagesAreCutIntoPatternsRowByRow) {
  const DivisionCase cases[] = {
      {96, 64, 3, 2, 6, 32, 32, 3, {{0, 0}, {32, 0}, {64, 0}, {0, 32}}, false},
      {100, 50, 3, 1, 3, 33, 50, 3, {{0, 0}, {33, 0}, {66, 0}}, false},  // the last column is never shown
      {20, 20, 30, 1, 1, 20, 20, 1, {{0, 0}}, true},                       // more divisions than pixels
      {20, 20, 1, 21, 1, 20, 20, 1, {{0, 0}}, true},
      {8, 8, 0, -3, 1, 8, 8, 1, {{0, 0}}, false},  // below 1 counts as 1
  };
  int n = 0;
  for (const DivisionCase& c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "cut" + std::to_string(n++) + ".png";
    WriteImage(name, PositionImage(c.w, c.h));
    Reports().clear();
    Game_Picture p;
    ASSERT_TRUE(p.LoadImage(c.columns, c.rows, name));
    EXPECT_EQ(Reports().size(), c.reported ? 1u : 0u);
    ASSERT_EQ(p.patterns.size(), c.patterns);
    EXPECT_EQ(p.patternWidth, c.patternWidth);
    EXPECT_EQ(p.patternHeight, c.patternHeight);
    EXPECT_EQ(p.columns, c.pictureColumns);
    EXPECT_EQ(Size(p.handle), std::make_pair(c.w, c.h));
    for (size_t i = 0; i < c.origins.size(); ++i) {
      const auto [x, y] = c.origins[i];
      EXPECT_EQ(ImagePixel(p.patterns[i], 0, 0), (static_cast<uint32_t>(x) << 8) | static_cast<uint32_t>(y)) << i;
    }
  }
}

TEST_F(PictureTest, TheCacheKeyIsTheNameAndTheRequestedDivision) {
  Image("a.png", 20, 20);
  Game_Picture p, q, r;
  ASSERT_TRUE(p.LoadImage(4, 1, "a.png"));
  ASSERT_TRUE(q.LoadImage(2, 2, "a.png"));
  EXPECT_EQ(CountPictureFiles(), 2);
  EXPECT_NE(p.handle, q.handle);
  ASSERT_TRUE(r.LoadImage(4, 1, "a.png"));
  EXPECT_EQ(r.handle, p.handle);
  EXPECT_EQ(r.patterns, p.patterns);

  // A division that fell back to one pattern keeps its requested key: the
  // same request finds it, silently, and the picture takes the request.
  Reports().clear();
  Game_Picture wide, again;
  ASSERT_TRUE(wide.LoadImage(30, 1, "a.png"));
  EXPECT_EQ(wide.columns, 1);
  EXPECT_EQ(Reports().size(), 1u);
  ASSERT_TRUE(again.LoadImage(30, 1, "a.png"));
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(again.columns, 30);
  EXPECT_EQ(again.patterns.size(), 1u);
  EXPECT_EQ(CountPictureFiles(), 3);
  // Names are compared byte for byte: the same file under another case is another entry.
  Game_Picture upper;
  ASSERT_TRUE(upper.LoadImage(4, 1, "A.png"));
  EXPECT_NE(upper.handle, p.handle);
  EXPECT_EQ(CountPictureFiles(), 4);
}

TEST_F(PictureTest, FailedLoadsReportAndLeaveNoEntry) {
  Bytes("broken.png", "not an image at all");
  Bytes("clip.ogv", "movies have no decoder here");
  struct Case {
    std::string name;
    const char* line2Key;  // null: no report
  };
  const Case cases[] = {
      {"", nullptr},
      {"<<ERROR>>", nullptr},
      {"missing.png", "%s が見つかりません"},
      {"broken.png", "%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"},
      {"clip.ogv", "%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"},
      {"<CIRCLE>", "%s が見つかりません"},  // no capture keyword: no image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports().clear();
    Game_Picture p;
    EXPECT_FALSE(p.LoadImage(1, 1, c.name));
    EXPECT_EQ(p.handle, 0);
    EXPECT_EQ(CountPictureFiles(), 0);
    if (!c.line2Key) {
      EXPECT_TRUE(Reports().empty());
      continue;
    }
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line1, TranslateText("【ピクチャ表示】ファイル読み込みエラー"));
    EXPECT_EQ(Reports()[0].line2, FormatLongReportLine(TranslateText(c.line2Key), (BasePath + c.name).c_str()));
  }
}

TEST_F(PictureTest, TestPlayDecodesTheBytesReadFromTheGameFiles) {
  TestPlayMode = 1;
  Image("ok.png", 6, 4);
  Bytes("empty.png", "");
  Game_Picture p;
  EXPECT_TRUE(p.LoadImage(1, 1, "ok.png"));
  EXPECT_EQ(Size(p.handle), std::make_pair(6, 4));
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(p.LoadImage(1, 1, "empty.png"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line2,
            FormatLongReportLine(
                TranslateText("%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"),
                (BasePath + "empty.png").c_str()));
  // A file far larger than any image (a sparse terabyte) is refused by its
  // size, before its bytes would be held in memory.
  Bytes("huge.png", "");
  std::filesystem::resize_file(BasePath + "huge.png", uintmax_t{1} << 40);
  Reports().clear();
  EXPECT_FALSE(p.LoadImage(1, 1, "huge.png"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line2,
            FormatLongReportLine(
                TranslateText("%s を読み込みましたが画像データにできませんでした。メモリ不足の疑いがあります。"),
                (BasePath + "huge.png").c_str()));
}

TEST_F(PictureTest, APrivateLoadMakesAnUnsharedCopy) {
  Image("a.png", 30, 20);
  Game_Picture shared, own;
  ASSERT_TRUE(shared.LoadImage(3, 2, "a.png"));
  ASSERT_TRUE(own.LoadPrivateImage(3, 2, "a.png"));
  EXPECT_NE(own.handle, shared.handle);
  EXPECT_EQ(own.patterns.size(), 6u);
  EXPECT_EQ(own.patternWidth, 10);
  EXPECT_EQ(CountPictureFiles(), 1);
  EXPECT_FALSE(own.LoadPrivateImage(1, 1, "<SCREENSHOT>"));  // no capture keywords
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(PictureTest, TenThousandPatternsAreRefusedBeforeAnythingIsCut) {
  Image("big.png", 200, 200);
  Game_Picture p;
  const int before = CountLiveImages();
  EXPECT_FALSE(p.LoadImage(100, 100, "big.png"));
  EXPECT_EQ(CountLiveImages(), before);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_TRUE(p.LoadImage(99, 101, "big.png"));
  EXPECT_EQ(p.patterns.size(), 9999u);
}

TEST_F(PictureTest, CaptureKeywordsShowTheScreenStateCaptures) {
  // Before any capture: no image, no report, no entry.
  Game_Picture p;
  ASSERT_TRUE(p.LoadImage(1, 1, "<MAP_SCREENSHOT>"));
  EXPECT_EQ(p.handle, -1);
  EXPECT_TRUE(p.patterns.empty());
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(CountPictureFiles(), 0);

  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  ASSERT_TRUE(p.LoadImage(2, 1, "<MAP_SCREENSHOT>"));
  EXPECT_EQ(p.handle, GameScreen.mapCaptureImage);
  EXPECT_EQ(p.patternWidth, 320);
  EXPECT_EQ(CountPictureFiles(), 1);

  // Releasing the entry deletes the capture: the screen state must not keep naming it.
  Game_Picture& shown = Picture(1);
  shown.fileName = "<MAP_SCREENSHOT>";
  MarkPictureFile(PICTURE_MARK_OFFERED, -1, "<MAP_SCREENSHOT>");
  FreeUnusedPictureFiles();
  EXPECT_EQ(CountPictureFiles(), 1);  // picture 1 still shows it
  GamePictureList.pictures.clear();
  MarkPictureFile(PICTURE_MARK_OFFERED, -1, "<MAP_SCREENSHOT>");
  FreeUnusedPictureFiles();
  EXPECT_EQ(CountPictureFiles(), 0);
  EXPECT_EQ(GameScreen.mapCaptureImage, -1);
  EXPECT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);  // taken anew
}

TEST_F(PictureTest, FilesAreReleasedOnlyWhenNoPictureShowsThem) {
  Image("f.png", 4, 4);
  Image("g.png", 4, 4);
  Picture(5);
  Picture(6);
  Game_Picture& five = Picture(5);
  ASSERT_TRUE(five.LoadImage(1, 1, "f.png"));
  ASSERT_TRUE(five.LoadImage(2, 2, "f.png"));  // a second entry of the same file
  five.fileName = "f.png";
  five.erased = true;
  MarkPictureFile(PICTURE_MARK_RELEASED, 5, "f.png");
  EXPECT_EQ(PictureReleaseMarks().size(), 1u);
  FreeUnusedPictureFiles();
  EXPECT_EQ(CountPictureFiles(), 0);  // every division of the file goes
  EXPECT_TRUE(PictureReleaseMarks().empty());

  Game_Picture& six = Picture(6);
  ASSERT_TRUE(six.LoadImage(1, 1, "g.png"));
  six.fileName = "g.png";
  Game_Picture& five2 = Picture(5);
  five2.fileName = "g.png";
  MarkPictureFile(PICTURE_MARK_RELEASED, 5, "g.png");
  FreeUnusedPictureFiles();
  EXPECT_EQ(CountPictureFiles(), 1);  // picture 6 keeps it
  EXPECT_TRUE(PictureReleaseMarks().empty());

  // Shown again before the update: the offer is withdrawn.
  GamePictureList.pictures.clear();
  MarkPictureFile(PICTURE_MARK_OFFERED, -1, "g.png");
  MarkPictureFile(PICTURE_MARK_SHOWN, 6, "g.png");
  FreeUnusedPictureFiles();
  EXPECT_EQ(CountPictureFiles(), 1);
}

// Many files marked at once: each that no picture keeps goes with every
// division of it; the entries left keep their order and their images.
TEST_F(PictureTest, MarkedFilesGoTogetherAndTheEntriesLeftKeepTheirOrder) {
  for (const char* name : {"f0.png", "f1.png", "f2.png", "f3.png", "f4.png", "f5.png"}) Image(name, 4, 4);
  const std::vector<std::pair<const char*, int>> loads{{"f0.png", 1}, {"f1.png", 1}, {"f2.png", 1}, {"f0.png", 2},
                                                       {"f3.png", 1}, {"f4.png", 1}, {"f2.png", 2}, {"f5.png", 1}};
  Game_Picture loader;
  for (const auto& [name, division] : loads) ASSERT_TRUE(loader.LoadImage(division, division, name));
  Picture(1).fileName = "f1.png";  // shown: kept
  Game_Picture& two = Picture(2);  // released by the picture that goes: let go
  two.fileName = "f3.png";
  two.erased = true;
  Picture(3).fileName = "f4.png";  // released by another picture: kept
  MarkPictureFile(PICTURE_MARK_OFFERED, -1, "f0.png");
  MarkPictureFile(PICTURE_MARK_OFFERED, -1, "f1.png");
  MarkPictureFile(PICTURE_MARK_RELEASED, 9, "f2.png");
  MarkPictureFile(PICTURE_MARK_RELEASED, 2, "f3.png");
  MarkPictureFile(PICTURE_MARK_RELEASED, 5, "f4.png");
  std::vector<int> goneImages;
  for (const PictureFileEntry& e : PictureFileEntries())
    if (e.fileName == "f0.png" || e.fileName == "f2.png" || e.fileName == "f3.png") goneImages.push_back(e.image);
  const int before = CountLiveImages();

  FreeUnusedPictureFiles();
  std::vector<std::pair<std::string, int>> left;
  for (const PictureFileEntry& e : PictureFileEntries()) {
    left.emplace_back(e.fileName, e.columns);
    EXPECT_NE(FindImageSurface(e.image), nullptr) << e.fileName;
  }
  EXPECT_EQ(left, (std::vector<std::pair<std::string, int>>{{"f1.png", 1}, {"f4.png", 1}, {"f5.png", 1}}));
  for (int image : goneImages) EXPECT_EQ(FindImageSurface(image), nullptr);
  // Each entry held its image and one more per division cell (1 + 1, 1 + 4).
  EXPECT_EQ(before - CountLiveImages(), 2 + 5 + 2 + 5 + 2);
  EXPECT_TRUE(PictureReleaseMarks().empty());
}

TEST_F(PictureTest, ForgettingAFileIgnoresLetterCaseAndReloadsItsPictures) {
  Image("Title.PNG", 8, 8, 0xFFFF0000u);
  Picture(1);
  Picture(2);
  Game_Picture& one = Picture(1);
  ASSERT_TRUE(one.LoadImage(1, 1, "Title.PNG"));
  one.fileName = "Title.PNG";
  Game_Picture& two = Picture(2);
  ASSERT_TRUE(two.LoadImage(3, 3, "Title.PNG"));
  two.fileName = "Title.PNG";
  two.frameOrShape = true;
  two.columns = 50;  // a frame keeps its size in the division fields
  two.rows = 40;
  const int oldHandle = one.handle;

  Image("Title.PNG", 8, 8, 0xFF00FF00u);  // rewritten on disk
  EXPECT_TRUE(ForgetPictureFile("title.png"));
  EXPECT_EQ(FindImageSurface(oldHandle), nullptr);
  EXPECT_NE(one.handle, oldHandle);
  EXPECT_EQ(ImagePixel(one.handle, 0, 0), 0x00FF00u);
  EXPECT_EQ(two.patterns.size(), 9u);
  EXPECT_EQ(two.columns, 50);
  EXPECT_EQ(two.rows, 40);
  EXPECT_EQ(CountPictureFiles(), 2);
}

// A capture taken anew is forgotten and its pictures load it again: a
// picture that shows a cut of it takes the new capture and stays the size of
// its cut.
TEST_F(PictureTest, ACaptureTakenAnewKeepsCutPicturesTheSizeOfTheirCut) {
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  Show{.name = "<CUT/X16-48/Y0-32><MAP_SCREENSHOT>"}.On(Picture(1));
  Show{.name = "<CUT/X0-24/Y8-18><SCREENSHOT>"}.On(Picture(2));
  ASSERT_EQ(Picture(1).patternWidth, 32);
  ASSERT_EQ(Picture(2).patternWidth, 24);

  // The frame takes the map capture again; another picture shows a new screen capture.
  GameScreen.mapCaptureRequest = 1;
  GameScreen.mapCapturedThisFrame = 0;
  ASSERT_EQ(GameScreen.CaptureScreenImage(SCREEN_CAPTURE_MAP), 1);
  ForgetPictureFile("<MAP_SCREENSHOT>");
  GameScreen.UpdateTone();
  Show{.name = "<SCREENSHOT>"}.On(Picture(3));

  struct Case {
    int32_t id, handle, width, height;
  };
  const Case cases[] = {{1, GameScreen.mapCaptureImage, 32, 32}, {2, GameScreen.screenCaptureImage, 24, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Game_Picture& p = Picture(c.id);
    EXPECT_EQ(p.handle, c.handle);
    EXPECT_EQ(p.GetProperty(2), c.width);
    EXPECT_EQ(p.GetProperty(3), c.height);
  }
}

}  // namespace
}  // namespace picture_test
