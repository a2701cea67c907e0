// A system with no font at all: fonts are still made, and every character is
// drawn as a replacement mark and noted as missing.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"
#include "text_fixture.h"

namespace {

class NoFontInstalled : public TextTest {
 protected:
  void SetUp() override {
    const char* before = std::getenv("FONTCONFIG_FILE");
    if (before) saved_ = before;
    hadValue_ = before != nullptr;
    std::ofstream(folder_.path() / "fonts.conf")
        << "<?xml version=\"1.0\"?><fontconfig><cachedir>" << folder_.str() << "</cachedir></fontconfig>";
    setenv("FONTCONFIG_FILE", (folder_.path() / "fonts.conf").c_str(), 1);
    TextTest::SetUp();  // drops the fontconfig state read so far
  }
  void TearDown() override {
    if (hadValue_)
      setenv("FONTCONFIG_FILE", saved_.c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
    TextTest::TearDown();
  }
  TempFolder folder_;
  std::string saved_;
  bool hadValue_ = false;
};

TEST_F(NoFontInstalled, EveryCharacterIsAMarkAndIsNoted) {
  ASSERT_FALSE(AnyFontFaceAvailable());
  const int handle = Font("MS Gothic", 16);
  ASSERT_EQ(IsFontValid(handle), 1);
  // Narrow characters take half a cell, wide ones a whole cell, a space no ink.
  EXPECT_EQ(MeasureTextWithFont("A \xE3\x81\x82", -1, handle, 0), 8 + 8 + 16);
  DrawTextWithFont(0, 0, "A", 0xFFFFFF, handle, 0, 0);
  const std::vector<std::string> expected = {
      "........................", "........................", ".######.................",
      ".#....#.................", ".#....#.................", ".#....#.................",
      ".#....#.................", ".#....#.................", ".#....#.................",
      ".#....#.................", ".#....#.................", ".#....#.................",
      ".######.................", "........................", "........................",
      "........................",
  };
  EXPECT_EQ(Screen(), expected);
  EXPECT_EQ(CharactersWithoutFace(), U"A\u3042");
}

}  // namespace
