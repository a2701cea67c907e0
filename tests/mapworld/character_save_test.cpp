// The character save record: round trips at each save version that added
// fields and just below it, and a buffer cut inside every field.
#include "map_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gamedata/save_data_buffer.h"

namespace map_test {
namespace {

using CharacterSave = MapWorldTest;

// The values make a mixed-up read visible: y is negative, the current route holds one command and
// the saved route two, and the two pixel offsets differ. The offsets must stay within 0 to kT / 2
// - 1, because reading limits them to that range and the round trip would no longer return what
// was written.
Game_Character Sample() {
  Game_Character c;
  c.id = 12;
  c.x = 7;
  c.y = -1;
  c.altitude = 9;
  c.erased = 1;
  c.graphicNumber = 44;
  c.SetGraphic("chara/heroTX.png");
  c.opacity = 128;
  c.blendMode = 2;
  c.direction = 9;
  c.pattern = 3;
  c.routeActive = 1;
  c.through = 1;
  Data_MoveCommand step;
  step.code = 47;
  step.args = {30};
  c.currentRoute.commands.push_back(step);
  c.currentRoute.routeFlags = 1;
  c.savedRoute.commands.push_back(step);
  c.savedRoute.commands.push_back(step);
  c.moveType = 1;
  c.moveSpeed = 5;
  c.frequency = 2;
  c.animationSpeed = 4;
  c.routeIndex = 40000;  // beyond int16: read back unsigned
  c.savedRouteIndex = 1;
  c.directionFix = 1;
  c.alwaysOnTop = 1;
  c.turnedToPlayer = 1;
  c.reservedList = {5, -6};
  c.walkingAnimation = 0;
  c.steppingAnimation = 1;
  c.pulseColor = 0x102030;
  c.pulsePeriod = 20;
  c.pulsePhase = 7;
  c.pulseMode = 1;
  c.stepSize = 2;
  c.fadeTarget = 100;
  c.fadeDuration = 30;
  c.fadeRemaining = 12;
  // The empty first name still holds its slot, so hat.png must come back as the second entry and
  // not move up.
  c.layeredChips = {"", "hat.png"};
  c.cellOverride = 3;
  c.masked = 1;
  c.pixelOffsetX = 5;
  c.pixelOffsetY = 2;
  c.walkInPlace = 1;
  c.restPattern = 2;
  c.pageDirection = 4;
  return c;
}

// Runs WriteSave twice over the same buffer object: the measuring pass only advances the position,
// which gives the size for the real pass. Both passes must go through the same fields, or the size
// is wrong for the bytes that follow.
std::vector<uint8_t> Written(const Game_Character& c) {
  SaveDataBuffer b;
  b.BeginMeasure();
  c.WriteSave(b);
  const int32_t size = b.position;
  b.BeginWrite(size);
  c.WriteSave(b);
  // An EXPECT and not an ASSERT, because the fatal form returns without a value and does not
  // compile in a function that returns one.
  EXPECT_EQ(b.position, size);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + size);
}

// The fields a save of `version` holds are a prefix of the full record: the
// later fields come last, in the order of their versions.
size_t RecordSizeAt(const Game_Character& c, size_t full, int16_t version) {
  // The checks run from the newest version down and add up, so an old version loses each later
  // block in turn. For Sample() at version 137 that is 4 + 4, then 15 fixed bytes, then 3 for the
  // empty chip name and 10 for hat.png: 36 bytes less than the full record. A field added to the
  // save needs its own line here.
  size_t size = full;
  if (version < 140) size -= 4;
  if (version < 139) size -= 4;
  if (version < 138) {
    size -= 2 + 4 + 1 + 8;
    // A name takes a two-byte length, its characters and one more byte, so c must hold the same
    // chips as the record being cut.
    for (const auto& chip : c.layeredChips) size -= 2 + chip.size() + 1;
  }
  if (version < 133) size -= 12;
  if (version < 120) size -= 4;
  if (version < 115) size -= 16;
  if (version < 112) size -= 2;
  return size;
}

// The caller passes the buffer in, so that it can look at position and overrun after the read has
// ended.
bool ReadBack(const std::vector<uint8_t>& bytes, size_t count, int16_t version, Game_Character& out,
              SaveDataBuffer& b) {
  // The true marks the names as UTF-8; the code page test below passes false in the same place.
  b.BeginRead(bytes.data(), static_cast<int32_t>(count), true, version);
  return out.ReadSave(b);
}

// WriteSave takes no version, so an older record is made by cutting the full one to the length
// that version had. The versions come in pairs around each gate, such as 132 and 133: the lower
// one must leave the new fields at their defaults, the upper one must fill them.
TEST_F(CharacterSave, RoundTripsAtEachVersionGateAndJustBelow) {
  const Game_Character in = Sample();
  const std::vector<uint8_t> bytes = Written(in);
  const Game_Character fresh;
  for (int16_t version : {111, 112, 114, 115, 119, 120, 132, 133, 137, 138, 139, 140}) {
    SCOPED_TRACE(version);
    const size_t size = RecordSizeAt(in, bytes.size(), version);
    Game_Character out;
    SaveDataBuffer b;
    ASSERT_TRUE(ReadBack(bytes, size, version, out, b));
    // Catches a gate that is off by one version even where the values look right: the reader has
    // to use up exactly the bytes of that version, no more and no fewer.
    EXPECT_EQ(static_cast<size_t>(b.position), size);
    // Always stored.
    EXPECT_EQ(out.id, 12);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, -1);
    EXPECT_EQ(out.altitude, 9);
    EXPECT_EQ(out.erased, 1);
    EXPECT_EQ(out.graphicNumber, 44);
    EXPECT_EQ(out.GraphicName(), "chara/heroTX.png");
    EXPECT_EQ(out.chipKind, 2);  // derived again
    EXPECT_EQ(out.opacity, 128);
    EXPECT_EQ(out.blendMode, 2);
    EXPECT_EQ(out.direction, 9);
    EXPECT_EQ(out.pattern, 3);
    EXPECT_EQ(out.routeActive, 1);
    EXPECT_EQ(out.through, 1);
    EXPECT_EQ(out.currentRoute.commands.size(), 1u);
    EXPECT_EQ(out.currentRoute.routeFlags, 1);
    EXPECT_EQ(out.savedRoute.commands.size(), 2u);
    EXPECT_EQ(out.moveType, 1);
    EXPECT_EQ(out.moveSpeed, 5);
    EXPECT_EQ(out.frequency, 2);
    EXPECT_EQ(out.animationSpeed, 4);
    EXPECT_EQ(out.routeIndex, 40000);
    EXPECT_EQ(out.savedRouteIndex, 1);
    EXPECT_EQ(out.directionFix, 1);
    EXPECT_EQ(out.alwaysOnTop, 1);
    EXPECT_EQ(out.turnedToPlayer, 1);
    EXPECT_EQ(out.reservedList, (std::vector<int32_t>{5, -6}));
    // Behind their versions.
    const bool v112 = version >= 112, v115 = version >= 115, v120 = version >= 120, v133 = version >= 133,
               v138 = version >= 138, v139 = version >= 139, v140 = version >= 140;
    EXPECT_EQ(out.walkingAnimation, v112 ? 0 : fresh.walkingAnimation);
    EXPECT_EQ(out.steppingAnimation, v112 ? 1 : fresh.steppingAnimation);
    EXPECT_EQ(out.pulsePeriod, v115 ? 20 : 0);
    EXPECT_EQ(out.pulsePhase, v115 ? 7 : 0);
    EXPECT_EQ(out.pulseColor, v115 ? 0x102030 : 0);
    EXPECT_EQ(out.stepSize, v120 ? 2 : fresh.stepSize);
    EXPECT_EQ(out.fadeTarget, v133 ? 100 : 0);
    EXPECT_EQ(out.fadeRemaining, v133 ? 12 : 0);
    EXPECT_EQ(out.layeredChips, v138 ? in.layeredChips : std::vector<std::string>{});
    EXPECT_EQ(out.cellOverride, v138 ? 3 : 0);
    EXPECT_EQ(out.masked, v138 ? 1 : 0);
    EXPECT_EQ(out.pixelOffsetX, v138 ? 5 : 0);
    EXPECT_EQ(out.pixelOffsetY, v138 ? 2 : 0);
    // The fine position is rebuilt from the cell and the offsets.
    EXPECT_EQ(out.fineX, 7 * kT * 2 + (v138 ? 20 : 0));
    // A half-tile cell is kT * 2 fine units and a pixel is four, so with 16-pixel tiles row -1 and
    // offset 2 give -32 + 8 = -24. Below version 138 no offset is stored and the result is -32.
    EXPECT_EQ(out.fineY, -1 * kT * 2 + (v138 ? 8 : 0));
    EXPECT_EQ(out.walkInPlace, v139 ? 1 : 0);
    EXPECT_EQ(out.restPattern, v140 ? 2 : fresh.restPattern);
    EXPECT_EQ(out.pageDirection, v140 ? 4 : fresh.pageDirection);
  }
}

// Tries each length from 0 to one byte short of the full record. The read must report failure and
// set overrun without moving past the cut, while fields already read keep their values.
TEST_F(CharacterSave, ACutInsideAnyFieldFailsAndKeepsWhatWasRead) {
  const Game_Character in = Sample();
  const std::vector<uint8_t> bytes = Written(in);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Game_Character out;
    SaveDataBuffer b;
    EXPECT_FALSE(ReadBack(bytes, cut, SAVE_DATA_VERSION, out, b));
    EXPECT_EQ(b.overrun, 1);
    EXPECT_LE(static_cast<size_t>(b.position), cut);
    // Three int32 values come first, so from 12 bytes on they are complete whatever is missing
    // later.
    if (cut >= 12) {  // id, x and y read
      EXPECT_EQ(out.id, 12);
      EXPECT_EQ(out.y, -1);
    }
  }
  // A stop in the middle of the graphic name: the fields before it stay.
  Game_Character out;
  SaveDataBuffer b;
  // 28 bytes: id, x, y and altitude (16), erased (1), graphicNumber (4), the name's length (2) and
  // the first five characters of the name.
  EXPECT_FALSE(ReadBack(bytes, 4 * 4 + 1 + 4 + 2 + 5, SAVE_DATA_VERSION, out, b));
  EXPECT_EQ(out.altitude, 9);
  EXPECT_EQ(out.erased, 1);
  EXPECT_EQ(out.graphicNumber, 44);
  // A name that is cut short is dropped whole; "chara" must not be left behind as a graphic name.
  EXPECT_EQ(out.GraphicName(), "");
}

TEST_F(CharacterSave, DamagedCountsAndHostileValues) {
  Game_Character in = Sample();
  std::vector<uint8_t> bytes = Written(in);
  // A negative reserved count (its offset: after the fixed fields and both routes).
  {
    SaveDataBuffer probe;
    probe.BeginMeasure();
    Game_Character prefix = in;
    prefix.reservedList.clear();
    // Measure up to the reserved count by writing a record with an empty list
    // and subtracting what follows the count.
    prefix.WriteSave(probe);
    // Version 111 strips every block that depends on a version. With the list emptied, the count
    // is then the last thing left, so it starts four bytes before the end. The bytes ahead of it
    // are the same in both records, which makes the offset valid for the full one too. This holds
    // only while the reserved list is the last field stored at every version.
    const size_t tail = RecordSizeAt(prefix, static_cast<size_t>(probe.position), 111);
    const size_t countAt = tail - 4;
    std::vector<uint8_t> hostile = bytes;
    // The count is stored low byte first, so the 0x7F goes into the fourth byte.
    hostile[countAt] = 0xFF;
    hostile[countAt + 1] = 0xFF;
    hostile[countAt + 2] = 0xFF;
    hostile[countAt + 3] = 0x7F;  // 2^31 - 1 values
    Game_Character out;
    SaveDataBuffer b;
    EXPECT_FALSE(ReadBack(hostile, hostile.size(), SAVE_DATA_VERSION, out, b));
    EXPECT_EQ(b.overrun, 1);
    // Bytes for several values do follow the count, yet none may be taken over once the count
    // cannot be met.
    EXPECT_TRUE(out.reservedList.empty());
  }
  // Huge cells and pixel offsets stay inside int32 fine positions.
  in.x = INT32_MAX;
  in.y = INT32_MIN;
  in.pixelOffsetX = INT32_MAX;
  in.pixelOffsetY = -5;
  bytes = Written(in);
  Game_Character out;
  SaveDataBuffer b;
  ASSERT_TRUE(ReadBack(bytes, bytes.size(), SAVE_DATA_VERSION, out, b));
  EXPECT_GT(out.x, 0);
  EXPECT_LT(out.y, 0);
  // With 16-pixel tiles the largest offset is 7, and the -5 written for the other axis is raised
  // to 0.
  EXPECT_EQ(out.pixelOffsetX, kT / 2 - 1);
  EXPECT_EQ(out.pixelOffsetY, 0);
  // The fine position has to agree with the cell and offset after they were limited, not with the
  // raw values in the record.
  EXPECT_EQ(out.fineX, out.TargetFineX());
  EXPECT_EQ(out.fineY, out.TargetFineY());
}

// At 604 characters the name needs both bytes of its length, and a reader with a short fixed
// buffer would cut it.
TEST_F(CharacterSave, LongLayeredChipNamesAreReadWhole) {
  Game_Character in = Sample();
  const std::string longName(600, 'a');
  in.layeredChips = {longName + ".png"};
  const std::vector<uint8_t> bytes = Written(in);
  Game_Character out;
  SaveDataBuffer b;
  ASSERT_TRUE(ReadBack(bytes, bytes.size(), SAVE_DATA_VERSION, out, b));
  EXPECT_EQ(out.layeredChips, in.layeredChips);
}

}  // namespace
}  // namespace map_test

namespace map_test {
namespace {

// The seeds of fuzz_character_save: a save version (int16), a UTF-8 flag
// byte, then one record written at that version. They must stay what the
// writer makes; VESK_WRITE_SEEDS=1 writes them afresh.
TEST_F(CharacterSave, FuzzSeedsMatchTheWriter) {
  const std::filesystem::path folder = std::filesystem::path(VESK_SOURCE_DIR) / "fuzz/corpus/fuzz_character_save";
  // Only the presence of the variable counts, so even VESK_WRITE_SEEDS=0 rewrites the seeds.
  const bool write = std::getenv("VESK_WRITE_SEEDS") != nullptr;
  Game_Character plain;
  Game_Character full = Sample();
  const struct {
    const char* name;
    const Game_Character* character;
    int16_t version;
    uint8_t utf8;
  } seeds[] = {
      {"plain_140.bin", &plain, 140, 1},  {"full_140.bin", &full, 140, 1}, {"full_138.bin", &full, 138, 1},
      {"full_133.bin", &full, 133, 1},    {"full_115.bin", &full, 115, 1}, {"full_111_codepage.bin", &full, 111, 0},
  };
  if (write) std::filesystem::create_directories(folder);
  for (const auto& s : seeds) {
    SCOPED_TRACE(s.name);
    const std::vector<uint8_t> record = Written(*s.character);
    // The version goes in low byte first: 140 becomes 8C 00, followed by the flag byte.
    std::vector<uint8_t> seed = {static_cast<uint8_t>(s.version & 0xFF), static_cast<uint8_t>(s.version >> 8),
                                 s.utf8};
    const size_t size = RecordSizeAt(*s.character, record.size(), s.version);
    seed.insert(seed.end(), record.begin(), record.begin() + static_cast<long>(size));
    const std::filesystem::path file = folder / s.name;
    if (write) {
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
      // A writing run compares nothing; a second run without the variable does the check.
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "missing seed; run with VESK_WRITE_SEEDS=1";
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named stored.
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, seed);
  }
}

}  // namespace
}  // namespace map_test

namespace map_test {
namespace {

TEST_F(CharacterSave, CodePageNamesAreConvertedAndExtraLayeredChipsLandInTheLastSlot) {
  Game_Character in;
  in.SetGraphic("\x83\x65.png");  // "テ" in code page 932
  // Assigned directly, because SetLayeredChip limits the slot to five and could not build a list
  // of seven.
  in.layeredChips = {"1", "2", "3", "4", "5", "6", "7"};
  const std::vector<uint8_t> bytes = Written(in);
  Game_Character out;
  SaveDataBuffer b;
  b.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), false, SAVE_DATA_VERSION);
  ASSERT_TRUE(out.ReadSave(b));
  EXPECT_EQ(out.GraphicName(), "テ.png");
  // Names six and seven are both put into slot five, each replacing the one before, so "7" is what
  // remains there.
  EXPECT_EQ(out.layeredChips, (std::vector<std::string>{"1", "2", "3", "4", "7"}));
}

}  // namespace
}  // namespace map_test
