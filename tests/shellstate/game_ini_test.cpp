// "Game.ini": the reader's rules on hand-written files, the written form, and
// rewriting through a temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fresh_state.h"
#include "platform/atomic_file.h"
#include "support/temp_folder.h"

namespace {

class GameIni : public ::testing::Test {
 protected:
  void SetUp() override { FreshShellState(); }
  void TearDown() override { FreshShellState(); }
};

TEST_F(GameIni, ReaderRules) {
  // Each case: a file text and the values it must give. Unnamed values are the
  // defaults of a missing key.
  const struct Case {
    const char* text;
    int start = 0;
    int soft = 0;
    int window = 1;
    int sound = 3;
    int frameSkip = 0;
    const char* proxy = "";
    const char* port = "";
    int f12 = 1;
  } cases[] = {
      {""},
      {"SoftModeFlag = 1\r\n", 0, 1},                  // spaces are removed first
      {"SoftModeFlag=12\r\n", 0, 1},                   // one character
      {"WindowModeFlag=-1\r\n", 0, 0, -1},             // two characters
      {"WindowModeFlag=10\r\n", 0, 0, 10},
      {"WindowModeFlag=0\r\n", 0, 0, 0},               // "0\r" reads as 0
      {"WindowModeFlag=\r\n", 0, 0, 0},                // present but empty: 0, not the default
      {"Start=1\r\nFrameSkip=2\r\n", 1, 0, 1, 3, 2},
      {"Start=12345\r\n", 12345},                      // Start takes the whole number
      {"Start=99999999999\r\n", 2147483647},           // and saturates
      {"FrameSkip=2\r\nFrameSkip=1\r\n", 0, 0, 1, 3, 2},  // first occurrence wins
      {"SEandBGM=2  # 0:SE･BGMなし 1:SEのみ\r\n", 0, 0, 1, 2},  // a comment after the value
      {"Proxy=host", 0, 0, 1, 3, 0, "host"},           // last line without a line end keeps every character
      {"Proxy=host\r\n", 0, 0, 1, 3, 0, "host"},
      {"Proxy=host\n", 0, 0, 1, 3, 0, "host"},
      {"Proxy=my host\r\nProxyPort=8080\r\n", 0, 0, 1, 3, 0, "myhost", "8080"},
      {"ProxyPort=8080\r\nProxy=NO\r\n", 0, 0, 1, 3, 0, "NO", "8080"},  // "Proxy=" is not found in "ProxyPort="
      {"Proxy=\r\n", 0, 0, 1, 3, 0, ""},
      {"F12_Reset=0\r\n", 0, 0, 1, 3, 0, "", "", 0},
      {"XStart=5\r\n", 5},                             // plain substring search
      {"[DEFAULT]\r\nFrameSkip=", 0, 0, 1, 3, 0},      // value cut off at the end
      {"SoftModeFlag=x\r\nSEandBGM=-3\r\n", 0, 0, 1, 0},  // no digits give 0; "-" alone too
  };
  for (const Case& c : cases) {
    Game_IniSettings s;
    s.Proxy = "stale";
    int start = -7;
    ParseGameIniText(c.text, &start, &s);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(s.SoftModeFlag, c.soft);
    EXPECT_EQ(s.WindowModeFlag, c.window);
    EXPECT_EQ(s.SEandBGM, c.sound);
    EXPECT_EQ(s.FrameSkip, c.frameSkip);
    EXPECT_EQ(s.Proxy, c.proxy);
    EXPECT_EQ(s.ProxyPort, c.port);
    EXPECT_EQ(s.F12_Reset, c.f12);
  }
}

TEST_F(GameIni, MissingKeysTakeTheirDefaults) {
  Game_IniSettings s;
  s.ScreenShotFlag = s.ClipBoard_Use = 0;
  s.Display_Number = s.Old_DirectX_Use = s.MainText_to_ClipBoard = s.SelectedText_to_ClipBoard_F2 = 5;
  ParseGameIniText("[DEFAULT]\r\nunrelated=1\r\n", nullptr, &s);
  EXPECT_EQ(s.ScreenShotFlag, 1);
  EXPECT_EQ(s.ClipBoard_Use, 1);
  EXPECT_EQ(s.Display_Number, 0);
  EXPECT_EQ(s.Old_DirectX_Use, 0);
  EXPECT_EQ(s.MainText_to_ClipBoard, 0);
  EXPECT_EQ(s.SelectedText_to_ClipBoard_F2, 0);
}

TEST_F(GameIni, WrittenTextHasCrLfLinesAndReadsBack) {
  Game_IniSettings s;
  s.SoftModeFlag = 1;
  s.WindowModeFlag = 0;
  s.SEandBGM = 2;
  s.Proxy = "proxy.example";
  s.ProxyPort = "3128";
  s.ScreenShotFlag = 0;
  s.F12_Reset = 0;
  s.Display_Number = 2;
  s.Old_DirectX_Use = 1;
  s.ClipBoard_Use = 0;
  s.MainText_to_ClipBoard = 1;
  s.SelectedText_to_ClipBoard_F2 = 1;
  for (int language : {0, 1}) {
    MessageLanguage = language;
    const std::string text = FormatGameIniText(1, 2, s);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.rfind("[DEFAULT]\r\nStart=1\r\nSoftModeFlag=1\r\nWindowModeFlag=0\r\nSEandBGM=2  # ", 0), 0u);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
      }
      if (text[i] == '\r') {
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at " << i;
      }
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);
    Game_IniSettings back;
    int start = 0;
    ParseGameIniText(text, &start, &back);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(back.FrameSkip, 2);
    EXPECT_EQ(back.SoftModeFlag, 1);
    EXPECT_EQ(back.WindowModeFlag, 0);
    EXPECT_EQ(back.SEandBGM, 2);
    EXPECT_EQ(back.Proxy, "proxy.example");
    EXPECT_EQ(back.ProxyPort, "3128");
    EXPECT_EQ(back.ScreenShotFlag, 0);
    EXPECT_EQ(back.F12_Reset, 0);
    EXPECT_EQ(back.Display_Number, 2);
    EXPECT_EQ(back.Old_DirectX_Use, 1);
    EXPECT_EQ(back.ClipBoard_Use, 0);
    EXPECT_EQ(back.MainText_to_ClipBoard, 1);
    EXPECT_EQ(back.SelectedText_to_ClipBoard_F2, 1);
  }
  MessageLanguage = 0;
  EXPECT_NE(FormatGameIniText(0, 0, s).find("# 0:SE･BGMなし 1:SEのみ 2:BGMのみ 3:SE+BGMあり\r\n"), std::string::npos);
  MessageLanguage = 1;
  EXPECT_NE(FormatGameIniText(0, 0, s).find("# 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\r\n"), std::string::npos);
}

// An update sets the runtime's keys where the reader takes them and adds the
// missing ones to its section; every line it does not manage stays where it
// was, with its own line end. Updating the result again changes nothing.
TEST_F(GameIni, AnUpdateKeepsWhatTheRuntimeDoesNotManage) {
  MessageLanguage = 1;
  Game_IniSettings s;
  s.WindowModeFlag = 0;
  s.SEandBGM = 1;
  s.Proxy = "proxy.example";
  s.F12_Reset = 0;
  const std::string runtime = FormatGameIniText(1, 2, s);
  const struct Case {
    const char* what;
    std::string existing;
    std::vector<std::string> kept;  // pieces the result holds, in this order
    std::string whole = {};         // the whole result, where it is simplest to say
    const char* gone = nullptr;     // a value replaced
  } cases[] = {
      {"no file", "", {}, runtime},
      {"another program's file", "[Game]\r\nTitle=Other\r\n", {}, runtime + "[Game]\r\nTitle=Other\r\n"},
      {"an author's section and an unknown key",
       "; written by the Config tool\r\n[DEFAULT]\r\nStart=0\r\nWindowModeFlag=1\r\nTheme=dark\r\nFrameSkip=0\r\n"
       "\r\n[Launcher]\r\nLanguage=ja\r\nFrameSkip=0\r\n",
       {"; written by the Config tool\r\n[DEFAULT]\r\nStart=1\r\nSoftModeFlag=0\r\nWindowModeFlag=0\r\nSEandBGM=1  # ",
        "\r\nTheme=dark\r\nFrameSkip=2\r\nProxy=proxy.example\r\n",
        "\r\nSelectedText_to_ClipBoard_F2=0\r\n\r\n[Launcher]\r\nLanguage=ja\r\nFrameSkip=0\r\n"}},
      {"line feeds alone and a last line without its end",
       "[DEFAULT]\nFrameSkip=0\n; a note\nTheme=dark",
       {"[DEFAULT]\r\nStart=1\r\n", "\r\nFrameSkip=2\r\nProxy=proxy.example\r\n", "\r\n; a note\nTheme=dark"}},
      {"keys written with spaces and a tab, a section named in small letters",
       "\xEF\xBB\xBF[default]\r\n  F12_Reset = 1\r\n\tProxy=old\r\n",
       {"\xEF\xBB\xBF[default]\r\nStart=1\r\n", "\r\nF12_Reset=0\r\n", "\r\nProxy=proxy.example\r\n"},
       {},
       "old"},
      {"a key that only a later section holds",
       "[DEFAULT]\r\nStart=0\r\n[Launcher]\r\nProxy=launcher.example\r\n",
       {"\r\nProxy=proxy.example\r\n", "\r\n[Launcher]\r\nProxy=launcher.example\r\n"}},
      {"a key of an earlier section, which the reader takes",
       "[Old]\r\nFrameSkip=0\r\n[DEFAULT]\r\nStart=0\r\n",
       {"[Old]\r\nFrameSkip=2\r\n[DEFAULT]\r\nStart=1\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string updated = UpdateGameIniText(c.existing, 1, 2, s);
    if (!c.whole.empty()) EXPECT_EQ(updated, c.whole);
    size_t from = 0;
    for (const std::string& piece : c.kept) {
      const size_t at = updated.find(piece, from);
      EXPECT_NE(at, std::string::npos) << piece << "\nin\n" << updated;
      if (at != std::string::npos) from = at + piece.size();
    }
    // A key already there is rewritten, not added again; every key reads back as written.
    for (const char* key : {"Start=", "F12_Reset=", "SoftModeFlag=", "FrameSkip=2"})
      EXPECT_EQ(updated.find(key), updated.rfind(key)) << key;
    if (c.gone) EXPECT_EQ(updated.find(c.gone), std::string::npos) << updated;
    int start = 0;
    Game_IniSettings back;
    ParseGameIniText(updated, &start, &back);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(back.FrameSkip, 2);
    EXPECT_EQ(back.WindowModeFlag, 0);
    EXPECT_EQ(back.SEandBGM, 1);
    EXPECT_EQ(back.Proxy, "proxy.example");
    EXPECT_EQ(back.F12_Reset, 0);
    EXPECT_EQ(UpdateGameIniText(updated, 1, 2, s), updated);
  }
}

TEST_F(GameIni, ReadAndRewriteInTheGameFolder) {
  TempFolder game;
  ExeFolder = game.str() + "/";
  game.Write("Game.ini", "[DEFAULT]\r\nStart=1\r\nWindowModeFlag=0\r\nFrameSkip=1\r\nProxy=NO\r\nF12_Reset=0\r\n");
  int start = 0, soft = -5, window = -5, sound = -5, skip = -5;
  EXPECT_EQ(ReadGameIni(&start, &soft, &window, &sound, &skip), 1);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(soft, 0);
  EXPECT_EQ(window, 0);
  EXPECT_EQ(sound, 3);
  EXPECT_EQ(skip, 1);
  EXPECT_EQ(GameIniSettings.WindowModeFlag, 0);
  EXPECT_EQ(GameIniSettings.Proxy, "NO");
  EXPECT_EQ(GameIniSettings.F12_Reset, 0);

  ASSERT_TRUE(WriteGameIni(0, 2));
  const std::string written = ReadFileText(game.path() / "Game.ini");
  EXPECT_EQ(written, FormatGameIniText(0, 2, GameIniSettings));
  EXPECT_NE(written.find("\r\nWindowModeFlag=0\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nFrameSkip=2\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nProxy=NO\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(game.path() / "Game.ini.tmp"));

  // A missing file reads as empty: every setting takes its default.
  std::filesystem::remove(game.path() / "Game.ini");
  EXPECT_EQ(ReadGameIni(&start, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(GameIniSettings.WindowModeFlag, 1);
  EXPECT_EQ(GameIniSettings.F12_Reset, 1);
  EXPECT_EQ(GameIniSettings.Proxy, "");
}

TEST_F(GameIni, AFileNamedInAnotherLetterCaseIsReadAndRewrittenInPlace) {
  TempFolder game;
  ExeFolder = game.str() + "/";
  game.Write("game.INI", "FrameSkip=2\r\n");
  ReadGameIni(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GameIniSettings.FrameSkip, 2);
  ASSERT_TRUE(WriteGameIni(0, 1));
  EXPECT_NE(ReadFileText(game.path() / "game.INI").find("\r\nFrameSkip=1\r\n"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(GameIni, SoftwareModeMinusOneIsTakenFromTheFile) {
  TempFolder game;
  ExeFolder = game.str() + "/";
  game.Write("Game.ini", "SoftModeFlag=1\r\n");
  GameIniSettings.SoftModeFlag = -1;
  ASSERT_TRUE(WriteGameIni(0, 0));
  EXPECT_NE(ReadFileText(game.path() / "Game.ini").find("\r\nSoftModeFlag=1\r\n"), std::string::npos);
}

TEST_F(GameIni, AFileThatIsThereButCannotBeReadIsNeverReplaced) {
  TempFolder game;
  ExeFolder = game.str() + "/";
  // Larger than the reader takes: its settings read as the defaults, yet the
  // file is still the player's.
  const std::filesystem::path ini = game.path() / "Game.ini";
  game.Write("Game.ini", "[DEFAULT]\r\nFrameSkip=2\r\n");
  const uintmax_t size = (16u << 20) + 1;
  std::filesystem::resize_file(ini, size);
  ReadGameIni(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GameIniSettings.FrameSkip, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteGameIni(1, 0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not write Game.ini."), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(ini), size);
  EXPECT_EQ(ReadFileText(ini).rfind("[DEFAULT]\r\nFrameSkip=2\r\n", 0), 0u);
}

TEST_F(GameIni, FailedWriteKeepsTheOldFileAndSaysSo) {
  TempFolder game;
  ExeFolder = game.str() + "/";
  const std::string old = "[DEFAULT]\r\nFrameSkip=1\r\n";
  game.Write("Game.ini", old);
  // The rename over the old file fails.
  InstalledAtomicWriteFaults.failAtStep = static_cast<int>(AtomicWriteStep::Rename);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteGameIni(0, 2));
  ResetAtomicWriteFaults();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not write Game.ini."), std::string::npos) << err;
  EXPECT_NE(err.find("Write Error"), std::string::npos) << err;
  EXPECT_EQ(ReadFileText(game.path() / "Game.ini"), old);

  // A game folder that does not exist fails the same way.
  ExeFolder = game.str() + "/missing/";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteGameIni(0, 0));
  ::testing::internal::GetCapturedStderr();
}


// Start-up and exit write the file several times in one run: a failure is
// said once for each cause, and again only after a write has succeeded.
TEST_F(GameIni, AFailureIsSaidOncePerCauseUntilAWriteSucceeds) {
  TempFolder game;
  ExeFolder = game.str() + "/";
  const struct {
    const char* step;
    int failError;  // -1: the write succeeds
    bool said;
  } writes[] = {
      {"cannot write", EIO, true},      {"the same again", EIO, false},
      {"a full disk", ENOSPC, true},    {"full again", ENOSPC, false},
      {"cannot write again", EIO, false}, {"a write that succeeds", -1, false},
      {"cannot write after it", EIO, true},
  };
  for (const auto& write : writes) {
    SCOPED_TRACE(write.step);
    if (write.failError >= 0) {
      InstalledAtomicWriteFaults.failAtStep = static_cast<int>(AtomicWriteStep::Rename);
      InstalledAtomicWriteFaults.failError = write.failError;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(WriteGameIni(0, 0), write.failError < 0);
    ResetAtomicWriteFaults();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Could not write Game.ini.") != std::string::npos, write.said) << err;
  }
}

}  // namespace
