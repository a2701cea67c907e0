// The archive reader against hand-assembled archives, builder round trips
// over every option, listing, letter case and damaged archives.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive_encoders.h"
#include "archive_writer.h"
#include "gamedata/archive/archive.h"
#include "gamedata/archive/archive_cipher.h"
#include "gamedata/archive/archive_keyfile.h"
#include "archive_test_files.h"
#include "support/address_space.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string TempDir() {
  char templ[] = "/tmp/vesk_archive_XXXXXX";
  const char* d = mkdtemp(templ);
  return d ? std::string(d) : std::string();
}

using archive_test::WriteFile;

// Reads a whole file from an archive; "<missing>" when it cannot be opened.
std::string ReadAll(Archive& archive, const std::string& path) {
  ArchiveFileStream s;
  if (s.Init(&archive, path.c_str(), 0) != 0) return "<missing>";
  std::string out(size_t(s.Size()), '\0');
  size_t got = s.Read(out.data(), out.size());
  out.resize(got);
  char extra;
  if (s.Read(&extra, 1) != 0 || s.IsEof() != -1) return "<no end>";
  return out;
}

struct Put {
  Bytes& b;
  void u16(size_t at, uint16_t v) { for (int i = 0; i < 2; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); }
  void u32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); }
  void u64(size_t at, uint64_t v) { for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); }
};

// An archive laid out by hand from the format tables: root holding "Hi.txt"
// ("hello") and folder "Sub" holding "b.BIN" ("xyz"). Raw header block; the
// cipher on when `keyText` is given.
Bytes HandArchive(const char* keyText) {
  // Name table.
  Bytes names;
  auto name = [&](const std::string& stored) -> uint64_t {
    uint64_t at = names.size();
    std::string upper = stored;
    for (auto& c : upper) if (c >= 'a' && c <= 'z') c = char(c - 32);
    size_t units = (stored.size() + 4) / 4;
    uint16_t parity = 0;
    for (unsigned char c : upper) parity = uint16_t(parity + c);
    names.resize(at + 4 + units * 8, 0);
    Put{names}.u16(at, uint16_t(units));
    Put{names}.u16(at + 2, parity);
    std::memcpy(&names[at + 4], upper.data(), upper.size());
    std::memcpy(&names[at + 4 + units * 4], stored.data(), stored.size());
    return at;
  };
  uint64_t nRoot = name(""), nHi = name("Hi.txt"), nSub = name("Sub"), nB = name("b.BIN");
  // File table: root(0), Hi.txt(72), Sub(144), b.BIN(216).
  Bytes files(4 * 72, 0);
  auto entry = [&](int i, uint64_t nameAt, uint64_t attr, uint64_t dataOffset, uint64_t size) {
    size_t at = size_t(i) * 72;
    Put p{files};
    p.u64(at, nameAt);
    p.u64(at + 8, attr);
    p.u64(at + 40, dataOffset);
    p.u64(at + 48, size);
    p.u64(at + 56, ~0ull);
    p.u64(at + 64, ~0ull);
  };
  entry(0, nRoot, 0x10, 0, 0);
  entry(1, nHi, 0x20, 0, 5);
  entry(2, nSub, 0x10, 32, 0);
  entry(3, nB, 0x20, 5, 3);
  // Directory table: root(0): entries at 72, two of them; Sub(32): entry at 216.
  Bytes dirs(64, 0);
  Put d{dirs};
  d.u64(0, 0); d.u64(8, ~0ull); d.u64(16, 2); d.u64(24, 72);
  d.u64(32, 144); d.u64(40, 0); d.u64(48, 1); d.u64(56, 216);
  Bytes block = names;
  uint64_t fileTable = block.size();
  block.insert(block.end(), files.begin(), files.end());
  uint64_t dirTable = block.size();
  block.insert(block.end(), dirs.begin(), dirs.end());

  Bytes hello{'h', 'e', 'l', 'l', 'o'}, xyz{'x', 'y', 'z'};
  if (keyText) {
    // Each file's key: key text + its upper-case name + its folders outwards.
    ArchiveKey k1, k2, head;
    std::string t1 = std::string(keyText) + "HI.TXT", t2 = std::string(keyText) + "B.BIN" + "SUB";
    MakeArchiveKey(t1.data(), t1.size(), &k1);
    MakeArchiveKey(t2.data(), t2.size(), &k2);
    XorWithArchiveKey(hello.data(), 5, 5, k1);   // from position = the file's size
    XorWithArchiveKey(xyz.data(), 3, 3, k2);
    MakeArchiveKey(keyText, std::strlen(keyText), &head);
    XorWithArchiveKey(block.data(), block.size(), 0, head);
  }
  Bytes out(64, 0);
  Put h{out};
  h.u16(0, 0x5844);
  h.u16(2, 8);
  h.u32(4, uint32_t(block.size()));
  h.u64(8, 64);
  h.u64(16, 64 + 8);
  h.u64(24, fileTable);
  h.u64(32, dirTable);
  h.u32(40, 65001);
  h.u32(44, keyText ? 2 : 3);
  out[48] = 255;
  out.insert(out.end(), hello.begin(), hello.end());
  out.insert(out.end(), xyz.begin(), xyz.end());
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

TEST(ArchiveReader, HandAssembledArchive) {
  for (const char* key : {static_cast<const char*>(nullptr), "Sesame"}) {
    Bytes image = HandArchive(key);
    Archive a;
    ASSERT_EQ(a.OpenFromMemory(image.data(), image.size(), 1, 0, key, nullptr), 0);
    EXPECT_EQ(ReadAll(a, "Hi.txt"), "hello");
    EXPECT_EQ(ReadAll(a, "hi.TXT"), "hello");
    EXPECT_EQ(ReadAll(a, "Sub/b.bin"), "xyz");
    EXPECT_EQ(ReadAll(a, "SUB\\B.BIN"), "xyz");
    EXPECT_EQ(ReadAll(a, "/sub/b.bin"), "xyz");
    EXPECT_EQ(ReadAll(a, "b.bin"), "<missing>");
    EXPECT_EQ(ReadAll(a, "Sub"), "<missing>");           // a folder is not a file
    EXPECT_EQ(ReadAll(a, "Hi.txt/x"), "<missing>");      // a file is not a folder
    ASSERT_EQ(a.ChangeDirectory("sub"), 0);
    EXPECT_EQ(ReadAll(a, "b.bin"), "xyz");
    EXPECT_EQ(a.ChangeDirectory(".."), 0);
    EXPECT_EQ(a.ChangeDirectory(".."), -1);              // the root has no parent
    int64_t pos = 0, size = 0;
    EXPECT_EQ(a.GetFileInfo("Sub/b.bin", &pos, &size), 0);
    EXPECT_EQ(pos, 64 + 5);
    EXPECT_EQ(size, 3);
  }
  // Wrong key: the header block does not decode into a directory holding the files.
  Bytes image = HandArchive("Sesame");
  Archive wrong;
  if (wrong.OpenFromMemory(image.data(), image.size(), 1, 0, "Other", nullptr) == 0) {
    EXPECT_EQ(ReadAll(wrong, "Hi.txt"), "<missing>");
  }
}

TEST(ArchiveReader, CallersImageIsHandedBackUnchanged) {
  Bytes image = HandArchive("Sesame");
  const Bytes original = image;
  {
    Archive a;
    ASSERT_EQ(a.OpenFromMemory(image.data(), image.size(), 0, 0, "Sesame", nullptr), 0);
    EXPECT_EQ(ReadAll(a, "Hi.txt"), "hello");
    EXPECT_NE(image, original);   // deciphered in place while open
  }
  EXPECT_EQ(image, original);
  Archive kept;
  ASSERT_EQ(kept.OpenFromMemory(image.data(), image.size(), 0, 1, "Sesame", nullptr), 0);
  EXPECT_EQ(ReadAll(kept, "Sub/b.bin"), "xyz");
  EXPECT_EQ(image, original);
}

std::vector<ArchiveInputFile> SampleFiles() {
  std::mt19937 rng(3);
  std::vector<ArchiveInputFile> files;
  auto add = [&](const std::string& path, Bytes data) {
    ArchiveInputFile f;
    f.path = path;
    f.data = std::move(data);
    f.writeTime = 133000000000000000ull;
    f.creationTime = f.writeTime;
    files.push_back(std::move(f));
  };
  std::string text;
  while (text.size() < 20000) text += "Event line " + std::to_string(rng() % 97) + "\r\n";
  add("BasicData/Game.dat", Bytes(text.begin(), text.end()));
  Bytes noise(9000);
  for (auto& b : noise) b = uint8_t(rng());
  add("BasicData/MapData/Map001.mps", noise);
  add("Empty.txt", {});
  add("One.bin", {0x5A});
  add("Span/Exact.bin", Bytes(2048, 'e'));     // Huffman input exactly one span (1 KiB x 2)
  Bytes longer(2049);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = uint8_t(i * 31);
  add("Span/Longer.bin", longer);
  Bytes big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t((i / 100) ^ (rng() & 3));
  add("Picture/Big.png", big);
  ArchiveInputFile dir;
  dir.path = "EmptyFolder";
  dir.isDirectory = true;
  files.push_back(dir);
  return files;
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(ArchiveReader, BuilderRoundTripOverEveryOption) {
  struct Option {
    const char* what;
    void (*apply)(ArchiveWriteOptions*);
  } options[] = {
      {"defaults (kind 10, LZ, Huffman whole)", [](ArchiveWriteOptions*) {}},
      {"no LZ", [](ArchiveWriteOptions* o) { o->lz = false; }},
      {"no Huffman", [](ArchiveWriteOptions* o) { o->huffman = false; }},
      {"no stage", [](ArchiveWriteOptions* o) { o->lz = o->huffman = false; }},
      {"span 1 KiB", [](ArchiveWriteOptions* o) { o->huffmanSpanKiB = 1; }},
      {"span 1 KiB, no LZ", [](ArchiveWriteOptions* o) { o->huffmanSpanKiB = 1; o->lz = false; }},
      {"span 0", [](ArchiveWriteOptions* o) { o->huffmanSpanKiB = 0; }},
      {"raw header", [](ArchiveWriteOptions* o) { o->rawHeader = true; }},
      {"no cipher", [](ArchiveWriteOptions* o) { o->noCipher = true; }},
      {"default key text", [](ArchiveWriteOptions* o) { o->hasKeyText = false; }},
      {"short key text", [](ArchiveWriteOptions* o) { o->keyText = "ab"; }},
      {"kind 11", [](ArchiveWriteOptions* o) { SetArchiveKeyKind(o, 11); }},
      {"kind 12", [](ArchiveWriteOptions* o) { SetArchiveKeyKind(o, 12); }},
      {"code page 932", [](ArchiveWriteOptions* o) { o->codePage = 932; }},
      {"code page 1200", [](ArchiveWriteOptions* o) { o->codePage = 1200; }},
      {"code page 1252", [](ArchiveWriteOptions* o) { o->codePage = 1252; }},
  };
  const std::string dir = TempDir();
  const auto files = SampleFiles();
  for (const auto& opt : options) {
    SCOPED_TRACE(opt.what);
    ArchiveWriteOptions o;
    SetArchiveKeyKind(&o, 10);
    opt.apply(&o);
    Bytes image;
    std::string error;
    ASSERT_TRUE(BuildArchiveImage(files, o, &image, &error)) << error;
    const std::string path = dir + "/a.vesk";
    WriteFile(path, image);
    const char* key = o.hasKeyText ? o.keyText.c_str() : nullptr;
    for (int mode = 0; mode < 2; ++mode) {
      Archive a;
      ASSERT_EQ(mode == 0 ? a.OpenFromFile(path.c_str(), key) : a.OpenIntoMemory(path.c_str(), key, 0), 0);
      EXPECT_EQ(a.Header().flags >> 16, o.keyFormat);
      for (const auto& f : files) {
        if (f.isDirectory) continue;
        EXPECT_EQ(ReadAll(a, f.path), AsString(f.data)) << f.path << (mode ? " (memory)" : " (file)");
      }
      // Pieces after seeks read the same bytes.
      ArchiveFileStream s;
      ASSERT_EQ(s.Init(&a, "picture/big.png", 0), 0);
      const auto& big = files[6].data;
      char piece[10];
      s.Seek(-10, 2);
      ASSERT_EQ(s.Read(piece, 100), 10u);
      EXPECT_EQ(std::memcmp(piece, big.data() + big.size() - 10, 10), 0);
      s.Seek(12345, 0);
      s.Seek(-45, 1);
      ASSERT_EQ(s.Tell(), 12300);
      ASSERT_EQ(s.Read(piece, 10), 10u);
      EXPECT_EQ(std::memcmp(piece, big.data() + 12300, 10), 0);
      s.Seek(-5, 0);
      EXPECT_EQ(s.Tell(), 0);
      s.Seek(1 << 30, 1);
      EXPECT_EQ(s.Tell(), int64_t(big.size()));
      // Another key cannot read it (unless there is no cipher).
      Archive other;
      if (!o.noCipher && other.OpenFromFile(path.c_str(), "not the key") == 0) {
        EXPECT_EQ(ReadAll(other, "Empty.txt"), "<missing>");
      }
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(ArchiveReader, HuffmanSpanBoundary) {
  // Without LZ the Huffman input is the file itself: 2048 bytes with a span of
  // 1 KiB is coded whole; 2049 bytes leave one middle byte stored as it is.
  ArchiveWriteOptions o;
  o.lz = false;
  o.noCipher = true;
  o.huffmanSpanKiB = 1;
  Bytes image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage(SampleFiles(), o, &image, &error));
  Archive a;
  ASSERT_EQ(a.OpenFromMemory(image.data(), image.size(), 1, 0, nullptr, nullptr), 0);
  ArchiveFileEntry exact, longer;
  ASSERT_TRUE(a.FindFile("Span/Exact.bin", &exact, nullptr));
  ASSERT_TRUE(a.FindFile("Span/Longer.bin", &longer, nullptr));
  uint64_t off, storedExact, storedLonger;
  ASSERT_TRUE(a.StoredExtent(exact, &off, &storedExact));
  ASSERT_TRUE(a.StoredExtent(longer, &off, &storedLonger));
  EXPECT_EQ(storedExact, exact.huffmanSize);
  EXPECT_EQ(storedLonger, longer.huffmanSize + 1);
}

// A packed file is decoded whole when it is opened; a stream not yet read
// from hands those bytes over instead of copying them, and is empty after.
// A file stored as it is, or a stream already read from, keeps reading.
TEST(ArchiveReader, APackedFileIsHandedOverOnlyBeforeItIsRead) {
  struct Case {
    const char* what;
    void (*apply)(ArchiveWriteOptions*);
    bool packed;
  } cases[] = {
      {"LZ and Huffman", [](ArchiveWriteOptions*) {}, true},
      {"Huffman of head and tail only", [](ArchiveWriteOptions* o) { o->huffmanSpanKiB = 1; o->lz = false; }, true},
      {"LZ only", [](ArchiveWriteOptions* o) { o->huffman = false; }, true},
      {"stored as it is", [](ArchiveWriteOptions* o) { o->lz = o->huffman = false; }, false},
  };
  const auto files = SampleFiles();
  const Bytes& big = files[6].data;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveWriteOptions o;
    SetArchiveKeyKind(&o, 10);
    c.apply(&o);
    Bytes image;
    std::string error;
    ASSERT_TRUE(BuildArchiveImage(files, o, &image, &error)) << error;
    Archive a;
    ASSERT_EQ(a.OpenFromMemory(image.data(), image.size(), 1, 0, o.keyText.c_str(), nullptr), 0);

    ArchiveFileStream s;
    ASSERT_EQ(s.Init(&a, "Picture/Big.png", 0), 0);
    Bytes out(7, 'x');
    ASSERT_EQ(s.TakeDecoded(&out), c.packed);
    if (c.packed) {
      EXPECT_EQ(out, big);
      char rest;
      EXPECT_EQ(s.Read(&rest, 1), 0u);
      EXPECT_EQ(s.Size(), 0);
      EXPECT_FALSE(s.TakeDecoded(&out));
    } else {
      EXPECT_EQ(out, Bytes(7, 'x'));
    }

    ASSERT_EQ(s.Init(&a, "Picture/Big.png", 0), 0);
    Bytes head(100);
    ASSERT_EQ(s.Read(head.data(), head.size()), head.size());
    Bytes untouched(3, 'y');
    EXPECT_FALSE(s.TakeDecoded(&untouched));
    EXPECT_EQ(untouched, Bytes(3, 'y'));
    Bytes rest(big.size() - head.size());
    ASSERT_EQ(s.Read(rest.data(), rest.size()), rest.size());
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_EQ(head, big);
  }
}

// Sizes an entry declares against what its stream can make: an entry of
// 2^64 - 1 bytes whose Huffman stream is cut to one byte (its decoder fails
// with -1) reads as missing, not as a file to allocate.
TEST(ArchiveReader, AnEntryDeclaringAllOnesOverADamagedStreamIsMissing) {
  std::vector<ArchiveInputFile> files(1);
  files[0].path = "big.bin";
  files[0].data = Bytes(3000, 'q');
  ArchiveWriteOptions o;
  o.lz = false;
  o.noCipher = true;
  o.rawHeader = true;
  Bytes image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage(files, o, &image, &error)) << error;
  Archive probe;
  ASSERT_EQ(probe.OpenFromMemory(image.data(), image.size(), 1, 0, nullptr, nullptr), 0);
  ArchiveFileEntry e;
  ASSERT_TRUE(probe.FindFile("big.bin", &e, nullptr));
  // The entry's last three fields, size, LZ size and Huffman size, as stored.
  Bytes tail(24);
  Put put{tail};
  put.u64(0, e.size);
  put.u64(8, e.lzSize);
  put.u64(16, e.huffmanSize);
  auto at = std::search(image.begin(), image.end(), tail.begin(), tail.end());
  ASSERT_NE(at, image.end());
  Bytes bad(image.begin(), at);
  Put patch{tail};
  patch.u64(0, ~0ull);
  patch.u64(16, 1);
  bad.insert(bad.end(), tail.begin(), tail.end());
  bad.insert(bad.end(), at + 24, image.end());
  Archive a;
  ASSERT_EQ(a.OpenFromMemory(bad.data(), bad.size(), 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ReadAll(a, "big.bin"), "<missing>");
}

TEST(ArchiveReader, ListingAndLetterCase) {
  ArchiveWriteOptions o;
  std::vector<ArchiveInputFile> files(5);
  files[0].path = "a.txt";
  files[1].path = "B.TXT";
  files[2].path = "c.dat";
  files[3].path = "Folder/inner.txt";
  files[4].path = "\xC3\xA9t\xC3\xA9.txt";   // "été"
  for (int i = 0; i < 5; ++i) files[size_t(i)].data = {uint8_t('0' + i)};
  Bytes image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage(files, o, &image, &error));
  Archive a;
  ASSERT_EQ(a.OpenFromMemory(image.data(), image.size(), 1, 0, o.keyText.c_str(), nullptr), 0);
  auto list = [&](const char* pattern) {
    std::vector<std::string> names;
    ArchiveFindResult r;
    int h = a.FindFirst(pattern, &r);
    if (h < 0) return names;
    do names.push_back(r.name + (r.isDirectory ? "/" : "")); while (a.FindNext(h, &r) == 0);
    a.FindClose(h);
    return names;
  };
  using V = std::vector<std::string>;
  // Table order is the builder's name order; then ".".
  EXPECT_EQ(list("*"), (V{"B.TXT", "Folder/", "a.txt", "c.dat", "\xC3\xA9t\xC3\xA9.txt", "./"}));
  EXPECT_EQ(list("*.TxT"), (V{"B.TXT", "a.txt", "\xC3\xA9t\xC3\xA9.txt"}));
  EXPECT_EQ(list("?.txt"), (V{"B.TXT", "a.txt"}));
  EXPECT_EQ(list("?t?.txt"), (V{"\xC3\xA9t\xC3\xA9.txt"}));  // '?' is one character, not one byte
  EXPECT_EQ(list("folder/*"), (V{"inner.txt", "./", "../"}));
  EXPECT_EQ(list("nowhere/*"), V{});
  EXPECT_EQ(list("*.png"), V{});
  // a-z fold; other letters compare exactly.
  EXPECT_EQ(ReadAll(a, "A.TXT"), "0");
  EXPECT_EQ(ReadAll(a, "b.txt"), "1");
  EXPECT_EQ(ReadAll(a, "\xC3\xA9t\xC3\xA9.txt"), "4");
  EXPECT_EQ(ReadAll(a, "\xC3\x89T\xC3\x89.TXT"), "<missing>");   // "ÉTÉ"
  ArchiveFindResult r;
  int h = a.FindFirst("a.txt", &r);
  ASSERT_GE(h, 0);
  EXPECT_EQ(r.size, 1);
  a.FindClose(h);
}

// Every byte of small archives replaced by hostile values: the archive is
// refused or its files read as missing or as some bytes; nothing reads or
// writes outside a buffer (the sanitizer build checks that).
TEST(ArchiveReader, DamagedArchivesStayInsideTheirBuffers) {
  std::vector<ArchiveInputFile> files(3);
  files[0].path = "d/x.txt";
  files[0].data = Bytes(300, 'x');
  files[1].path = "y.bin";
  files[1].data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  files[2].path = "d/e/z.txt";
  files[2].data = Bytes(5000, 'z');
  for (int variant = 0; variant < 3; ++variant) {
    ArchiveWriteOptions o;
    o.noCipher = variant != 2;
    o.rawHeader = variant == 0;
    o.huffmanSpanKiB = variant == 1 ? 1 : 255;
    Bytes image;
    std::string error;
    ASSERT_TRUE(BuildArchiveImage(files, o, &image, &error));
    const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80};
    for (size_t at = 0; at < image.size(); ++at) {
      for (uint8_t v : values) {
        Bytes bad = image;
        if (bad[at] == v) continue;
        bad[at] = v;
        Archive a;
        if (a.OpenFromMemory(bad.data(), bad.size(), 1, 0, o.keyText.c_str(), nullptr) != 0) continue;
        for (const char* p : {"d/x.txt", "y.bin", "d/e/z.txt"}) ReadAll(a, p);
        ArchiveFindResult r;
        int h = a.FindFirst("d/*", &r);
        if (h >= 0) {
          while (a.FindNext(h, &r) == 0) {}
          a.FindClose(h);
        }
      }
    }
    // Cut short at every length.
    for (size_t n = 0; n < image.size(); n += 7) {
      Archive a;
      Bytes cut(image.begin(), image.begin() + ptrdiff_t(n));
      if (a.OpenFromMemory(cut.data(), cut.size(), 1, 0, o.keyText.c_str(), nullptr) == 0)
        for (const char* p : {"d/x.txt", "y.bin", "d/e/z.txt"}) ReadAll(a, p);
    }
  }
}

TEST(ArchiveReader, OpenFailuresLeaveTheRecordClear) {
  const std::string dir = TempDir();
  Archive a;
  EXPECT_EQ(a.OpenFromFile((dir + "/missing.vesk").c_str(), nullptr), -1);
  Bytes notArchive(100, 'x');
  WriteFile(dir + "/junk.vesk", notArchive);
  EXPECT_EQ(a.OpenFromFile((dir + "/junk.vesk").c_str(), nullptr), -1);
  Bytes v7 = HandArchive(nullptr);
  v7[2] = 7;
  WriteFile(dir + "/v7.vesk", v7);
  EXPECT_EQ(a.OpenFromFile((dir + "/v7.vesk").c_str(), nullptr), -1);
  EXPECT_FALSE(a.IsOpen());
  WriteFile(dir + "/good.vesk", HandArchive(nullptr));
  ASSERT_EQ(a.OpenFromFile((dir + "/good.vesk").c_str(), nullptr), 0);
  EXPECT_EQ(a.OpenFromFile((dir + "/good.vesk").c_str(), nullptr), -1);   // already in use
  EXPECT_EQ(ReadAll(a, "hi.txt"), "hello");
  a.Close();
  EXPECT_FALSE(a.IsOpen());
  std::filesystem::remove_all(dir);
}

// Damaged tables held in memory, where the deciphering at open walks every
// directory: an entry listed by two directories, or stored bytes that two
// files claim, are deciphered once, so that the walk stays linear in the
// archive's size; the first file to reach them reads its own bytes.
TEST(ArchiveReader, DamagedTablesDecipherEachEntryAndByteOnce) {
  // Where HandArchive's tables lie in the file: the folder Sub is the second
  // entry of the directory table, b.BIN the fourth of the file table.
  const Bytes good = HandArchive("key");
  Archive plain;
  ASSERT_EQ(plain.OpenFromMemory(Bytes(good).data(), good.size(), 1, 1, "key", nullptr), 0);
  const uint64_t dirTable = plain.Header().headBlockOffset + plain.Header().dirTableOffset;
  const uint64_t bBin = plain.Header().headBlockOffset + plain.Header().fileTableOffset + 3 * 72;
  const uint64_t dataRest = good.size() - plain.Header().dataOffset;
  const uint64_t headBlock = plain.Header().headBlockOffset;
  plain.Close();
  const struct {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"folder Sub lists the root's Hi.txt as its own", [&](Bytes& b) { Put{b}.u64(dirTable + 32 + 24, 72); }},
      {"b.BIN claims every byte from the data area on",
       [&](Bytes& b) {
         Put{b}.u64(bBin + 40, 0);
         Put{b}.u64(bBin + 48, dataRest);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables are enciphered with the archive's key from position 0.
    Bytes bad = good;
    ArchiveKey head;
    MakeArchiveKey("key", 3, &head);
    XorWithArchiveKey(bad.data() + headBlock, bad.size() - headBlock, 0, head);
    c.damage(bad);
    XorWithArchiveKey(bad.data() + headBlock, bad.size() - headBlock, 0, head);
    Archive a;
    ASSERT_EQ(a.OpenFromMemory(bad.data(), bad.size(), 1, 0, "key", nullptr), 0);
    EXPECT_EQ(ReadAll(a, "Hi.txt"), "hello");
  }
}

// An archive whose compressed header block declares 1 GiB once decoded. Its
// LZ stage is long enough to make that much, so the declared size passes the
// checks against the bytes there; only memory can refuse it.
Bytes ArchiveWithAGigabyteHeaderBlock() {
  const uint32_t declared = uint32_t(1) << 30;
  Bytes lz(declared / 2049 + 16, 0);
  Put{lz}.u32(0, declared);
  Put{lz}.u32(4, uint32_t(lz.size()));
  lz[8] = 0xFF;   // escape byte
  const Bytes block = EncodeArchiveHuffman(lz.data(), lz.size());
  Bytes out(64, 0);
  Put h{out};
  h.u16(0, 0x5844);
  h.u16(2, 8);
  h.u32(4, declared);
  h.u64(8, 64);
  h.u64(16, 64);
  h.u32(40, 65001);
  h.u32(44, 1);   // nothing enciphered
  out[48] = 255;
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// In the child of a death test: each way of opening the archive with 256 MiB
// of address space beyond what the process holds (from memory only when its
// image is given); exits with 0 when every open was refused.
void OpenEachWayUnderAMemoryLimit(const std::string& path, Bytes image) {
  const rlim_t most = rlim_t(test_support::AddressSpaceInUse()) + (rlim_t(256) << 20);
  const rlimit limit{most, most};
  setrlimit(RLIMIT_AS, &limit);
  Archive fromFile, intoMemory, fromMemory;
  const bool refused = fromFile.OpenFromFile(path.c_str(), nullptr) == -1 &&
                       intoMemory.OpenIntoMemory(path.c_str(), nullptr, 0) == -1 &&
                       (image.empty() || fromMemory.OpenFromMemory(image.data(), image.size(), 0, 0, nullptr, nullptr) == -1);
  _exit(refused ? 0 : 1);
}

// A header block too large for the memory there is an archive that cannot be
// read, like a damaged one: the game goes on without it.
TEST(ArchiveReader, AHeaderBlockLargerThanMemoryIsRefused) {
  if (test_support::kUnderAddressSanitizer) GTEST_SKIP() << "address space limits do not apply under the address sanitizer";
  const std::string dir = TempDir();
  const Bytes image = ArchiveWithAGigabyteHeaderBlock();
  WriteFile(dir + "/huge.vesk", image);
  EXPECT_EXIT(OpenEachWayUnderAMemoryLimit(dir + "/huge.vesk", image), ::testing::ExitedWithCode(0), "");
  // A compressed header block said to run from byte 64 to the end of a file
  // (none of it written past the header): of 1 GiB, and of 160 MiB, which
  // memory holds once but not twice.
  for (const off_t size : {off_t(1) << 30, off_t(160) << 20}) {
    Bytes head(image.begin(), image.begin() + 64);
    WriteFile(dir + "/long.vesk", head);
    ASSERT_EQ(truncate((dir + "/long.vesk").c_str(), size), 0);
    EXPECT_EXIT(OpenEachWayUnderAMemoryLimit(dir + "/long.vesk", {}), ::testing::ExitedWithCode(0), "") << size;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
