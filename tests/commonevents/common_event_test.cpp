/*
 * Checks that event commands, move routes and common events are read back from stored bytes field
 * for field, and that damaged data is refused. Most tests assemble the bytes by hand and compare
 * the reader's position after the read, since a byte too many or too few would shift whatever
 * follows. Record tests chain RecordHead, a marker and Section2, then cut or alter the result.
 * File tests turn a description into bytes with the gamebuild writer, store them in a temporary
 * folder and load them from there. Messages raised on the way collect in `boxes`, which a test
 * clears itself between failures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db_writer.h"
#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/record_reader.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "gamedata/save_data_buffer.h"
#include "support/byte_builder.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// ---- event commands and move routes ----

TEST(EventCommand, HandAssembledCommandWithMoveRoute) {
  // The argument count includes the code, so 2 stands for 201 and -7. In the move command at the
  // end the count before the text includes its closing zero: 3 for "ab".
  Bytes in;
  in.u8(2).i32(201).i32(-7)   // code 201, one argument
      .u8(3)                  // indent
      .u8(1).str("hello")     // one string
      .u8(1)                  // a move route follows
      .u8(4).u8(5).u8(6).u8(1).u8(0x85).u8(3)  // animation, move speed, frequency, type, options, flags
      .i32(1)                                  // one move command
      .u8(9).u8(2).i32(10).i32(20).u8(3).u8('a').u8('b').u8(0);
  RecordReader r(in.b.data(), in.b.size());
  Data_EventCommand c;
  ASSERT_TRUE(c.Read(r));
  // The read has to stop exactly behind the route's last byte, because the next command of a list
  // starts there without any separator.
  EXPECT_EQ(r.pos, in.b.size());
  EXPECT_EQ(c.args, (std::vector<int32_t>{201, -7}));
  EXPECT_EQ(c.indent, 3);
  EXPECT_EQ(c.Strings(), (std::vector<std::string>{"hello"}));
  ASSERT_EQ(c.MoveRoute().size(), 1u);
  const Data_MoveRoute& route = c.MoveRoute()[0];
  EXPECT_EQ(route.animationSpeed, 4);
  EXPECT_EQ(route.moveSpeed, 5);
  EXPECT_EQ(route.frequency, 6);
  EXPECT_EQ(route.moveType, 1);
  EXPECT_EQ(route.routeFlags, 3);
  // These come out of the options byte, 0x85: three of its bits are set (0x80, 0x04 and 0x01), and
  // three of the five questions asked here answer 1.
  EXPECT_EQ(route.HasSlowRateAnimation(), 1);
  EXPECT_EQ(route.HasFullRateAnimation(), 0);
  EXPECT_EQ(route.HasDirectionFix(), 1);
  EXPECT_EQ(route.ShiftsHalfTileLeft(), 1);
  EXPECT_EQ(route.ShiftsHalfTileUp(), 0);
  ASSERT_EQ(route.commands.size(), 1u);
  EXPECT_EQ(route.commands[0].code, 9);
  EXPECT_EQ(route.commands[0].args, (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(route.commands[0].text, "ab");
}

// A command with code 150, no strings and the given route flag. Route bytes, here a route with no
// commands, follow only for flags 1 to 127; after the others the command ends at the flag.
std::vector<uint8_t> CommandWithRouteFlag(uint8_t flag) {
  Bytes in;
  in.u8(1).i32(150).u8(0).u8(0).u8(flag);
  if (flag >= 1 && flag < 128) in.u8(3).u8(3).u8(3).u8(0).u8(3).u8(2).i32(0);
  return in.b;
}

// As a signed byte 0x80 is -128 and 0xFF is -1, so neither announces a route. Read as unsigned
// they would make the reader take a route from bytes that are not there. The position check
// catches both a skipped and an invented route.
TEST(EventCommand, RouteFlagByteIsSigned) {
  for (uint8_t flag : {1, 2, 0, 0x80, 0xFF}) {
    SCOPED_TRACE(flag);
    auto bytes = CommandWithRouteFlag(flag);
    RecordReader r(bytes.data(), bytes.size());
    Data_EventCommand c;
    ASSERT_TRUE(c.Read(r));
    EXPECT_EQ(c.MoveRoute().size(), (flag >= 1 && flag < 128) ? 1u : 0u);
    EXPECT_EQ(r.pos, bytes.size());
  }
}

// Commands of every shape read the same whether they end the data or have
// room after them (where the common short forms take a quicker way), and
// when a list places them in an arena.
// A one-string command cut anywhere fails whole, wherever the cut falls
// (the count, the length, the text or the route flag).
TEST(EventCommand, AOneStringCommandCutShortFails) {
  Bytes whole;
  whole.u8(2).i32(101).i32(5).u8(1).u8(1).str("a text of some length").u8(0);
  for (size_t cut = 0; cut < whole.b.size(); ++cut) {
    // Without padding a read past the cut leaves the allocation; with 64 zero bytes behind it the
    // same read would find plausible data, so only the reader's own length can make it fail.
    for (size_t padding : {0, 64}) {
      std::vector<uint8_t> bytes(whole.b.begin(), whole.b.begin() + static_cast<std::ptrdiff_t>(cut));
      // Room after the cut that belongs to no reader: the reader's view ends at the cut.
      bytes.resize(cut + padding, 0);
      RecordReader r(bytes.data(), cut);
      Data_EventCommand c;
      EXPECT_FALSE(c.Read(r)) << cut;
      EXPECT_TRUE(r.failed) << cut;
    }
  }
  RecordReader r(whole.b.data(), whole.b.size());
  Data_EventCommand c;
  ASSERT_TRUE(c.Read(r));
  EXPECT_EQ(c.Strings(), (std::vector<std::string>{"a text of some length"}));
  EXPECT_EQ(r.pos, whole.b.size());
}

// Sends each shape through encode, Read and check, first alone and then as part of one list. The
// shapes vary the argument count around six, the strings and the route flag, so that both the
// quick way and the general way are taken and have to agree.
TEST(EventCommand, ShapesReadAlikeWithAndWithoutRoomAfterThem) {
  struct Shape {
    int argc;
    uint8_t indent;
    std::vector<std::string> strings;
    uint8_t routeFlag;
  };
  const std::vector<Shape> shapes = {
      {0, 0, {}, 0},    {1, 2, {}, 0},        {5, 1, {}, 0},    {6, 255, {}, 0},  {7, 3, {}, 0},
      {6, 0, {}, 0x80}, {6, 0, {}, 1},        {2, 0, {"x"}, 0}, {6, 4, {"", "a long text past the short form"}, 0},
      {1, 0, {}, 0xFF}, {3, 9, {"r"}, 2},
      // One string and no route, the common message shape.
      {6, 7, {"a long text past the short form"}, 0}, {1, 0, {""}, 0x80}, {7, 0, {"seven"}, 0}, {4, 1, {"\x82\xA0"}, 0},
  };
  // The salt is the shape's index and makes the arguments of each shape differ: shape 2 with five
  // arguments stores 197 to 201. A command that got its neighbour's arguments in the list would
  // therefore fail the check.
  auto encode = [](Bytes& b, const Shape& s, int salt) {
    b.u8(static_cast<uint8_t>(s.argc));
    for (int i = 0; i < s.argc; ++i) b.i32(salt * 100 + i - 3);
    b.u8(s.indent).u8(static_cast<uint8_t>(s.strings.size()));
    for (const auto& t : s.strings) b.str(t);
    b.u8(s.routeFlag);
    if (s.routeFlag >= 1 && s.routeFlag < 128) b.u8(3).u8(4).u8(5).u8(1).u8(3).u8(2).i32(1).u8(7).u8(0).u8(1).u8(0);
  };
  auto check = [](const Data_EventCommand& c, const Shape& s, int salt) {
    std::vector<int32_t> args;
    for (int i = 0; i < s.argc; ++i) args.push_back(salt * 100 + i - 3);
    // A command stored with no arguments reads as one argument of 0, so that the code, which is
    // the first argument, can be asked for in any case.
    if (args.empty()) args.push_back(0);
    EXPECT_EQ(c.args, args);
    EXPECT_EQ(c.indent, s.indent);
    EXPECT_EQ(c.Strings(), s.strings);
    ASSERT_EQ(c.MoveRoute().size(), s.routeFlag >= 1 && s.routeFlag < 128 ? 1u : 0u);
    if (!c.MoveRoute().empty()) {
      EXPECT_EQ(c.MoveRoute()[0].commands[0].code, 7);
    }
    EXPECT_TRUE(c.JumpTargets().empty());
  };
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    for (size_t padding : {0, 64}) {
      Bytes in;
      encode(in, shapes[i], static_cast<int>(i));
      const size_t stored = in.b.size();
      // The filler is 0xEE rather than 0, so that bytes taken from behind the command do not pass
      // for empty counts or a missing route.
      in.b.resize(stored + padding, 0xEE);
      RecordReader r(in.b.data(), in.b.size());
      // Read over a command that held other lists before.
      Data_EventCommand c;
      // Read has to replace what the command held: the old string must not remain next to the new
      // ones, and the jump targets, which the data does not store, must come out empty.
      c.MutableStrings() = {"old"};
      c.MutableJumpTargets() = {1, 2};
      ASSERT_TRUE(c.Read(r));
      EXPECT_EQ(r.pos, stored);
      check(c, shapes[i], static_cast<int>(i));
    }
  }
  // All of them as one list read into an arena, then copied out of it.
  Bytes list;
  // One more command than there are shapes: ReadCommandList turns the last command of a list into
  // the end marker, so a plain one is added to take that change and leave the last shape as it was
  // stored.
  list.i32(static_cast<int32_t>(shapes.size() + 1));
  for (size_t i = 0; i < shapes.size(); ++i) encode(list, shapes[i], static_cast<int>(i));
  list.u8(1).i32(0).u8(0).u8(0).u8(0);
  std::vector<Data_EventCommand> copies;
  {
    // The arena is declared before the list so that it is destroyed after it; the commands may
    // refer to its memory until they are gone.
    ChunkArena arena;
    CellVector<Data_EventCommand> commands;
    RecordReader r(list.b.data(), list.b.size());
    ASSERT_TRUE(ReadCommandList(r, commands, &arena));
    EXPECT_EQ(r.pos, list.b.size());
    ASSERT_EQ(commands.size(), shapes.size() + 1);
    // The copies are checked only after the arena has ended, which proves that a copy owns its
    // lists and does not point into the arena.
    for (size_t i = 0; i < shapes.size(); ++i) copies.push_back(commands[i]);
    Data_EventCommand moved = std::move(commands[1]);
    EXPECT_EQ(moved.indent, 2);
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    check(copies[i], shapes[i], static_cast<int>(i));
  }
}

// Whatever code the last command was stored with, the list ends with the marker: 77 is overwritten
// in the list of one. A 0 further forward is an ordinary command and keeps its code. The same list
// is read into again, so each read must also set its size anew.
TEST(EventCommand, ListsEndWithTheMarker) {
  auto plainCommand = [](Bytes& b, int32_t code) { b.u8(1).i32(code).u8(0).u8(0).u8(0); };
  Bytes three;
  three.i32(3);
  plainCommand(three, 101);
  plainCommand(three, 0);
  plainCommand(three, 0);
  RecordReader r(three.b.data(), three.b.size());
  std::vector<Data_EventCommand> list;
  ASSERT_TRUE(ReadCommandList(r, list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Code(), 101);
  EXPECT_EQ(list[1].Code(), 0);
  EXPECT_EQ(list[2].Code(), CMD_END_OF_LIST);

  Bytes one;
  one.i32(1);
  plainCommand(one, 77);
  RecordReader r1(one.b.data(), one.b.size());
  ASSERT_TRUE(ReadCommandList(r1, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Code(), CMD_END_OF_LIST);

  // A stored count of 0 and a command stored without arguments still end with the marker.
  Bytes none;
  none.i32(0);
  RecordReader r0(none.b.data(), none.b.size());
  ASSERT_TRUE(ReadCommandList(r0, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Code(), CMD_END_OF_LIST);
  Bytes noArgs;
  noArgs.i32(1).u8(0).u8(0).u8(0).u8(0);
  RecordReader rn(noArgs.b.data(), noArgs.b.size());
  ASSERT_TRUE(ReadCommandList(rn, list));
  EXPECT_EQ(list[0].Code(), CMD_END_OF_LIST);

  // A negative argument count or a count beyond the data: damaged.
  Bytes negative;
  // 0xF0 is -16 as a signed byte. It has to be refused before it is used as a size.
  negative.i32(1).u8(0xF0);
  RecordReader rneg(negative.b.data(), negative.b.size());
  EXPECT_FALSE(ReadCommandList(rneg, list));
  Bytes huge;
  // The count promises 100,000 commands and no byte follows it.
  huge.i32(100000);
  RecordReader rh(huge.b.data(), huge.b.size());
  EXPECT_FALSE(ReadCommandList(rh, list));
}

// The limit is 65,536 commands. Both inputs hold all the commands they announce, four bytes each,
// so the refusal of 65,537 comes from the count itself and not from running out of data.
TEST(MoveRoute, CommandCountLimit) {
  for (int32_t count : {65536, 65537}) {
    SCOPED_TRACE(count);
    Bytes in;
    in.u8(3).u8(3).u8(3).u8(0).u8(3).u8(2).i32(count);
    for (int32_t i = 0; i < count; ++i) in.u8(1).u8(0).u8(1).u8(0);
    Data_MoveRoute route;
    // Two commands from before show what a refused Read does to the route: they are still there,
    // as the count is tested before the list is resized.
    route.commands.resize(2);
    RecordReader r(in.b.data(), in.b.size());
    const bool ok = route.Read(r);
    EXPECT_EQ(ok, count == 65536);
    EXPECT_EQ(route.commands.size(), count == 65536 ? 65536u : 2u);
    // The same through the save cursor: the limit does not set the overrun flag.
    SaveDataBuffer b;
    b.BeginRead(in.b.data(), static_cast<int32_t>(in.b.size()), true, SAVE_DATA_VERSION);
    Data_MoveRoute saved;
    EXPECT_EQ(saved.ReadSave(b), count == 65536);
    EXPECT_EQ(b.overrun, 0);
    if (count == 65537) {
      EXPECT_TRUE(saved.commands.empty());
      // Ten bytes are the six single bytes of the route's head and the four of the count, so the
      // refused read stopped before the first command.
      EXPECT_EQ(b.position, 10);
    }
  }
}

// The save form is written twice by the same code: the first pass only counts, and its position is
// the size given to BeginWrite for the second. Both must arrive at 24: ten bytes of head and
// count, then code, argument count, two arguments of four bytes, the text length and "ab" with its
// closing zero, which makes 14.
TEST(MoveRoute, SaveFormMeasuresWritesAndReadsBack) {
  Data_MoveRoute route;
  route.moveType = 2;
  route.options = 0x41;
  Data_MoveCommand mc;
  mc.code = 7;
  mc.args = {1, 2};
  mc.text = "ab";
  route.commands.push_back(mc);
  SaveDataBuffer b;
  b.BeginMeasure();
  route.WriteSave(b);
  EXPECT_EQ(b.position, 24);
  b.BeginWrite(b.position);
  route.WriteSave(b);
  EXPECT_EQ(b.position, 24);
  std::vector<uint8_t> bytes(b.buffer.begin(), b.buffer.begin() + 24);

  SaveDataBuffer in;
  in.BeginRead(bytes.data(), 24, true, SAVE_DATA_VERSION);
  Data_MoveRoute back;
  ASSERT_TRUE(back.ReadSave(in));
  EXPECT_EQ(back.moveType, 2);
  EXPECT_EQ(back.options, 0x41);
  ASSERT_EQ(back.commands.size(), 1u);
  EXPECT_EQ(back.commands[0].args, mc.args);
  EXPECT_EQ(back.commands[0].text, "ab");

  // Every shorter buffer sets the overrun flag.
  for (int32_t cut = 0; cut < 24; ++cut) {
    // Running out of data is told apart from a refused count: here the overrun flag is set, while
    // a route with too many commands fails with the flag still 0.
    SaveDataBuffer s;
    s.BeginRead(bytes.data(), cut, true, SAVE_DATA_VERSION);
    Data_MoveRoute r;
    EXPECT_FALSE(r.ReadSave(s));
    EXPECT_EQ(s.overrun, 1) << cut;
  }
}

TEST(MoveRoute, LongTextsAndManyArgumentsStayReadable) {
  Data_MoveCommand mc;
  mc.code = 1;
  // The longest text that fits: its length is one byte and counts the closing zero, so 254
  // characters give 255. That byte is at index 2, behind the code and the argument count of 0.
  mc.text = std::string(254, 'x');
  SaveDataBuffer b;
  b.BeginWrite(0);
  mc.WriteSave(b);
  EXPECT_EQ(b.buffer[2], 255);
  EXPECT_EQ(b.position, 2 + 1 + 255);
  // Longer texts are cut (at a character boundary), more than 255 arguments dropped.
  Data_MoveCommand big;
  // The argument count is a single byte too, hence 255 of the 300 survive. For the text, 254 bytes
  // would end inside the last character, so the whole character goes and 253 remain. The position
  // check at the end shows that the written counts match what was really written.
  big.args.assign(300, 5);
  big.text = std::string(253, 'y') + "\xE3\x81\x82";  // 256 bytes, the last character 3 bytes
  SaveDataBuffer w;
  w.BeginWrite(0);
  big.WriteSave(w);
  SaveDataBuffer r;
  r.BeginRead(w.buffer.data(), w.position, true, SAVE_DATA_VERSION);
  Data_MoveCommand back;
  ASSERT_TRUE(back.ReadSave(r));
  EXPECT_EQ(back.args.size(), 255u);
  EXPECT_EQ(back.text, std::string(253, 'y'));
  EXPECT_EQ(r.position, w.position);
}

// ---- common events ----

class CommonEventTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  // Has to run before any read, so that messages land in `boxes`, where the tests count them and
  // compare their text.
  void SetUp() override {
    CatchDataBoxes();
    CatchDataExits();
  }
};

// The fixed start of a record up to and including the byte list.
Bytes RecordHead(const std::string& name, uint32_t byteCount = 1) {
  // The stored id is 99, which matches no place used in these tests. The caller has to add the
  // first marker, as the record is incomplete without it. With a byteCount of 0 the text behind
  // the byte list is left out, as in the stored form.
  Bytes b;
  b.u8(0x8E).i32(99).u8(0x21).i32(2000000).i32(5).u8(0).u8(0).str(name);
  b.i32(1).u8(1).i32(0).u8(0).u8(0).u8(0);  // one command
  b.i32(static_cast<int32_t>(byteCount));
  for (uint32_t i = 0; i < byteCount; ++i) b.u8(7);
  if (byteCount) b.str("bytes");
  return b;
}

// The body of section 2, without the markers around it: five lists, each behind its own count,
// with 11, 10, 10, 10 and 5 entries that are all empty or 0. The caller writes the marker before
// it and the one after it.
void Section2(Bytes& b) {
  b.i32(11);
  for (int i = 0; i < 11; ++i) b.str("");
  b.i32(10);
  for (int i = 0; i < 10; ++i) b.u8(0);
  b.i32(10);
  for (int i = 0; i < 10; ++i) b.i32(0);
  b.i32(10);
  for (int i = 0; i < 10; ++i) b.i32(0);
  b.i32(5);
  for (int i = 0; i < 5; ++i) b.i32(0);
}

// With 0x8E as the first marker the record is complete and nothing more is read. The section 2
// lists then have their minimum sizes, 11 and 5, and the return cell is -1, so code that uses them
// needs no check for a short record.
TEST_F(CommonEventTest, HandAssembledRecordEndingAtMarkerOne) {
  Bytes in = RecordHead("walk");
  in.u8(0x8E);
  RecordReader r(in.b.data(), in.b.size());
  Data_CommonEvent ce;
  ASSERT_TRUE(ce.Read(r));
  EXPECT_EQ(r.pos, in.b.size());
  EXPECT_EQ(ce.name, "walk");
  EXPECT_EQ(ce.trigger, 0x21);
  EXPECT_EQ(ce.conditionValue, 5);
  ASSERT_EQ(ce.commands.size(), 1u);
  EXPECT_EQ(ce.commands[0].Code(), CMD_END_OF_LIST);
  EXPECT_EQ(ce.returnCell, -1);
  EXPECT_EQ(ce.section2Strings.size(), 11u);
  EXPECT_EQ(ce.section2Numbers.size(), 5u);
  EXPECT_EQ(ce.byteListText, "bytes");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CommonEventTest, MarkersAndTheVersionMessage) {
  // Marker 1 unknown: the message once, section 2 read, then section 3 goes on.
  Bytes in = RecordHead("x");
  in.u8(0x91);
  Section2(in);
  in.u8(0x90).i32(4);
  for (int i = 0; i < 100; ++i) in.str(i == 3 ? "s3" : "");
  in.u8(0x91).str("four").u8(0x92).str("five").i32(12).u8(0x92);
  RecordReader r(in.b.data(), in.b.size());
  Data_CommonEvent ce;
  ASSERT_TRUE(ce.Read(r));
  EXPECT_EQ(r.pos, in.b.size());
  // Exactly one message, although reading went on through four more markers. Read still returns
  // true, so the return value alone does not tell that a version was unknown.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Joined(), std::string(TranslateText("読み込み失敗")) + "|" +
                          TranslateText("コモンイベントファイルの読み込みに失敗しました。\r\nデータのバージョンが違う可能性があります、最新ツールでロードしてください。"));
  EXPECT_EQ(ce.section3Number, 4);
  EXPECT_EQ(ce.section3Strings[3], "s3");
  EXPECT_EQ(ce.section5Text, "five");
  EXPECT_EQ(ce.returnCell, 12);

  // A zero marker is damage; a zero start byte too.
  Bytes zero = RecordHead("x");
  // Unlike an unknown marker, a zero as the first marker makes Read fail.
  zero.u8(0);
  RecordReader rz(zero.b.data(), zero.b.size());
  Data_CommonEvent z;
  EXPECT_FALSE(z.Read(rz));
  Bytes start = RecordHead("x");
  start.b[0] = 0;
  start.u8(0x8E);
  RecordReader rs(start.b.data(), start.b.size());
  EXPECT_FALSE(z.Read(rs));

  // An unknown marker 2 ends the record after the message; marker 5 has no damaged value.
  boxes.clear();
  Bytes two = RecordHead("x");
  two.u8(0x8F);
  Section2(two);
  two.u8(0x55);
  RecordReader r2(two.b.data(), two.b.size());
  Data_CommonEvent c2;
  EXPECT_TRUE(c2.Read(r2));
  EXPECT_EQ(boxes.size(), 1u);
  // The return cell is stored in a later section, which this record never reaches, so it is still
  // -1.
  EXPECT_EQ(c2.returnCell, -1);

  boxes.clear();
  Bytes five = RecordHead("x");
  five.u8(0x90);
  Section2(five);
  five.u8(0x90).i32(0);
  for (int i = 0; i < 100; ++i) five.str("");
  // The last marker is 0 here, which at the first marker would be damage. The return cell is
  // stored before it and is therefore kept, with one message and a successful read.
  five.u8(0x91).str("").u8(0x92).str("").i32(3).u8(0);
  RecordReader r5(five.b.data(), five.b.size());
  Data_CommonEvent c5;
  EXPECT_TRUE(c5.Read(r5));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(c5.returnCell, 3);
}

// Read over an earlier record: the section-2 lists start again from their
// minimum sizes, grown lists keep what lies past the new count, and sections a
// record does not reach keep what they held.
TEST_F(CommonEventTest, SectionListsReadOverAnEarlierRecord) {
  Bytes full = RecordHead("first");
  // Thirteen strings are two more than the minimum of 11, so this read makes the list grow. Every
  // tenth string of section 3 has a text, which gives the later checks both filled and empty
  // places to look at.
  full.u8(0x90).i32(13);
  for (int i = 0; i < 13; ++i) full.str("two" + std::to_string(i));
  full.i32(0).i32(0).i32(0).i32(0).u8(0x90).i32(7);
  for (int i = 0; i < 100; ++i) full.str(i % 10 == 0 ? "three" + std::to_string(i) : "");
  full.u8(0x90);
  Data_CommonEvent ce;
  RecordReader r(full.b.data(), full.b.size());
  ASSERT_TRUE(ce.Read(r));
  ASSERT_EQ(ce.section2Strings.size(), 13u);
  EXPECT_EQ(ce.section2Strings[12], "two12");
  EXPECT_EQ(ce.section3Strings[90], "three90");

  // Section 2 with two strings, then the record ends at marker 2.
  Bytes shorter = RecordHead("second");
  shorter.u8(0x8F).i32(2).str("a").str("b").i32(0).i32(0).i32(0).i32(0).u8(0x8F);
  RecordReader r2(shorter.b.data(), shorter.b.size());
  ASSERT_TRUE(ce.Read(r2));
  // The list is back at 11 entries, and "two2" to "two12" of the earlier record are gone instead
  // of showing through behind "b".
  EXPECT_EQ(ce.section2Strings, (std::vector<std::string>{"a", "b", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(ce.section3Number, 7);
  EXPECT_EQ(ce.section3Strings.size(), 100u);
  EXPECT_EQ(ce.section3Strings[50], "three50");
  EXPECT_EQ(ce.section3Strings[51], "");

  // A copy holds the same texts.
  const Data_CommonEvent copy = ce;
  EXPECT_EQ(copy.section3Strings[90], "three90");
  EXPECT_EQ(copy.section2Strings.Get(1), "b");

  // Texts of the game's code page pass through the conversion.
  RecordReader converting(full.b.data(), full.b.size(), 0, false);
  // The prefix makes each conversion visible, and a text converted twice would carry it twice. An
  // empty text comes out without it, as the last check of this test shows.
  converting.convert = [](const std::string& text) { return "c:" + text; };
  Data_CommonEvent cp;
  ASSERT_TRUE(cp.Read(converting));
  EXPECT_EQ(cp.name, "c:first");
  EXPECT_EQ(cp.section2Strings[12], "c:two12");
  EXPECT_EQ(cp.section3Strings[90], "c:three90");
  EXPECT_EQ(cp.section3Strings[91], "");
}

// Every record's id is its place in the list, also that of a record the load
// stopped at: the records were stored with id 99.
TEST_F(CommonEventTest, ADamagedRecordStillTakesItsPlaceAsItsId) {
  // The count says three, the second record fails at its zero marker and the third has no bytes at
  // all. The list still has three entries, each with its place as its id, and the damaged one
  // keeps the name that was read before the failure.
  Bytes body;
  body.u8(0x90).i32(3).raw(RecordHead("whole").b).u8(0x8E).raw(RecordHead("damaged").b).u8(0);
  RecordReader r(body.b.data(), body.b.size());
  Data_CommonEventList list;
  EXPECT_EQ(ReadCommonEventBody(list, r), 2);
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].id, i);
  EXPECT_EQ(list[1].name, "damaged");
}

TEST_F(CommonEventTest, EmptyByteListHasNoString) {
  Bytes in = RecordHead("x", 0);
  in.u8(0x8E);
  RecordReader r(in.b.data(), in.b.size());
  Data_CommonEvent ce;
  ASSERT_TRUE(ce.Read(r));
  EXPECT_EQ(r.pos, in.b.size());
  EXPECT_EQ(ce.byteList.size(), 1u);  // grown only, never shrunk
}

TEST_F(CommonEventTest, ConditionTestAndSelfVariableRebase) {
  // The condition reads the global variables, so the test sets up its own and puts an empty set
  // back at the end. Variable 2,000,003 is cell 3 of the first array, which the cases below fill.
  GameVariables = Game_Variables(false);
  GameVariables.arrays.assign(10, std::vector<int32_t>(10, 0));
  struct Case {
    uint8_t trigger;
    int32_t variable, value;
    bool met;
  } cases[] = {
      {0x02, 5, 4, true},  {0x02, 4, 4, false}, {0x12, 4, 4, true}, {0x22, 4, 4, true},  {0x22, 3, 4, false},
      {0x32, 4, 4, true},  {0x42, 3, 4, true},  {0x42, 4, 4, false}, {0x52, 3, 4, true}, {0x62, 13, 12, true},
      {0x62, 5, 3, false}, {0x72, 1, 1, false}, {0xF2, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.trigger) << " " << std::dec << c.variable << " " << c.value);
    Data_CommonEvent ce;
    ce.trigger = c.trigger;
    ce.conditionVariable = 2000003;
    ce.conditionValue = c.value;
    GameVariables.arrays[0][3] = c.variable;
    EXPECT_EQ(ce.IsConditionMet(ReadVariableNumber), c.met);
  }
  // 1,600,003 on common event 4 reads 15,000,403 (cells 5..9 hold strings).
  GameVariables.commonSelfNumbers.assign(5, std::vector<int32_t>(100, 0));
  GameVariables.commonSelfNumbers[4][3] = 9;
  Data_CommonEvent ce;
  ce.id = 4;
  ce.trigger = 0x22;
  ce.conditionVariable = 1600003;
  ce.conditionValue = 9;
  EXPECT_TRUE(ce.IsConditionMet(ReadVariableNumber));
  GameVariables = Game_Variables(false);
}

class CommonEventFileTest : public CommonEventTest {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = (dir / name).string();
    WriteFileBytes(p, bytes);
    return p;
  }
  // Must stay in front of `dir`, which is initialised from it; members are initialised in the
  // order of their declaration.
  TempFolder temp_;
  const std::filesystem::path dir = temp_.path();
};

// The description the file tests start from, changed by each as needed. The second event stops
// after its first section, so it has no stored return cell, while the third stores one. The
// command lists are written without an end marker.
json ThreeEvents() {
  return json::parse(R"({"path": "BasicData/CommonEvent.dat", "format": "common_event", "events": [
    {"name": "first", "trigger": 1, "commands": [[101, [1, 2], {"strings": ["hi"]}],
                                                 [201, [0], {"indent": 1, "route": {"move_type": 2, "commands": [[3, [4], "t"]]}}]]},
    {"name": "second", "sections": 1},
    {"name": "third", "return_cell": 7, "condition_variable": 1600001, "condition_value": -3}]})");
}

TEST_F(CommonEventFileTest, RoundTripInEveryForm) {
  for (const char* form : {"plain", "scrambled", "key_protected"}) {
    for (bool utf8 : {true, false}) {
      SCOPED_TRACE(std::string(form) + (utf8 ? " utf8" : " cp932"));
      json d = ThreeEvents();
      d["envelope"] = {{"form", form}, {"seeds", {1, 2, 3}}, {"utf8", utf8}};
      // Only a name outside ASCII shows whether the code page was converted; "second" has the same
      // bytes either way.
      if (!utf8) d["events"][1]["name"] = "二番目";
      const std::string path = Write("CommonEvent.dat", gamebuild::BuildCommonEventDat(gamebuild::ParseCommonEventFile(d)));
      Data_CommonEventList list;
      // The list starts longer than the file and with a name in its last place, so that entries of
      // an earlier load would be noticed if they stayed.
      list.Resize(5);
      list[4].name = "stale";
      ASSERT_TRUE(LoadCommonEventDataFromPath(list, path));
      EXPECT_TRUE(boxes.empty());
      ASSERT_EQ(list.Count(), 3);  // the list shrinks to the file's count
      EXPECT_EQ(list[0].name, "first");
      EXPECT_EQ(list[1].name, utf8 ? "second" : "二番目");
      EXPECT_EQ(list[2].id, 2);
      EXPECT_EQ(list[2].returnCell, 7);
      EXPECT_EQ(list[1].returnCell, -1);
      EXPECT_EQ(list[2].conditionVariable, 1600001);
      // Two commands are described, and the end marker is the third.
      ASSERT_EQ(list[0].commands.size(), 3u);
      EXPECT_EQ(list[0].commands[0].args, (std::vector<int32_t>{101, 1, 2}));
      EXPECT_EQ(list[0].commands[0].Strings(), (std::vector<std::string>{"hi"}));
      EXPECT_EQ(list[0].commands[1].indent, 1);
      ASSERT_EQ(list[0].commands[1].MoveRoute().size(), 1u);
      EXPECT_EQ(list[0].commands[1].MoveRoute()[0].moveType, 2);
      EXPECT_EQ(list[0].commands[1].MoveRoute()[0].commands[0].text, "t");
      EXPECT_EQ(list[0].commands[2].Code(), CMD_END_OF_LIST);
    }
  }
  // dump reads it back as readable commands.
  json out = gamebuild::DumpCommonEventDat((dir / "CommonEvent.dat").string());
  EXPECT_EQ(out["events"][0]["commands"][0], json::parse(R"([101, [1, 2], {"strings": ["hi"]}])"));
}

TEST_F(CommonEventFileTest, DamagedVersionAndMissingFiles) {
  Data_CommonEventList list;
  // A file that cannot be opened has its own title and text, different from the message for a
  // damaged one, and that message does not name the path.
  EXPECT_FALSE(LoadCommonEventDataFromPath(list, (dir / "none.dat").string()));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Joined(), std::string(TranslateText("読み込みエラー")) + "|" + TranslateText("コモンイベントデータの読み込みに失敗しました"));
  boxes.clear();

  const auto damagedBox = [](const std::string& path) {
    return "Error|" + FormatMessageText(TranslateText("コモンイベントファイル \"%s\"が破損しています。"), {path});
  };
  // An unknown version or closing byte (a file of zeros has one): the damaged-file message.
  const auto good = gamebuild::BuildCommonEventDat(gamebuild::ParseCommonEventFile(ThreeEvents()));
  // Either byte alone is enough to refuse the file, even though all the events between them are
  // intact.
  for (const char* field : {"version", "trailing"}) {
    json d = ThreeEvents();
    d[field] = 0x70;
    const std::string path = Write("v.dat", gamebuild::BuildCommonEventDat(gamebuild::ParseCommonEventFile(d)));
    EXPECT_FALSE(LoadCommonEventDataFromPath(list, path)) << field;
    ASSERT_EQ(boxes.size(), 1u) << field;
    EXPECT_EQ(boxes[0].Joined(), damagedBox(path)) << field;
    boxes.clear();
  }
  std::string path = Write("zeros.dat", std::vector<uint8_t>(good.size(), 0));
  EXPECT_FALSE(LoadCommonEventDataFromPath(list, path));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Joined(), damagedBox(path));

  // Every truncation: the damaged-file message, never a read outside the file.
  for (size_t cut = 11; cut + 1 < good.size(); cut += 13) {
    auto bytes = good;
    bytes.resize(cut);
    path = Write("cut.dat", bytes);
    boxes.clear();
    EXPECT_FALSE(LoadCommonEventDataFromPath(list, path)) << cut;
    ASSERT_EQ(boxes.size(), 1u) << cut;
    EXPECT_EQ(boxes[0].Joined(), damagedBox(path));
  }
}

TEST_F(CommonEventFileTest, CommonFilesExtendTheList) {
  std::vector<gamebuild::CommonEventDescription> events(4);
  for (int i = 0; i < 4; ++i) events[i].name = "c" + std::to_string(i);
  const std::string path = Write("four.common", gamebuild::BuildCommonFile(events, true));
  Data_CommonEventList list;
  list.Resize(12);
  // Held across the growth from 12 to 14 entries: references to events stay valid when a file is
  // added at the end of the list.
  Data_CommonEvent* first = &list[0];
  // Four events from place 10 on fill 10 to 13, so the list grows to 14. The result is the file's
  // event count, not the number of places added.
  EXPECT_EQ(LoadCommonEventFile(path, 10, list), 4);
  EXPECT_EQ(list.Count(), 14);
  EXPECT_EQ(&list[0], first);  // elements do not move when the list grows
  for (int i = 0; i < 14; ++i) EXPECT_EQ(list[i].id, i);
  EXPECT_EQ(list[13].name, "c3");
  list.Resize(12);
  // From place 2 the four events replace 2 to 5 and the list keeps its 12 entries, with "c3" at 5.
  EXPECT_EQ(LoadCommonEventFile(path, 2, list), 4);
  EXPECT_EQ(list.Count(), 12);
  EXPECT_EQ(list[5].name, "c3");

  // Code-page strings.
  events[0].name = "日本";
  const std::string cp = Write("cp.common", gamebuild::BuildCommonFile(events, false));
  EXPECT_EQ(LoadCommonEventFile(cp, 0, list), 4);
  EXPECT_EQ(list[0].name, "日本");

  // Missing file, another magic: -1.
  EXPECT_EQ(LoadCommonEventFile((dir / "none.common").string(), 0, list), -1);
  std::vector<uint8_t> other = {1, 2, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(LoadCommonEventFile(Write("other.common", other), 0, list), -1);
  // A damaged record is not reported; the file's count still comes back.
  auto damaged = gamebuild::BuildCommonFile(events, true);
  // Eight bytes come before the first record, so this zero makes it fail at once. In contrast to
  // the main data file, that gives neither a message nor a different result, and a caller cannot
  // tell it from a good load.
  damaged[8] = 0;  // the first record's start byte
  EXPECT_EQ(ReadCommonEventFileBytes(damaged.data(), damaged.size(), 0, list), 4);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
