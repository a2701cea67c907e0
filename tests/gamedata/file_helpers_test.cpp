/*
 * Checks path screening, movie name recognition, text encodings, chip number conversion and the
 * helpers that make folders, move files and write text. The pure string and number checks are
 * tables or single calls, while the tests built on the fixture run inside a fresh temporary folder
 * made the current one, so relative names such as "Data/" or "out.txt" resolve there. Tests that
 * compare message texts first set the shared MessageLanguage to 0, because its value outlives a
 * single test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "messages/messages.h"
#include "gamedata/data_reports.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "platform/kit_core.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

TEST(PathSafety, HostilePathsAreRefused) {
  struct Case {
    const char* path;
    bool normal, strict;
  } cases[] = {
      {"Save/Save01.sav", true, true},
      {"Data\\BasicData\\x.txt", true, true},
      {"file.txt", true, true},
      {"", true, true},
      {"..", false, false},
      {"../x", false, false},
      {"..\\x", false, false},
      {"a/../b", false, false},
      {"a\\..\\b", false, false},
      {"a..b", false, false},
      {"./x", false, false},
      {".\\x", false, false},
      {"a/./b", false, false},
      {"C:\\Windows\\x", false, false},
      {"c:x", false, false},
      {"file.txt:stream", false, false},
      {"%APPDATA%\\x", false, false},
      {"/etc/passwd", false, false},
      {"\\x", false, false},
      {"//server/share", false, false},
      {"\\\\server\\share", false, false},
      {".hidden", true, true},
  };
  // Each path goes through both modes of the check, and every row expects the same answer from
  // both. The empty path and a leading-dot name pass, while ".." is refused even inside a name, as
  // in "a..b".
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeRelativePath(c.path, false), c.normal) << c.path;
    EXPECT_EQ(IsSafeRelativePath(c.path, true), c.strict) << c.path;
  }
}

TEST(PathSafety, MovieNames) {
  EXPECT_TRUE(IsMovieFileName("op.Mp4"));
  EXPECT_TRUE(IsMovieFileName(".ogv"));
  EXPECT_TRUE(IsMovieFileName("a.AVI"));
  EXPECT_TRUE(IsMovieFileName("b.mpg"));
  // The dot is part of what is matched: ".ogv" passes with nothing before it, but "mp4" and "amp4"
  // fail.
  EXPECT_FALSE(IsMovieFileName("mp4"));
  EXPECT_FALSE(IsMovieFileName("a.mp3"));
  EXPECT_FALSE(IsMovieFileName("amp4"));
}

TEST(Encodings, Base64AndPercent) {
  auto b64 = [](const std::string& s) { return EncodeBase64(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  EXPECT_EQ(b64(""), "");
  EXPECT_EQ(b64("f"), "Zg==");
  EXPECT_EQ(b64("fo"), "Zm8=");
  EXPECT_EQ(b64("foo"), "Zm9v");
  // 100 bytes encode to 136 characters, long enough to show that the output is not wrapped into
  // lines.
  EXPECT_EQ(b64(std::string(100, '\xFF')).find('\n'), std::string::npos);
  // The bits regroup as 62, 63 and 60, giving "+", "/" and "8", so this covers both
  // non-alphanumeric digits of the standard alphabet.
  EXPECT_EQ(b64("\xFB\xFF"), "+/8=");
  EXPECT_EQ(PercentEncode("a b&c/d*-.=_~"), "a+b&c%2Fd*-.=_%7E");
  EXPECT_EQ(PercentEncode("é"), "%C3%A9");
}

TEST(ChipNumbers, ConversionAndReport) {
  TempCurrentFolder here;  // reports write the error log into the current folder
  MessageLanguage = 0;  // the texts below are the Japanese catalogue keys
  struct Case {
    // From 8 up the result is 24 higher (8 gives 32), and -11 down to -34 map to 8 up to 31, as -n
    // - 3. The largest int comes back unchanged, since adding 24 would overflow.
    int in, out;
  } cases[] = {{0, 0}, {7, 7}, {8, 32}, {100, 124}, {-11, 8}, {-34, 31}, {2147483647, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(ConvertChipNumber(c.in), c.out) << c.in;
  // These values sit just outside the convertible negatives, plus the smallest int; each must give
  // 0 and a report naming the number.
  for (int bad : {-1, -10, -35, -2147483647 - 1}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConvertChipNumber(bad), 0);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("チップ番号変換に失敗しました、開発者に連絡してください"), std::string::npos);
    EXPECT_NE(report.find("変換しようとしたチップ番号 [" + std::to_string(bad) + "]"), std::string::npos);
  }
}

class FolderTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    ResetGamePathCache();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  // Leaves the temporary folder before the dir member is destroyed, which happens only after
  // TearDown.
  void TearDown() override { std::filesystem::current_path(old_); }
  TempFolder dir;
  std::filesystem::path old_;
};

TEST_F(FolderTest, CreatesFoldersWithoutChangingTheCurrentFolder) {
  std::filesystem::create_directories(dir / "Save");
  const auto before = std::filesystem::current_path();
  // The ".." does not climb out of "save": the folders end up below the existing "Save", and only
  // the last part is returned.
  EXPECT_EQ(CreateRelativePathFolders(dir.str() + "//", "save\\..\\Deep/Er/file.txt"), "file.txt");
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Save/Deep/Er"));   // reused "Save"
  EXPECT_FALSE(std::filesystem::exists(dir / "save"));
  EXPECT_EQ(CreateRelativePathFolders(dir.str(), "name"), "name");
  EXPECT_EQ(GetExeFolder(), std::filesystem::current_path().string() + "/");
}

TEST_F(FolderTest, MovesFolderContentsAndDownloadData) {
  WriteFileBytes(dir / "Data/_NetDownloadData/Picture/new.png", {1});
  WriteFileBytes(dir / "Data/_NetDownloadData/Picture/old.png", {2});
  WriteFileBytes(dir / "Data/_NetDownloadData/.keep", {3});
  WriteFileBytes(dir / "Data/_NetDownloadData/readme.txt", {4});
  WriteFileBytes(dir / "Data/picture/OLD.png", {9});  // the same file on Windows
  ApplyNetDownloadData("Data/");
  EXPECT_EQ(ReadFileText(dir / "Data/picture/new.png"), std::string(1, '\1'));
  EXPECT_EQ(ReadFileText(dir / "Data/picture/OLD.png"), std::string(1, '\2'));
  // The downloaded "Picture" must merge into the existing "picture" instead of appearing beside it
  // on a case-sensitive file system.
  EXPECT_FALSE(std::filesystem::exists(dir / "Data/Picture"));
  EXPECT_EQ(ReadFileText(dir / "Data/readme.txt"), std::string(1, '\4'));
  // Names beginning with '.' stay behind, so the folder stays too.
  EXPECT_TRUE(std::filesystem::exists(dir / "Data/_NetDownloadData/.keep"));

  // Refused moves: an empty source, a missing source, and a target that is the source in another
  // letter case.
  EXPECT_FALSE(MoveFolderContents("", "x"));
  EXPECT_FALSE(MoveFolderContents("NoSuchFolder", "Data"));
  EXPECT_FALSE(MoveFolderContents("Data", "DATA/"));
}

TEST_F(FolderTest, ErrorLogAndTextFilesUseCrLf) {
  AppendErrorLog("line one");
  AppendErrorLog("行二");
  EXPECT_EQ(ReadFileText("Game_ErrorLog.txt"), "line one\r\n行二\r\n");
  DeleteErrorLog();
  EXPECT_FALSE(std::filesystem::exists("Game_ErrorLog.txt"));

  EXPECT_TRUE(WriteTextFile("a\nb\n", "out.txt"));
  EXPECT_EQ(ReadFileText("out.txt"), "a\r\nb\r\n");
  EXPECT_TRUE(WriteTextFile("c", "OUT.TXT"));  // the existing file, whatever the case
  EXPECT_EQ(ReadFileText("out.txt"), "c");

  CatchDataBoxes();
  MessageLanguage = 0;  // the box below is the Japanese catalogue key, whatever ran before
  EXPECT_FALSE(WriteTextFile("x", "no/such/folder/f.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Joined(), "書き込みエラー|no/such/folder/f.txtに書き込めませんでした。\r\nアクセス権限などをご確認下さい。");
}

}  // namespace
