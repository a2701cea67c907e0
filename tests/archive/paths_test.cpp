// The archive path layer: which archive a path is looked up in, letter case,
// separators, preload boundaries, slot lifetime, and the key file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "keyfile_writer.h"
#include "gamedata/archive/archive_keyfile.h"
#include "gamedata/archive/archive_paths.h"
#include "gamedata/archive/archive_paths_for_tests.h"
#include "archive_test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

using archive_test::Text;
using archive_test::WriteFile;

// Packs files given as (path, content) with the kind-10 key.
Bytes Pack(const std::vector<std::pair<std::string, std::string>>& files, bool rawHeader = false) {
  std::vector<ArchiveInputFile> in;
  for (const auto& [p, c] : files) {
    ArchiveInputFile f;
    f.path = p;
    f.data = Text(c);
    in.push_back(f);
  }
  ArchiveWriteOptions o;
  SetArchiveKeyKind(&o, 10);
  o.rawHeader = rawHeader;
  Bytes image;
  std::string error;
  EXPECT_TRUE(BuildArchiveImage(in, o, &image, &error)) << error;
  return image;
}

// A game folder made current for the test, with the layer reset around it.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vesk_paths_XXXXXX";
    root_ = mkdtemp(templ);
    old_ = fs::current_path();
    fs::current_path(root_);
    ResetArchivePathLayer();
    SetArchiveExtension("vesk");
    SetArchiveKeyText(GetArchiveKindKeyText(10).c_str());
  }
  void TearDown() override {
    ResetArchivePathLayer();
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  // The content read through the layer, or "<loose>" when no archive holds it.
  static std::string Lookup(const std::string& path) {
    ArchiveOpenFile* f = OpenArchivedFile(path.c_str());
    if (!f) return "<loose>";
    std::string out(size_t(f->stream.Size()), '\0');
    out.resize(f->stream.Read(out.data(), out.size()));
    CloseArchivedFile(f);
    return out;
  }
  std::string root_;
  fs::path old_;
};

TEST_F(GameFolder, PathMapping) {
  WriteFile("Data.vesk", Pack({{"BasicData/Game.dat", "game"}, {"a.txt", "A"}, {"Folder/Inner/deep.txt", "deep"}}));
  WriteFile("Data/BasicData.vesk", Pack({{"Game.dat", "sub game"}, {"OnlySub.txt", "sub only"}}));
  WriteFile("Data/BasicData/Loose.txt", Text("loose"));
  WriteFile("other/SUB.VESK", Pack({{"x.txt", "X"}}));
  WriteFile("Deep/a/B.vesk", Pack({{"c/d.txt", "D"}}));
  struct Case {
    std::string path;
    std::string want;
  } cases[] = {
      {"Data/BasicData/Game.dat", "game"},
      {"data\\basicdata\\GAME.DAT", "game"},          // "\" and letter case
      {"DATA/a.txt", "A"},
      {root_ + "/Data/a.txt", "A"},                   // absolute, inside the game folder
      {"./Data/../Data/./a.txt", "A"},
      {"Data//Folder/Inner/deep.txt", "deep"},        // a doubled separator is one
      {"Data/Folder\\inner/DEEP.TXT", "deep"},
      // The shortest prefix with an archive wins; the subfolder's archive is
      // not consulted, and what is missing there is read as a loose file.
      {"Data/BasicData/OnlySub.txt", "<loose>"},
      {"Data/BasicData/Loose.txt", "<loose>"},
      {"Other/Sub/x.txt", "X"},                       // archive file "SUB.VESK" found by case
      {"deep/A/b/C/D.TXT", "D"},                      // nested folders
      {"Deep/a/c/d.txt", "<loose>"},
      {"Data.vesk", "<loose>"},                       // the file name itself is never a prefix
      {"a.txt", "<loose>"},
      {"Nowhere/file.txt", "<loose>"},
      {"Data/missing.txt", "<loose>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lookup(c.path), c.want) << c.path;
  // Two paths under the same archive in a row (the second from the last match).
  EXPECT_EQ(Lookup("Data/a.txt"), "A");
  EXPECT_EQ(Lookup("Data/BasicData/Game.dat"), "game");
  // Another extension.
  SetArchiveExtension("pak");
  EXPECT_EQ(Lookup("Data/a.txt"), "<loose>");
  fs::rename("Data.vesk", "Data.pak");
  EXPECT_EQ(Lookup("Data/a.txt"), "A");
}

// An archive cut short (a copy or download broken off) or otherwise damaged:
// its files read as missing, as the game then reports, and the player is
// told once which archive could not be read, however often it is tried.
TEST_F(GameFolder, AnArchiveThatCannotBeReadIsSaidOnce) {
  const Bytes whole = Pack({{"a.png", "A"}, {"b.png", "B"}});
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"cut short", Bytes(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2))},
      {"header only", Bytes(whole.begin(), whole.begin() + 64)},
      {"end overwritten", [&] {
         Bytes b = whole;
         for (size_t i = b.size() - 16; i < b.size(); ++i) b[i] ^= 0x5A;
         return b;
       }()},
  };
  WriteFile("Data/Sound.vesk", Pack({{"c.ogg", "C"}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetArchivePathLayer();
    SetArchiveExtension("vesk");
    SetArchiveKeyText(GetArchiveKindKeyText(10).c_str());
    WriteFile("Data/Picture.vesk", c.bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Lookup("Data/Picture/a.png"), "<loose>");
    EXPECT_EQ(Lookup("Data/Picture/b.png"), "<loose>");
    EXPECT_EQ(Lookup("Data/Sound/c.ogg"), "C");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vesk-game: " + root_ + "/Data/Picture.vesk cannot be read as an archive (damaged, cut short or "
                                      "enciphered with another key); the files in it read as missing\n");
  }
}

TEST_F(GameFolder, PrefixWalkStartsBelowTheGameFolder) {
  // An archive named after a folder above the game folder is never tried;
  // here the game folder is a subfolder "Game" and its parent holds
  // "Game.vesk".
  fs::create_directories("Game/Data");
  WriteFile("Game.vesk", Pack({{"Data/a.txt", "from above"}}));
  WriteFile("Game/Data/a.txt", Text("loose"));
  SetArchiveGameFolder(root_ + "/Game");
  fs::current_path(root_ + "/Game");
  EXPECT_EQ(Lookup("Data/a.txt"), "<loose>");
  EXPECT_EQ(Lookup(root_ + "/Game/Data/a.txt"), "<loose>");
  EXPECT_EQ(Lookup("../Game/Data/a.txt"), "<loose>");
  // A path outside the game folder is in no archive, even where an archive
  // would hold it.
  WriteFile(root_ + "/Other.vesk", Pack({{"x.txt", "outside"}}));
  EXPECT_EQ(Lookup(root_ + "/Other/x.txt"), "<loose>");
  EXPECT_EQ(Lookup("../other/X.TXT"), "<loose>");
  // Without a game folder the walk for an absolute path outside the current
  // folder starts at the file-system root (with no empty first component).
  SetArchiveGameFolder("");
  EXPECT_EQ(Lookup(root_ + "/Other/x.txt"), "outside");
}

TEST_F(GameFolder, ListingInsideAnArchive) {
  WriteFile("Data.vesk", Pack({{"Picture/a.png", "1"}, {"Picture/b.png", "2"}, {"Picture/c.txt", "3"}}));
  fs::create_directories("Loose");
  ArchiveFindResult r;
  std::vector<std::string> names;
  int h = FindFirstInArchives("data/picture/*.PNG", &r);
  ASSERT_GE(h, 0);
  do names.push_back(r.name); while (FindNextInArchives(h, &r) == 0);
  EXPECT_EQ(FindCloseInArchives(h), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(FindFirstInArchives("Data/Picture/*.ogg", &r), -1);   // the archive answers: nothing
  EXPECT_EQ(FindFirstInArchives("Loose/*", &r), -2);              // no archive: search the disk
}

TEST_F(GameFolder, SlotsStayOpenUntilReleased) {
  WriteFile("Data.vesk", Pack({{"a.txt", "A"}}));
  ArchiveOpenFile* f = OpenArchivedFile("Data/a.txt");
  ASSERT_NE(f, nullptr);
  CloseArchivedFile(f);
  EXPECT_EQ(CountLiveArchiveSlots(), 1);   // cached after its last file closed
  // A preload of an archive already open only takes a reference.
  EXPECT_EQ(PreloadArchive("Data.vesk", 0), 0);
  EXPECT_FALSE(IsArchiveHeldInMemory("Data.vesk"));
  ShutDownArchivePathLayer();
  EXPECT_EQ(CountLiveArchiveSlots(), 0);

  ASSERT_EQ(PreloadArchive("data.VESK", 0), 0);
  EXPECT_TRUE(IsArchiveHeldInMemory("Data.vesk"));
  f = OpenArchivedFile("Data/a.txt");
  ASSERT_NE(f, nullptr);
  ReleasePreloadedArchive("Data.vesk");
  EXPECT_EQ(CountLiveArchiveSlots(), 1);   // a file is still open in it
  std::string s(1, '\0');
  EXPECT_EQ(f->stream.Read(s.data(), 1), 1u);
  EXPECT_EQ(s, "A");
  CloseArchivedFile(f);
  ReleasePreloadedArchive("Data.vesk");
  EXPECT_EQ(CountLiveArchiveSlots(), 0);
}

// Grows a valid archive to `size` bytes without writing the tail (a sparse file).
void MakeSparseArchive(const std::string& path, uint64_t size) {
  WriteFile(path, Pack({{"a.txt", path}}, true));
  ASSERT_EQ(truncate(path.c_str(), off_t(size)), 0);
}

TEST_F(GameFolder, PreloadBoundaries) {
  const uint64_t limit = ARCHIVE_PRELOAD_SIZE_LIMIT;
  fs::create_directories("Data");
  MakeSparseArchive("Data/A.vesk", limit - 1);
  MakeSparseArchive("Data/B.vesk", limit);
  WriteFile("Data/C.vesk", {});
  WriteFile("Data/D.vesk", Text("not an archive at all"));
  int pumps = 0;
  auto pump = [&]() { ++pumps; };
  std::vector<std::string> got = PreloadGameArchives(root_ + "/", "Data/", ~0ull, pump);
  EXPECT_EQ(got, (std::vector<std::string>{root_ + "/Data/A.vesk"}));
  EXPECT_EQ(pumps, 2);                         // A and the failing D were tried
  EXPECT_TRUE(IsArchiveHeldInMemory("Data/A.vesk"));
  EXPECT_FALSE(IsArchiveHeldInMemory("Data/B.vesk"));
  // The failed preload of D leaves lookups working from disk.
  EXPECT_EQ(Lookup("Data/A/a.txt"), "Data/A.vesk");
  for (const auto& p : got) ReleasePreloadedArchive(p.c_str());
  ShutDownArchivePathLayer();

  // The budget must exceed the size.
  EXPECT_TRUE(PreloadGameArchives(root_ + "/", "Data/", limit - 1, nullptr).empty());
  ShutDownArchivePathLayer();
  EXPECT_EQ(PreloadGameArchives(root_ + "/", "Data/", limit, nullptr).size(), 1u);
  ShutDownArchivePathLayer();

  // An archive named after the data folder is the only one considered.
  MakeSparseArchive("Data.vesk", limit);
  EXPECT_TRUE(PreloadGameArchives(root_ + "/", "Data/", ~0ull, nullptr).empty());
  MakeSparseArchive("Data.vesk", 1000);
  EXPECT_EQ(PreloadGameArchives(root_ + "/", "Data/", ~0ull, nullptr),
            (std::vector<std::string>{root_ + "/Data.vesk"}));
  ShutDownArchivePathLayer();

  EXPECT_EQ(ComputePreloadBudget(1000), 600u);
  EXPECT_EQ(ComputePreloadBudget(uint64_t(64) << 30), ARCHIVE_PRELOAD_BUDGET_LIMIT);
}

TEST_F(GameFolder, KeyFileSearch) {
  auto keyFile = [](const std::string& path, const std::string& key, int ext) {
    Bytes b;
    std::string error;
    ASSERT_TRUE(BuildArchiveKeyFileBytes(key, ext, 1234, &b, &error));
    WriteFile(path, b);
  };
  std::string ext = ".unchanged";
  EXPECT_EQ(LoadArchiveKeyFile(-1, root_, "Data/", &ext), "");
  keyFile(root_ + "/List.vesk", "list key", 0);
  keyFile(root_ + "/Game.data", "game key", 2);
  EXPECT_EQ(LoadArchiveKeyFile(-1, root_, "Data/", &ext), "game key");   // "Game" before "List"
  EXPECT_EQ(ext, ".pak");
  EXPECT_EQ(LoadArchiveKeyFile(1, root_, "Data/", &ext), "");            // other modes: nothing
  // Only in the data folder, named in lower case; no extension named.
  keyFile(root_ + "/Data/basicdata2.resource", "data key", -1);
  ext = ".unchanged";
  EXPECT_EQ(LoadArchiveKeyFile(0, root_ + "/", "Data/", &ext), "data key");
  EXPECT_EQ(ext, ".unchanged");
  // A damaged or wrongly sized file gives an empty key and leaves the extension.
  Bytes b;
  std::string error;
  ASSERT_TRUE(BuildArchiveKeyFileBytes("x", 1, 99, &b, &error));
  for (size_t at : {size_t(0), size_t(5), size_t(20), size_t(127)}) {
    Bytes bad = b;
    bad[at] ^= 0x40;
    WriteFile(root_ + "/Data/basicdata2.resource", bad);
    EXPECT_EQ(LoadArchiveKeyFile(0, root_, "Data/", &ext), "") << at;
  }
  b.push_back(0);
  WriteFile(root_ + "/Data/basicdata2.resource", b);
  EXPECT_EQ(LoadArchiveKeyFile(0, root_, "Data/", &ext), "");
  EXPECT_EQ(ext, ".unchanged");
  // Empty and 63-byte key texts; 64 bytes cannot be written.
  ASSERT_TRUE(BuildArchiveKeyFileBytes("", -1, 5, &b, &error));
  std::string key = "?";
  int index = 0;
  EXPECT_TRUE(DecodeArchiveKeyFile(b.data(), b.size(), &key, &index));
  EXPECT_EQ(key, "");
  ASSERT_TRUE(BuildArchiveKeyFileBytes(std::string(63, 'k'), 7, 5, &b, &error));
  EXPECT_TRUE(DecodeArchiveKeyFile(b.data(), b.size(), &key, &index));
  EXPECT_EQ(key, std::string(63, 'k'));
  EXPECT_EQ(index, 7);
  EXPECT_FALSE(BuildArchiveKeyFileBytes(std::string(64, 'k'), -1, 5, &b, &error));
}

TEST(ArchiveKinds, KeyTextsAndFormats) {
  for (int kind : {10, 11, 12}) {
    EXPECT_FALSE(GetArchiveKindKeyText(kind).empty());
    EXPECT_LE(GetArchiveKindKeyText(kind).size(), 63u);
  }
  EXPECT_NE(GetArchiveKindKeyText(10), GetArchiveKindKeyText(11));
  EXPECT_NE(GetArchiveKindKeyText(11), GetArchiveKindKeyText(12));
  EXPECT_EQ(GetArchiveKindKeyText(9), "");
  EXPECT_EQ(GetArchiveKindKeyFormat(10), 0);
  EXPECT_EQ(GetArchiveKindKeyFormat(11), 300);
  EXPECT_EQ(GetArchiveKindKeyFormat(12), 314);
  EXPECT_EQ(GetArchiveKindKeyFormat(13), -1);
}

}  // namespace
