// Face resolution: Windows face names, installed faces, the alias table, the
// default chain, and fonts registered from the game folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/font/face_resolver.h"
#include "text_fixture.h"

namespace fs = std::filesystem;
using font::Script;

namespace {

struct FaceCase {
  const char* asked;
  const char* family;  // resolved family
  Script script;       // the script whose faces stand in for missing characters
  int exists;          // FontFaceExists
};

class FaceResolution : public TextTest {};

TEST_F(FaceResolution, WindowsNamesResolveToInstalledFaces) {
  const FaceCase cases[] = {
      {"MS Gothic", "IPAGothic", Script::Japanese, 1},
      {"ＭＳ ゴシック", "IPAGothic", Script::Japanese, 1},
      {"ms gothic", "IPAGothic", Script::Japanese, 1},  // case and blanks do not matter
      {"MSGothic", "IPAGothic", Script::Japanese, 1},
      {"MS UI Gothic", "IPAGothic", Script::Japanese, 1},
      {"Meiryo", "IPAPGothic", Script::Japanese, 1},
      {"Yu Gothic UI", "IPAPGothic", Script::Japanese, 1},
      {"MS Mincho", "Noto Serif CJK JP", Script::Japanese, 1},
      {"Malgun Gothic", "Noto Sans CJK KR", Script::Korean, 1},
      {"Gulim", "Noto Sans CJK KR", Script::Korean, 1},
      {"Batang", "Noto Serif CJK KR", Script::Korean, 1},
      {"Microsoft JhengHei", "Noto Sans CJK TC", Script::TraditionalChinese, 1},
      {"PMingLiu", "Noto Serif CJK TC", Script::TraditionalChinese, 1},
      {"新細明體", "Noto Serif CJK TC", Script::TraditionalChinese, 1},
      {"Microsoft YaHei", "Noto Sans CJK SC", Script::SimplifiedChinese, 1},
      {"黑体", "Noto Sans CJK SC", Script::SimplifiedChinese, 1},
      {"SimSun", "Noto Serif CJK SC", Script::SimplifiedChinese, 1},
      {"Arial", "Liberation Sans", Script::Latin, 1},
      {"Segoe UI", "Liberation Sans", Script::Latin, 1},
      {"Times New Roman", "Liberation Serif", Script::Latin, 1},
      {"Courier New", "Liberation Mono", Script::Latin, 1},
      {"Tahoma", "DejaVu Sans", Script::Latin, 1},
      // Installed faces by any of their names.
      {"IPAGothic", "IPAGothic", Script::Japanese, 1},
      {"IPAゴシック", "IPAGothic", Script::Japanese, 1},
      {"DejaVu Sans", "DejaVu Sans", Script::Latin, 1},
      {"Noto Sans CJK JP", "Noto Sans CJK JP", Script::Japanese, 1},
      // Unknown names: not installed, yet drawn with the default (Japanese) face.
      {"No Such Face 123", "IPAGothic", Script::Japanese, 0},
      {"Yu Gothic UI Semibold X", "IPAGothic", Script::Japanese, 0},
      {"", "IPAGothic", Script::Japanese, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    font::ResolvedFace r;
    ASSERT_TRUE(font::ResolveFontFace(c.asked, false, &r));
    EXPECT_EQ(r.face.family, c.family);
    EXPECT_EQ(r.script, c.script);
    EXPECT_EQ(FontFaceExists(c.asked, KIT_CHARSET_DEFAULT), c.exists);
    EXPECT_EQ(FontFaceExists(c.asked, KIT_CHARSET_UTF8), c.exists);
  }
  EXPECT_EQ(FontFaceExists(nullptr, KIT_CHARSET_UTF8), 0);
}

TEST_F(FaceResolution, BoldPicksTheFamilysBoldFaceOrEmboldens) {
  font::ResolvedFace r;
  ASSERT_TRUE(font::ResolveFontFace("Arial", true, &r));
  EXPECT_NE(r.face.path.find("LiberationSans-Bold"), std::string::npos) << r.face.path;
  EXPECT_FALSE(r.syntheticBold);
  ASSERT_TRUE(font::ResolveFontFace("MS Gothic", true, &r));  // IPA Gothic has no bold face
  EXPECT_EQ(r.face.family, "IPAGothic");
  EXPECT_TRUE(r.syntheticBold);
  ASSERT_TRUE(font::ResolveFontFace("Arial", false, &r));
  EXPECT_NE(r.face.path.find("LiberationSans-Regular"), std::string::npos) << r.face.path;
}

// A temporary game folder, current while it lives, with the kit log on.
class GameFolder {
 public:
  GameFolder() {
    dir_ = fs::temp_directory_path() / ("vesk_text_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    EnableKitLog(1);
  }
  ~GameFolder() {
    EnableKitLog(0);
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Path(const char* name) const { return dir_ / name; }
  std::string Log() const {
    EnableKitLog(0);  // closes the file
    std::ifstream in(dir_ / "Log.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  fs::path dir_, old_;
};

class GameFolderFonts : public TextTest {};

TEST_F(GameFolderFonts, RegisteredFileWinsOverTheInstalledFaceUntilRemoved) {
  GameFolder game;
  // A renamed copy of an installed face stands in for a font shipped with a game.
  const fs::path copy = game.Path("gamefont.ttf");
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", copy);
  font::ResolvedFace before;
  ASSERT_TRUE(font::ResolveFontFace("DejaVu Sans", false, &before));
  EXPECT_NE(before.face.path, copy.string());

  EXPECT_EQ(AddPrivateFontFile(copy.c_str()), 1);
  font::ResolvedFace r;
  ASSERT_TRUE(font::ResolveFontFace("DejaVu Sans", false, &r));
  EXPECT_EQ(r.face.path, copy.string());
  EXPECT_TRUE(r.face.priv);
  // Fonts made now draw from the game's file.
  const int h = Font("DejaVu Sans", 16);
  EXPECT_EQ(font::FontForHandle(h)->Face().face.path, copy.string());
  EXPECT_GT(MeasureTextWithFont("Hello", -1, h, 0), 0);

  EXPECT_TRUE(RemovePrivateFontFile(copy.c_str()));
  EXPECT_FALSE(RemovePrivateFontFile(copy.c_str()));
  ASSERT_TRUE(font::ResolveFontFace("DejaVu Sans", false, &r));
  EXPECT_EQ(r.face.path, before.face.path);
  EXPECT_EQ(game.Log(), "");
}

TEST_F(GameFolderFonts, AFaceOnlyTheGameHasExistsWhileRegistered) {
  GameFolder game;
  // Noto Sans CJK holds several faces; a copy of the collection registers all of them.
  const fs::path copy = game.Path("Game Font.ttc");
  fs::copy_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", copy);
  EXPECT_GE(AddPrivateFontFile(copy.c_str()), 5);
  font::ResolvedFace r;
  ASSERT_TRUE(font::ResolveFontFace("Noto Sans CJK KR", false, &r));
  EXPECT_EQ(r.face.path, copy.string());
  ASSERT_TRUE(font::ResolveFontFace("Malgun Gothic", false, &r));  // the alias target comes from the game too
  EXPECT_EQ(r.face.path, copy.string());
  EXPECT_TRUE(RemovePrivateFontFile(copy.c_str()));
  ASSERT_TRUE(font::ResolveFontFace("Noto Sans CJK KR", false, &r));
  EXPECT_NE(r.face.path, copy.string());
}

TEST_F(GameFolderFonts, CorruptFileIsSkippedWithOneLogLine) {
  GameFolder game;
  const fs::path bad = game.Path("broken.ttf");
  {
    std::ofstream out(bad, std::ios::binary);
    static const char kBytes[] = "\x00\x01\x00\x00\x00\x0F garbage that is no font";
    out.write(kBytes, sizeof kBytes - 1);  // a TrueType tag, then nonsense
  }
  const fs::path empty = game.Path("empty.ttc");
  { std::ofstream out(empty, std::ios::binary); }
  EXPECT_EQ(AddPrivateFontFile(bad.c_str()), 0);
  const std::string log = game.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("broken.ttf"), std::string::npos) << log;
  EnableKitLog(1);
  EXPECT_EQ(AddPrivateFontFile(empty.c_str()), 0);
  EXPECT_EQ(AddPrivateFontFile(game.Path("missing.ttf").c_str()), 0);
  EXPECT_FALSE(RemovePrivateFontFile(bad.c_str()));
  // Drawing goes on with installed faces.
  const int h = Font("MS Gothic", 16);
  EXPECT_EQ(MeasureTextWithFont("AB", -1, h, 0), 16);
}

}  // namespace
