// Finding the game data: archive kinds from the header, and the probe step
// over loose folders, archives beside the game and archives inside the data
// folder, with the message of every failure.
#include "shell/data_probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_files.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/game_files.h"
#include "keyfile_writer.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets an empty temporary folder as its game folder. The message language and the path
// cache outlive a test, so both are put back before and after.
class DataProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message parts in the table of failures below are the texts of language 1; the last test
    // switches to 0 for the Japanese one.
    MessageLanguage = 1;
    ResetGamePathCache();
  }
  void TearDown() override {
    MessageLanguage = 1;
    ResetGamePathCache();
  }
  // The slash is needed because file names are appended to this directly.
  std::string Exe() const { return game_.str() + "/"; }
  TempFolder game_;
};

// The version counts before the length: 8 bytes of a version-2 header are enough for "too old",
// while a version-8 header cut to 40 bytes is no archive, because its flags start at byte 44.
TEST_F(DataProbe, KindsFromTheHeader) {
  const struct {
    const char* name;
    std::string bytes;
    // For version 8 the upper half of the flags decides: 0, 300 and 314 give kinds 10, 11 and 12.
    // The lower half is ignored, so 300u << 16 | 3 is still 11. Versions 7 and 9 both count as too
    // old, whatever their flags.
    int kind;
  } cases[] = {
      {"flags0.vesk", ArchiveHeaderBytes(8, 0), 10},
      {"flagsLow.vesk", ArchiveHeaderBytes(8, 0xFFFF), 10},  // below 65,536: key-format word 0
      {"k300.vesk", ArchiveHeaderBytes(8, 300u << 16 | 3), 11},
      {"k314.vesk", ArchiveHeaderBytes(8, 314u << 16), 12},
      {"k301.vesk", ArchiveHeaderBytes(8, 301u << 16), ARCHIVE_KIND_UNKNOWN},
      {"v7.vesk", ArchiveHeaderBytes(7, 0), ARCHIVE_KIND_TOO_OLD},
      {"v9.vesk", ArchiveHeaderBytes(9, 300u << 16), ARCHIVE_KIND_TOO_OLD},
      {"zip.vesk", ArchiveHeaderBytes(8, 0, 0x4B50), ARCHIVE_KIND_NOT_ARCHIVE},
      {"empty.vesk", "", ARCHIVE_KIND_NOT_ARCHIVE},
      {"short.vesk", "DX", ARCHIVE_KIND_NOT_ARCHIVE},
      // A version-8 header cut before its flags is no usable archive.
      {"cut.vesk", ArchiveHeaderBytes(8, 0).substr(0, 40), ARCHIVE_KIND_NOT_ARCHIVE},
      {"cutOld.vesk", ArchiveHeaderBytes(2, 0).substr(0, 8), ARCHIVE_KIND_TOO_OLD},
  };
  for (const auto& c : cases) {
    game_.Write(c.name, c.bytes);
    EXPECT_EQ(ProbeArchiveKind(Exe() + c.name), c.kind) << c.name;
  }
  // Letter case of the file name does not matter.
  EXPECT_EQ(ProbeArchiveKind(Exe() + "K314.VESK"), 12);

  // No file: the folder of the same name decides.
  fs::create_directories(game_.path() / "Loose");
  // The extension is taken off before the folder is looked up, so "Loose.vesk" finds "Loose".
  EXPECT_EQ(ProbeArchiveKind(Exe() + "Loose.vesk"), ARCHIVE_KIND_FOLDER);
  EXPECT_EQ(ProbeArchiveKind(Exe() + "loose.vesk"), ARCHIVE_KIND_FOLDER);
  EXPECT_EQ(ProbeArchiveKind(Exe() + "Nothing.vesk"), ARCHIVE_KIND_NONE);
  // A folder that carries the archive's name is not an archive; only "Shadow" counts.
  fs::create_directories(game_.path() / "Shadow.vesk");
  EXPECT_EQ(ProbeArchiveKind(Exe() + "Shadow.vesk"), ARCHIVE_KIND_NONE);
  fs::create_directories(game_.path() / "Shadow");
  // The path cache is not reset after the probe above, so a folder created since then must still
  // be noticed.
  EXPECT_EQ(ProbeArchiveKind(Exe() + "Shadow.vesk"), ARCHIVE_KIND_FOLDER);
  // A dot in a folder of the path is no extension.
  fs::create_directories(game_.path() / "v1.2" / "Data");
  // Cutting at the last dot of the whole path would look for a folder "v1" and find none.
  EXPECT_EQ(ProbeArchiveKind(Exe() + "v1.2/Data"), ARCHIVE_KIND_FOLDER);
}

// Each case fills a fresh game folder and probes it. An archive beside the game is judged first,
// then the archives inside the data folder, and with neither the folder counts as loose files.
TEST_F(DataProbe, KindsOfDataFoldersAndTheirMessages) {
  const std::string kind11Key = GetArchiveKindKeyText(11);
  const std::string kind12Key = GetArchiveKindKeyText(12);
  const struct {
    const char* what;
    std::function<void(const TempFolder&)> make;
    bool ok;
    // 0 means loose files. Failing cases also carry 0 and an empty key, but neither is compared
    // for them.
    int kind;
    std::string key;                    // when ok
    std::vector<std::string> message;   // when not ok: parts in this order
  } cases[] = {
      {"loose data folder",
       [](const TempFolder& g) { g.Write("Data/BasicData/Game.dat", "x"); }, true, 0, "from key file", {}},
      {"one archive named after the data folder",
       [](const TempFolder& g) { g.Write("Data.vesk", ArchiveHeaderBytes(8, 300u << 16)); }, true, 11, kind11Key,
       {}},
      {"that archive wins over the folder, whose files are never listed",
       [](const TempFolder& g) {
         // The lower-case name must still be found when the probe asks for "Data/".
         g.Write("data.vesk", ArchiveHeaderBytes(8, 314u << 16));
         // Format word 999 is no known kind, so the probe would fail if it listed this folder.
         g.Write("Data/Bad.vesk", ArchiveHeaderBytes(8, 999u << 16));
       },
       true, 12, kind12Key, {}},
      {"per-subfolder archives of one kind, a non-archive among them",
       [](const TempFolder& g) {
         g.Write("Data/BasicData.vesk", ArchiveHeaderBytes(8, 314u << 16));
         g.Write("Data/Picture.VESK", ArchiveHeaderBytes(8, 314u << 16));
         // Inside the data folder a file without the signature is passed over; beside the game,
         // under the data folder's name, it stops the start.
         g.Write("Data/Notes.vesk", "plain text");
         g.Write("Data/Picture/title.png", "x");
       },
       true, 12, kind12Key, {}},
      {"only non-archives in the data folder: loose files",
       [](const TempFolder& g) { g.Write("Data/Notes.vesk", "plain text"); }, true, 0, "from key file", {}},
      {"missing",
       [](const TempFolder&) {}, false, 0, "",
       {"The game data folder below was not found. Start-up is stopped.\r\n\r\n ", "/Data/"}},
      {"too old beside the game",
       [](const TempFolder& g) { g.Write("Data.vesk", ArchiveHeaderBytes(7, 0)); }, false, 0, "",
       {"is too old a version to read,\r\nor was not recognized as game data", "/Data.vesk"}},
      {"not an archive beside the game",
       [](const TempFolder& g) { g.Write("Data.vesk", "PK\x03\x04"); }, false, 0, "",
       {"or was not recognized as game data", "/Data.vesk"}},
      {"unknown kind beside the game",
       [](const TempFolder& g) { g.Write("Data.vesk", ArchiveHeaderBytes(8, 7u << 16)); }, false, 0, "",
       {"Failed to read the game data below. Start-up is stopped.\r\n\r\n ", "/Data.vesk"}},
      {"too old in the data folder",
       [](const TempFolder& g) { g.Write("Data/Map.vesk", ArchiveHeaderBytes(7, 0)); }, false, 0, "",
       {"The encrypted data below is in too old a format", "\r\n\r\n Map.vesk"}},
      {"unknown kind in the data folder",
       [](const TempFolder& g) { g.Write("Data/Map.vesk", ArchiveHeaderBytes(8, 5u << 16)); }, false, 0, "",
       {"The encrypted data below is of an unknown version", "\r\n\r\n Map.vesk"}},
      {"mixed kinds: the common kind's archive first",
       [](const TempFolder& g) {
         // Two archives of kind 11 stand against one of kind 12, so 11 is the common kind. The
         // message names its archive B, not A, and then the odd one, C.
         g.Write("Data/A.vesk", ArchiveHeaderBytes(8, 300u << 16));
         g.Write("Data/B.vesk", ArchiveHeaderBytes(8, 300u << 16));
         g.Write("Data/C.vesk", ArchiveHeaderBytes(8, 314u << 16));
       },
       false, 0, "", {"The two encrypted data below are of different kinds.", "\r\n\r\n B.vesk\r\n\r\n C.vesk"}},
  };
  for (const auto& c : cases) {
    TempFolder game;
    c.make(game);
    // Without this, lookups made for the previous case could answer for the new folder.
    ResetGamePathCache();
    // The probe may replace the extension, so each case starts again from ".vesk".
    std::string extension = ".vesk";
    // The last argument is the key text that stays in force for loose files; an archive's kind
    // replaces it with the key text of that kind.
    const GameDataProbe p = ProbeGameData(game.str() + "/", "Data/", &extension, "from key file");
    EXPECT_EQ(p.ok, c.ok) << c.what << "\n" << p.message;
    if (c.ok) {
      EXPECT_EQ(p.kind, c.kind) << c.what;
      EXPECT_EQ(p.keyText, c.key) << c.what;
      EXPECT_TRUE(p.message.empty()) << c.what;
      continue;
    }
    // The search resumes behind the part just found, which enforces the order. A missing part
    // leaves the position alone, so the parts after it are still checked.
    size_t at = 0;
    for (const std::string& part : c.message) {
      const size_t found = p.message.find(part, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": \"" << part << "\" in\n" << p.message;
      if (found != std::string::npos) at = found + part.size();
    }
    // Every name of a failure is a path below the game or a bare archive name.
    EXPECT_EQ(p.message.find("%s"), std::string::npos) << c.what;
  }
}

TEST_F(DataProbe, KeyFileOfTheDataFolderAndItsExtension) {
  // A key file in the data folder gives the key and the extension under which
  // the data folder is listed; its own name is no archive and is skipped.
  std::vector<uint8_t> keyFile;
  std::string error;
  ASSERT_TRUE(BuildArchiveKeyFileBytes("folder key", 2, 7, &keyFile, &error)) << error;  // ".pak"
  // The key file bears the extension passed in, ".vesk", not the ".pak" that it announces.
  game_.Write("Data/Game.vesk", std::string(keyFile.begin(), keyFile.end()));
  std::string extension = ".vesk";
  GameDataProbe p = ProbeGameData(Exe(), "Data/", &extension, "exe key");
  ASSERT_TRUE(p.ok) << p.message;
  // Listing for ".pak" finds nothing yet, so the folder counts as loose files and keeps the key
  // file's own key.
  EXPECT_EQ(p.kind, 0);
  EXPECT_EQ(p.keyText, "folder key");
  EXPECT_EQ(extension, ".pak");

  // With ".pak" in force this archive alone decides. If the ".vesk" one of kind 12 were listed
  // too, the probe would fail over mixed kinds.
  game_.Write("Data/Picture.pak", ArchiveHeaderBytes(8, 300u << 16));
  game_.Write("Data/Ignored.vesk", ArchiveHeaderBytes(8, 314u << 16));
  // Set back so that the second probe has to learn ".pak" from the key file again.
  extension = ".vesk";
  p = ProbeGameData(Exe(), "Data/", &extension, "exe key");
  ASSERT_TRUE(p.ok) << p.message;
  EXPECT_EQ(p.kind, 11);
  // The key of the archive kind takes precedence over "folder key".
  EXPECT_EQ(p.keyText, GetArchiveKindKeyText(11));

  // Without a key file in the data folder the key of the one beside the game stays.
  TempFolder other;
  // One loose file is enough for the data folder to exist.
  other.Write("Data/x.txt", "x");
  extension = ".vesk";
  p = ProbeGameData(other.str() + "/", "Data/", &extension, "exe key");
  EXPECT_EQ(p.keyText, "exe key");
  EXPECT_EQ(extension, ".vesk");
}

TEST_F(DataProbe, FailureIsShownWithAnUntranslatedCaptionInTheMessageLanguage) {
  ResetKit();
  // The headless kit writes the message box to stderr, where the test can read it.
  SelectKitBackend(KitBackend::Headless);
  MessageLanguage = 0;
  std::string extension = ".vesk";
  // Nothing was written to the game folder, so the data folder is missing.
  const GameDataProbe p = ProbeGameData(Exe(), "Data/", &extension, "");
  ASSERT_FALSE(p.ok);
  // rfind from position 0 matches at the very start or not at all, so nothing may precede the
  // text.
  EXPECT_EQ(p.message.rfind("以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n " + Exe() + "Data/", 0),
            0u)
      << p.message;
  ::testing::internal::CaptureStderr();
  ShowGameDataProbeFailure(p);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[message box] Error!\n以下のゲームデータのフォルダが見つかりませんでした"), std::string::npos) << err;
  // The fixture's TearDown does not touch the kit, so the headless choice is undone here.
  ResetKit();
}

}  // namespace
