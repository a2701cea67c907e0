// The picture list's save section: round trips, empty and refused counts, and
// damaged sections (cut short anywhere, a count the bytes cannot back, a
// damaged order).
#include "picture_fixture.h"

#include <algorithm>

#include "gamedata/save_data_buffer.h"
#include "savedata/picture_section.h"

namespace picture_test {
namespace {

Game_Picture Saved(int32_t id, double x, bool erased = false) {
  Game_Picture p;
  p.id = id;
  p.xTarget = p.xStart = x;
  p.fileName = "a.png";
  p.erased = erased;
  return p;
}

std::vector<uint8_t> SectionBytes(const PictureRecords& pictures) {
  Game_PictureList list;
  list.pictures = pictures;
  SaveDataBuffer& c = SaveDataCursor;
  c.BeginMeasure();
  WritePictureSection(list, c);
  c.BeginWrite(c.position);
  WritePictureSection(list, c);
  return c.buffer;
}

struct ReadResult {
  bool ok = false;
  bool overrun = false;
  std::vector<std::pair<int32_t, double>> pictures;  // ID and x of each, in list order
};

ReadResult ReadSection(const std::vector<uint8_t>& bytes, size_t length) {
  SaveDataBuffer& c = SaveDataCursor;
  c.BeginRead(bytes.data(), static_cast<int32_t>(length), true, SAVE_DATA_VERSION);
  Game_PictureList list;
  ReadResult r;
  r.ok = ReadPictureSection(list, c, false);
  r.overrun = c.overrun != 0;
  EXPECT_LE(c.position, c.size);
  for (const Game_Picture& p : list.pictures) r.pictures.push_back({p.id, p.xTarget});
  // Lookups through the rebuilt index find every picture read.
  for (const Game_Picture& p : list.pictures) EXPECT_EQ(list.Find(p.id)->id, p.id);
  c.Release();
  return r;
}

ReadResult ReadSection(const std::vector<uint8_t>& bytes) { return ReadSection(bytes, bytes.size()); }

using Pairs = std::vector<std::pair<int32_t, double>>;

TEST_F(PictureTest, ListSectionsComeBackSortedWithoutErasedPictures) {
  struct Case {
    const char* name;
    PictureRecords saved;
    Pairs expected;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"in order", {Saved(-100000, 1), Saved(3, 2), Saved(100000, 3)}, {{-100000, 1}, {3, 2}, {100000, 3}}},
      {"erased ones dropped", {Saved(1, 1), Saved(2, 2, true), Saved(3, 3)}, {{1, 1}, {3, 3}}},
      // A damaged order is sorted; equal IDs (a copy left behind) keep theirs.
      {"damaged order", {Saved(9, 1), Saved(3, 2), Saved(9, 3), Saved(-1, 4)}, {{-1, 4}, {3, 2}, {9, 1}, {9, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = ReadSection(SectionBytes(c.saved));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.overrun);
    EXPECT_EQ(r.pictures, c.expected);
  }
}

TEST_F(PictureTest, RefusedCountsReadNoPicture) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool overrun;
  };
  const Case cases[] = {
      {"no count", {}, true},
      {"half a count", {1}, true},
      {"count -1", {0xFF, 0xFF, 1, 2, 3, 4}, false},
      {"count -32768", {0x00, 0x80}, false},
      // 32,767 pictures promised, a few bytes there: nothing is reserved for them.
      {"count beyond the bytes", {0xFF, 0x7F, 1, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = ReadSection(c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.overrun, c.overrun);
    EXPECT_TRUE(r.pictures.empty());
  }
}

TEST_F(PictureTest, AListSectionCutShortKeepsOnlyThePicturesReadWhole) {
  const PictureRecords saved{Saved(4, 10), Saved(2, 20), Saved(8, 30)};
  const std::vector<uint8_t> bytes = SectionBytes(saved);
  // Where each picture's bytes end.
  std::vector<size_t> ends;
  for (size_t n = 1; n <= saved.size(); ++n)
    ends.push_back(SectionBytes({saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n)}).size());
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const ReadResult r = ReadSection(bytes, length);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.overrun);
    // The whole pictures before the cut, sorted; never the cut one nor a default picture.
    Pairs expected;
    for (size_t n = 0; n < saved.size() && ends[n] <= length; ++n) expected.push_back({saved[n].id, saved[n].xTarget});
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_EQ(r.pictures, expected);
  }
}

}  // namespace
}  // namespace picture_test
