// The named form of the picture command: each field lands in its argument
// place or bit field, every raw command that the form can express dumps back
// by name, and anything else stays raw.
#include <gtest/gtest.h>

#include "db_writer.h"
#include "gamebuild.h"
#include "picture_command.h"

namespace {

using nlohmann::json;
using namespace gamebuild;

// 100 in each of three bytes: 100 * 65536 + 100 * 256 + 100. The colour {200, 0, 50} below is
// packed in the same way, as 200 * 65536 + 50.
constexpr int32_t kNeutral = 6579300;

struct EncodeCase {
  const char* name;
  json named;
  std::vector<int32_t> args;  // after the code
  std::vector<std::string> strings;
};

// Counting from 0 after the code, a show or move takes 14 arguments, up to the delay at 13. The
// end of a range goes to 14, colour values to 15 to 17, the second zoom to 18 and the last three
// corners to 19 to 24. Erase puts the end at 5 and clear_delays at 2.
TEST(PictureCommandForm, NamedFieldsEncodeToTheirPlaces) {
  // The first argument packs bit fields: operation from bit 0, kind from 4, blend from 8, anchor
  // from 12, relative from 16 and zoom mode from 20, then single bits for a range at 24, scroll at
  // 25, free transform at 26 and tiled frame at 27. So 0x8111130 is tiled frame, vertical zoom,
  // relative, centre, add and frame (3 << 4), with operation 0 for show.
  const EncodeCase cases[] = {
      {"plain show", {{"picture", "show"}, {"id", 1}, {"file", "a.png"}},
       {0, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral, 0}, {"a.png"}},
      {"every bit field by name",
       {{"picture", "show"}, {"id", 2}, {"end", 9}, {"kind", "frame"}, {"blend", "add"}, {"anchor", "centre"},
        {"relative", true}, {"zoom_mode", "vertical"}, {"tiled_frame", true}, {"file", "f.png"}},
       {0x8111130 | (1 << 24), 2, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral, 0, 9}, {"f.png"}},
      {"values and keep",
       {{"picture", "move"}, {"id", 2000001}, {"duration", 30}, {"x", -5}, {"y", 7}, {"pattern", "keep"},
        {"opacity", 128}, {"zoom", 150}, {"angle", 900}, {"colour", {200, 0, 50}}, {"delay", 3},
        {"blend", "keep"}, {"scroll", true}},
       {1 | (15 << 8) | (1 << 25), 2000001, 30, 1, 1, -1000000, 128, -5, 7, 150, 900, 0, 200 * 65536 + 50, 3}, {}},
      {"string picture from a text", {{"picture", "show"}, {"kind", "text"}, {"text", "Hi \\v[1]"}, {"id", 4}},
       {0x20, 4, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral, 0}, {"Hi \\v[1]"}},
      {"file from a string variable", {{"picture", "show"}, {"kind", "image_variable"}, {"string_variable", 3000002}},
       {0x10, 0, 0, 1, 1, 1, 255, 0, 0, 100, 0, 3000002, kNeutral, 0}, {}},
      {"separate zooms and colour values",
       {{"picture", "move"}, {"id", 1}, {"zoom_mode", "separate"}, {"zoom", 50}, {"zoom_y", 70},
        {"colour_values", {2000001, 250, -5}}},
       {1 | (3 << 20), 1, 0, 1, 1, 1, 255, 0, 0, 50, 0, 0, 1 << 25, 0, 0, 2000001, 250, -5, 70, 0, 0, 0, 0, 0, 0},
       {}},
      {"free transform",
       {{"picture", "show"}, {"id", 1}, {"free_transform", true}, {"file", "a.png"},
        {"corners", {{0, 0}, {10, 1}, {2, 20}, {30, 40}}}},
       {1 << 26, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral, 0, 0, 0, 0, 0, 100, 10, 1, 2, 20, 30, 40},
       {"a.png"}},
      {"erase", {{"picture", "erase"}, {"id", 3}, {"duration", 20}, {"delay", 5}}, {2, 3, 20, 5}, {}},
      {"erase over a range", {{"picture", "erase"}, {"id", 3}, {"end", 1}}, {2 | (1 << 24), 3, 0, 0, 0, 1}, {}},
      {"clear delays", {{"picture", "clear_delays"}, {"id", 3}, {"end", 8}}, {3 | (1 << 24), 3, 8}, {}},
  };
  for (const EncodeCase& c : cases) {
    const CommandDescription spec = ParseCommand(c.named);
    // ParseCommand puts the command code 150 before the arguments, while CommandToJson takes it
    // apart from them.
    std::vector<int32_t> expected{150};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(spec.args, expected) << c.name;
    EXPECT_EQ(spec.strings, c.strings) << c.name;
    // Dumped back: the same named command, encoding to the same arguments.
    const json dumped = CommandToJson(150, c.args, 0, c.strings, json());
    // The raw form is an array and could also encode back correctly, so the test must insist on
    // the named form, an object.
    ASSERT_TRUE(dumped.is_object()) << c.name << ": " << dumped.dump();
    // Encodings are compared, not the JSON, so the dump is free to word a field differently.
    EXPECT_EQ(ParseCommand(dumped).args, expected) << c.name << ": " << dumped.dump();
    EXPECT_EQ(ParseCommand(dumped).strings, c.strings) << c.name;
  }
}

TEST(PictureCommandForm, DumpsNamesTheFieldsAndKeepsTheIndent) {
  const json dumped = CommandToJson(150, {0x8111130 | (1 << 24), 2, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral, 0, 9},
                                    2, {"f.png"}, json());
  // Fields at their defaults, such as opacity 255 and zoom 100, are left out of the dump.
  const json expected = {{"picture", "show"}, {"id", 2},           {"end", 9},         {"kind", "frame"},
                         {"blend", "add"},    {"anchor", "centre"}, {"relative", true}, {"zoom_mode", "vertical"},
                         {"tiled_frame", true}, {"file", "f.png"}, {"indent", 2}};
  EXPECT_EQ(dumped, expected) << dumped.dump();
  EXPECT_EQ(ParseCommand(dumped).indent, 2);
}

TEST(PictureCommandForm, CommandsTheFormCannotExpressStayRaw) {
  const std::vector<std::vector<int32_t>> raws = {
      {},                                                       // no arguments
      {7, 1},                                                   // operation 7
      {0, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral},       // one argument short
      {1 << 30, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutral, 0},  // an unknown bit
      {2 | (5 << 16), 1, 0, 0},                                 // relative field of 5
      {3, 1, 9},                                                // an end without the range bit
  };
  for (const std::vector<int32_t>& raw : raws) {
    const json dumped = CommandToJson(150, raw, 0, {}, json());
    ASSERT_TRUE(dumped.is_array()) << dumped.dump();
    std::vector<int32_t> expected{150};
    expected.insert(expected.end(), raw.begin(), raw.end());
    // The raw array has to give back the same numbers, so nothing is lost when no named form fits.
    EXPECT_EQ(ParseCommand(dumped).args, expected);
  }
}

TEST(PictureCommandForm, UnknownNamesAndKeysAreRefused) {
  // Anchor 16 does not fit below the relative field: 16 << 12 is 1 << 16, that field's lowest bit.
  // A colour part of 300 passes the 255 of one byte, free transform needs four corners, not one,
  // and relative takes a boolean, not 1. The rest use a name or key that the form does not know.
  const json bad[] = {
      {{"picture", "spin"}},
      {{"picture", "show"}, {"blend", "glow"}},
      {{"picture", "show"}, {"anchor", 16}},
      {{"picture", "show"}, {"colour", {300, 0, 0}}},
      {{"picture", "show"}, {"free_transform", true}, {"corners", {{0, 0}}}},
      {{"picture", "move"}, {"speed", 3}},
      {{"picture", "move"}, {"relative", 1}},
  };
  for (const json& b : bad) EXPECT_THROW(ParseCommand(b), BuildError) << b.dump();
}

}  // namespace
