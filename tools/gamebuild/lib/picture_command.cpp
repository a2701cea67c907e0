// Encoding and decoding of the named picture command. Argument places, by
// operation:
//   show, move      1 bits, 2 id, 3 duration, 4 columns, 5 rows, 6 pattern,
//                   7 opacity, 8 x, 9 y, 10 zoom, 11 angle, 12 string variable,
//                   13 colour, 14 delay, 15 range end, 16..18 colour values,
//                   19 vertical zoom, 20..25 corners 2 to 4
//   erase           1 bits, 2 id, 3 duration, 4 delay, 5 unused, 6 range end
//   clear delays    1 bits, 2 id, 3 range end
#include "picture_command.h"

#include <array>
#include <string>

#include "gamebuild.h"

using nlohmann::json;

namespace gamebuild {
namespace {

// Flags of the bits argument, above its four-bit fields: operation at 0, kind at 4, blend at 8,
// anchor at 12, relative at 16 and zoom mode at 20.
constexpr int32_t kRangeBit = 1 << 24;
constexpr int32_t kScrollBit = 1 << 25;
constexpr int32_t kFreeTransformBit = 1 << 26;
constexpr int32_t kTiledFrameBit = 1 << 27;
// Goes into argument 13, not into the bits of argument 1, so it may share its value with
// kScrollBit. A packed colour reaches 0xFFFFFF at most, which is below 1 << 25, so the two can't
// be taken for each other.
constexpr int32_t kColourValuesBit = 1 << 25;
constexpr int32_t kKeep = -1000000;
// Counts include the command code at place 0: the short form ends at the delay (14), the range
// form at the range end (15), the full form at the last corner (25).
constexpr int kShowMoveCount = 15, kShowMoveRangeCount = 16, kShowMoveFullCount = 26;

// The values are both the low four bits of argument 1 and the indexes into kOperations, so the two
// must keep the same order.
enum Operation { kShow = 0, kMove = 1, kErase = 2, kClearDelays = 3 };

using Names = std::array<const char*, 16>;
// In these tables the index of a name is the number stored in the command. Places without a name
// are null, which NamedField skips and FieldJson turns into a plain number; "keep" among the
// blends therefore has to stay at 15.
const Names kOperations{"show", "move", "erase", "clear_delays"};
const Names kKinds{"image", "image_variable", "text", "frame", "frame_variable"};
const Names kBlends{"normal", "add", "subtract", "multiply", "invert", nullptr, nullptr, nullptr,
                    nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "keep"};
const Names kAnchors{"top_left", "centre", "bottom_left", "top_right", "bottom_right", "top_centre", "bottom_centre"};
const Names kZoomModes{"both", "vertical", "horizontal", "separate", "keep"};

// A four-bit field given by name or number.
int32_t NamedField(const json& o, const char* key, const Names& names, int32_t fallback) {
  if (!o.contains(key)) return fallback;
  const json& v = o[key];
  if (v.is_string()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] && v.get<std::string>() == names[i]) return static_cast<int32_t>(i);
    throw BuildError(std::string("picture command: unknown ") + key + " \"" + v.get<std::string>() + "\"");
  }
  // Numbers without a name are let through, so that what FieldJson dumps as a number can be read
  // back.
  return static_cast<int32_t>(CheckedInt(v, 0, 15, std::string("picture command ") + key));
}

// The inverse of NamedField: blend 15 gives "keep", blend 7 has no name and stays 7.
json FieldJson(int32_t v, const Names& names) {
  if (v >= 0 && v < 16 && names[static_cast<size_t>(v)]) return names[static_cast<size_t>(v)];
  return v;
}

// A value that may be written "keep".
int32_t Value(const json& o, const char* key, int32_t fallback) {
  if (!o.contains(key)) return fallback;
  // "keep" and the number -1000000 encode alike; the dump writes both as "keep".
  if (o[key].is_string() && o[key].get<std::string>() == "keep") return kKeep;
  return static_cast<int32_t>(CheckedInt(o[key], INT32_MIN, INT32_MAX, std::string("picture command ") + key));
}

bool Flag(const json& o, const char* key) {
  if (!o.contains(key)) return false;
  if (!o[key].is_boolean()) throw BuildError(std::string("picture command ") + key + ": expected true or false");
  return o[key].get<bool>();
}

// Red ends up in the highest byte: [255, 128, 0] goes 255, 65408, 16744448.
int32_t PackedColour(const json& c) {
  if (!c.is_array() || c.size() != 3) throw BuildError("picture command colour: expected [red, green, blue]");
  int32_t packed = 0;
  for (const json& v : c) packed = packed * 256 + static_cast<int32_t>(CheckedInt(v, 0, 255, "picture colour"));
  return packed;
}

// Needs the full form of 26 arguments. The first corner has no places of its own and takes those
// of x and y (8 and 9).
void PutCorners(const json& corners, std::vector<int32_t>& a) {
  if (!corners.is_array() || corners.size() != 4) throw BuildError("picture command corners: expected four [x, y]");
  const int places[4][2] = {{8, 9}, {20, 21}, {22, 23}, {24, 25}};
  for (size_t i = 0; i < 4; ++i) {
    const json& c = corners[i];
    if (!c.is_array() || c.size() != 2) throw BuildError("picture command corners: expected four [x, y]");
    for (size_t k = 0; k < 2; ++k)
      a[static_cast<size_t>(places[i][k])] = static_cast<int32_t>(CheckedInt(c[k], INT32_MIN, INT32_MAX, "corner"));
  }
}

// Sizes the arguments, fills them from place 3 on and adds its own bits to those the caller has
// set. Places 0 to 2 are left to ParsePictureCommand.
void EncodeShowOrMove(const json& o, int32_t op, std::vector<int32_t>& a, int32_t& bits) {
  const bool free = Flag(o, "free_transform");
  const int32_t zoomMode = NamedField(o, "zoom_mode", kZoomModes, 0);
  const bool values = o.contains("colour_values");
  // Each of these three uses places past the range end: corners 20 to 25, the vertical zoom 19,
  // colour values 16 to 18. One of them is enough to need the full form.
  const bool full = free || zoomMode == 3 || values;
  a.assign(full ? kShowMoveFullCount : (o.contains("end") ? kShowMoveRangeCount : kShowMoveCount), 0);
  // A move stores kind 0, whatever the object says.
  const int32_t kind = op == kShow ? NamedField(o, "kind", kKinds, 0) : 0;
  bits |= kind << 4 | zoomMode << 20;
  if (free) bits |= kFreeTransformBit;
  if (Flag(o, "scroll")) bits |= kScrollBit;
  if (Flag(o, "tiled_frame")) bits |= kTiledFrameBit;
  // The fallbacks from here on must equal the plain values that DecodeShowOrMove leaves out. If
  // one differs, a dumped command encodes to something else and PictureCommandToJson falls back to
  // null.
  a[3] = Value(o, "duration", 0);
  a[4] = Value(o, "columns", 1);
  a[5] = Value(o, "rows", 1);
  a[6] = Value(o, "pattern", 1);
  a[7] = Value(o, "opacity", 255);
  a[8] = Value(o, "x", 0);
  a[9] = Value(o, "y", 0);
  a[10] = Value(o, "zoom", 100);
  a[11] = Value(o, "angle", 0);
  a[12] = Value(o, "string_variable", 0);
  a[13] = o.contains("colour") ? PackedColour(o["colour"]) : 100 * 65536 + 100 * 256 + 100;
  a[14] = Value(o, "delay", 0);
  if (o.contains("end")) a[15] = Value(o, "end", 0);
  if (values) {
    const json& v = o["colour_values"];
    if (!v.is_array() || v.size() != 3) throw BuildError("picture command colour_values: expected three values");
    // The marker replaces a colour packed above; the values themselves go to 16, 17 and 18.
    a[13] = kColourValuesBit;
    for (size_t i = 0; i < 3; ++i) a[16 + i] = static_cast<int32_t>(CheckedInt(v[i], INT32_MIN, INT32_MAX, "colour"));
  }
  if (full) a[19] = Value(o, "zoom_y", 100);
  // Runs after x and y are stored, because the first corner overwrites them. Without "corners" the
  // null passed here raises a BuildError, so a free transform has to name all four.
  if (free) PutCorners(o.value("corners", json()), a);
}

}  // namespace

bool IsNamedPictureCommand(const json& command) { return command.is_object() && command.contains("picture"); }

CommandDescription ParsePictureCommand(const json& o) {
  CheckKeys(o,
            {"picture", "indent", "id", "end", "kind", "file", "text", "string_variable", "blend", "anchor",
             "relative", "zoom_mode", "scroll", "free_transform", "tiled_frame", "duration", "columns", "rows",
             "pattern", "opacity", "x", "y", "zoom", "zoom_y", "angle", "colour", "colour_values", "delay", "corners"},
            "picture command");
  const int32_t op = NamedField(o, "picture", kOperations, 0);
  // NamedField accepts numbers up to 15, so 4 to 15 have to be turned away here.
  if (op > kClearDelays) throw BuildError("picture command: the operation is show, move, erase or clear_delays");
  CommandDescription cmd;
  std::vector<int32_t> a;
  // For example show, "add" and "centre" give 1 << 8 | 1 << 12 = 4352.
  int32_t bits = op | NamedField(o, "blend", kBlends, 0) << 8 | NamedField(o, "anchor", kAnchors, 0) << 12;
  if (Flag(o, "relative")) bits |= 1 << 16;
  if (o.contains("end")) bits |= kRangeBit;
  if (op == kShow || op == kMove) {
    EncodeShowOrMove(o, op, a, bits);
  } else if (op == kErase) {
    // Place 5 stays 0 between the delay and the range end, hence 7 arguments with an end and 5
    // without.
    a.assign(o.contains("end") ? 7 : 5, 0);
    a[3] = Value(o, "duration", 0);
    a[4] = Value(o, "delay", 0);
    if (o.contains("end")) a[6] = Value(o, "end", 0);
  } else {
    a.assign(o.contains("end") ? 4 : 3, 0);
    if (o.contains("end")) a[3] = Value(o, "end", 0);
  }
  // Set after the branches, since their assign() replaces the whole vector.
  a[0] = GAMEBUILD_PICTURE_CODE;
  a[1] = bits;
  a[2] = Value(o, "id", 0);
  cmd.args = std::move(a);
  cmd.indent = static_cast<uint8_t>(CheckedInt(o.value("indent", json(0)), 0, 255, "picture command indent"));
  const int32_t kind = (bits >> 4) & 15;
  // Kinds 1 and 4 take their content from a variable and carry no string. Other shows get exactly
  // one, empty if the object names none.
  if (op == kShow && kind != 1 && kind != 4)
    cmd.strings.push_back(CheckedText(o.value(kind == 2 ? "text" : "file", json("")), "picture file or text"));
  return cmd;
}

namespace {

// The caller must have checked that at least 15 arguments are there; later places are read only
// after a size check.
void DecodeShowOrMove(const std::vector<int32_t>& a, int32_t op, json& o) {
  const int32_t bits = a[1];
  const auto put = [&](const char* key, size_t i, int32_t plain) {
    if (a[i] == kKeep)
      o[key] = "keep";
    else if (a[i] != plain)
      o[key] = a[i];
  };
  const bool free = (bits & kFreeTransformBit) != 0;
  if (op == kShow && ((bits >> 4) & 15) != 0) o["kind"] = FieldJson((bits >> 4) & 15, kKinds);
  if (((bits >> 20) & 15) != 0) o["zoom_mode"] = FieldJson((bits >> 20) & 15, kZoomModes);
  if (bits & kScrollBit) o["scroll"] = true;
  if (free) o["free_transform"] = true;
  if (bits & kTiledFrameBit) o["tiled_frame"] = true;
  put("duration", 3, 0);
  put("columns", 4, 1);
  put("rows", 5, 1);
  put("pattern", 6, 1);
  put("opacity", 7, 255);
  // With a free transform these two places hold the first corner and are dumped under "corners".
  if (!free) {
    put("x", 8, 0);
    put("y", 9, 0);
  }
  put("zoom", 10, 100);
  put("angle", 11, 0);
  put("string_variable", 12, 0);
  // A short command holding the marker fails the size check, comes out as [0, 0, 0] and is then
  // refused by the round trip in PictureCommandToJson.
  if (a[13] == kColourValuesBit && a.size() >= kShowMoveFullCount)
    o["colour_values"] = {a[16], a[17], a[18]};
  else if (a[13] != 100 * 65536 + 100 * 256 + 100)
    o["colour"] = {(a[13] >> 16) & 0xFF, (a[13] >> 8) & 0xFF, a[13] & 0xFF};
  put("delay", 14, 0);
  if (a.size() >= kShowMoveFullCount) put("zoom_y", 19, 100);
  if (free && a.size() >= kShowMoveFullCount)
    o["corners"] = {{a[8], a[9]}, {a[20], a[21]}, {a[22], a[23]}, {a[24], a[25]}};
}

}  // namespace

json PictureCommandToJson(const std::vector<int32_t>& argsAfterCode, int indent,
                          const std::vector<std::string>& strings) {
  // The code is put back in front so that the indexes match the argument places listed at the top.
  std::vector<int32_t> a{GAMEBUILD_PICTURE_CODE};
  a.insert(a.end(), argsAfterCode.begin(), argsAfterCode.end());
  if (a.size() < 3) return json();
  const int32_t bits = a[1], op = bits & 15;
  if (op > kClearDelays) return json();
  json o = {{"picture", kOperations[static_cast<size_t>(op)]}, {"id", a[2]}};
  if (indent) o["indent"] = indent;
  if (((bits >> 8) & 15) != 0) o["blend"] = FieldJson((bits >> 8) & 15, kBlends);
  if (((bits >> 12) & 15) != 0) o["anchor"] = FieldJson((bits >> 12) & 15, kAnchors);
  // Other values of this field have no named form; they are dropped here and the comparison below
  // then rejects the command.
  if (((bits >> 16) & 15) == 1) o["relative"] = true;
  if (op == kShow || op == kMove) {
    if (a.size() < kShowMoveCount) return json();
    DecodeShowOrMove(a, op, o);
    if ((bits & kRangeBit) && a.size() > 15) o["end"] = a[15];
  } else if (op == kErase) {
    // An erase with fewer than 5 arguments is decoded as far as it goes, but encodes to 5 and so
    // ends as null.
    if (a.size() >= 4) o["duration"] = a[3];
    if (a.size() >= 5) o["delay"] = a[4];
    if ((bits & kRangeBit) && a.size() > 6) o["end"] = a[6];
  } else if ((bits & kRangeBit) && a.size() > 3) {
    o["end"] = a[3];
  }
  if (op == kShow && !strings.empty()) o[((bits >> 4) & 15) == 2 ? "text" : "file"] = strings[0];
  // Only a form that encodes back to the very same command is dumped by name.
  try {
    // This also covers what the decoding above can't express: a second string, or an image show
    // without a string, which would come back with one empty string.
    const CommandDescription again = ParsePictureCommand(o);
    if (again.args != a || again.strings != strings || again.indent != indent) return json();
  } catch (const BuildError&) {
    // Reached for instance by a free transform with fewer than 26 arguments, which has no corners
    // to encode.
    return json();
  }
  return o;
}

}  // namespace gamebuild
