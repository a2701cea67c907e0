// A message in Japanese on a system without the fonts for it: the run says once
// which characters no installed font can draw and which packages hold them,
// not once per character and frame.
#include <gtest/gtest.h>

#include <string>

#include "support/game_harness.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(MissingFonts, TheRunSaysOnceWhichCharactersLackAFont) {
  const struct {
    const char* name;
    const char* fontFolders;  // fontconfig <dir> entries
  } systems[] = {
      {"only a Latin font", "<dir>/usr/share/fonts/truetype/dejavu</dir>"},
  };
  for (const auto& system : systems) {
    SCOPED_TRACE(system.name);
    TempFolder game;
    BuildGameFolder(script::Game({script::AutoStartOnce({script::Command(101, {0}, 0, {"Aこんにちは"})})}, 10000,
                                 nlohmann::json{{"message_language", 1}}),
                    game.path());
    game.Write("fonts.conf", std::string("<?xml version=\"1.0\"?><fontconfig>") + system.fontFolders +
                                 "<cachedir>" + game.str() + "/fontcache</cachedir></fontconfig>");
    const GameRunResult r =
        RunGameBinary(game.path(), 120, {{"FONTCONFIG_FILE", game.str() + "/fonts.conf"}, {"VESK_MSGBOX", "ok"}});
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(Occurrences(r.process.output, "No installed font can draw these characters"), 1u) << r.process.output;
    // The message reveals a character a frame: the first missing one is named.
    const size_t said = r.process.output.find("No installed font can draw these characters");
    EXPECT_NE(r.process.output.find("こ", said), std::string::npos) << r.process.output;
    EXPECT_NE(r.process.output.find("fonts-noto-cjk"), std::string::npos) << r.process.output;
    EXPECT_EQ(r.process.output.find("could not be cached"), std::string::npos) << r.process.output;
  }
}

// No font at all: the game plays on at once, its text drawn as marks, and
// the player reads once which packages to install.
TEST(MissingFonts, WithoutAnyFontTextIsDrawnAsMarksAndThePackagesAreNamedOnce) {
  // The same message window, once with letters and once with spaces only: the
  // letters must leave marks on the screen.
  std::string shots[2];
  const char* texts[2] = {"Hello", "     "};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(texts[i]);
    TempFolder game;
    BuildGameFolder(script::Game({script::AutoStartOnce({script::Command(101, {0}, 0, {texts[i]})})}, 10000,
                                 nlohmann::json{{"message_language", 1}}),
                    game.path());
    game.Write("fonts.conf",
               "<?xml version=\"1.0\"?><fontconfig><cachedir>" + game.str() + "/fontcache</cachedir></fontconfig>");
    const GameRunResult r = RunGameBinary(
        game.path(), 60,
        {{"FONTCONFIG_FILE", game.str() + "/fonts.conf"}, {"VESK_SCREENSHOT", game.str() + "/shot.png"}});
    EXPECT_EQ(r.process.exitCode, 0) << r.process.output;
    EXPECT_EQ(r.process.output.find("not generable"), std::string::npos) << r.process.output;
    if (i == 0) {
      EXPECT_EQ(Occurrences(r.process.output, "No font is installed"), 1u) << r.process.output;
      EXPECT_NE(r.process.output.find("Install these font packages: fonts-dejavu-core"), std::string::npos)
          << r.process.output;
    }
    shots[i] = ReadFileText(game.path() / "shot.png");
    EXPECT_FALSE(shots[i].empty());
  }
  EXPECT_NE(shots[0], shots[1]);
}

}  // namespace
