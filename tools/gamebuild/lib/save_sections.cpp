/*
 * Turns the JSON description of a save's sections into their bytes: map, screen, variables,
 * player, pictures, database and replay, in this fixed order. BuildSaveSections checks the names
 * and passes each part to its writer, or copies bytes given as hexadecimal text. The writers
 * append to one shared SectionBytes, and no section is preceded by its length, so the order of the
 * write calls is the file format itself. Records with a field table go through WriteFields, which
 * fills gaps with fresh values and leaves out what the version doesn't hold. Bad input raises a
 * BuildError, and as the bytes are returned only at the end, no partial result gets out.
 */
#include "save_sections.h"

#include <cctype>
#include <string>

#include "gamebuild.h"
#include "save_section_fields.h"

namespace gamebuild {
namespace {

using nlohmann::json;
using namespace save_layout;

// The little-endian items of a save section.
struct SectionBytes {
  // Grows at the end only; nothing written is revisited, so a count has to be known before its
  // items are written.
  std::vector<uint8_t> bytes;
  void WriteByte(uint8_t v) { bytes.push_back(v); }
  // Numbers are copied as they lie in memory, so the little-endian order of the file is that of
  // the machine the builder runs on.
  void WriteInt16(int16_t v) { WriteBytes(&v, 2); }
  void WriteInt32(int32_t v) { WriteBytes(&v, 4); }
  void WriteBytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  // The count includes the closing NUL: "ab" is written as an int32 3 and three bytes, 7 in all.
  // An empty text has count 1, not 0.
  void WriteString(const std::string& s) {
    WriteInt32(static_cast<int32_t>(s.size() + 1));
    WriteBytes(s.c_str(), s.size() + 1);
  }
  void WriteString16(const std::string& s, const std::string& what) {
    // 32766 characters and the NUL make 32767, the largest int16.
    if (s.size() > 32766) throw BuildError(what + ": longer than an int16 count holds");
    WriteInt16(static_cast<int16_t>(s.size() + 1));
    WriteBytes(s.c_str(), s.size() + 1);
  }
};

// For the texts whose count changed its size: int16 at version 110, int32 at 111. Texts of the 16
// kinds bypass this and keep the int16 count at every version.
void WriteText(SectionBytes& b, const std::string& s, int version) {
  if (version < kVersionInt32Texts) b.WriteString16(s, "save.sections: a text");
  else b.WriteString(s);
}

// Strict about the JSON type: 1.0, true and "1" are refused, 1 is accepted.
int32_t Int(const json& v, const std::string& what) {
  if (!v.is_number_integer()) throw BuildError(what + ": must be an integer");
  return static_cast<int32_t>(v.get<int64_t>());
}

std::string Text(const json& v, const std::string& what) {
  if (!v.is_string()) throw BuildError(what + ": must be a text");
  return v.get<std::string>();
}

// Returns its argument, so that the check can be wrapped around a size() or a loop. The reference
// points into the caller's value and lives no longer than that.
const json& ListOf(const json& v, const std::string& what) {
  if (!v.is_array()) throw BuildError(what + ": must be a list");
  return v;
}

// Declared ahead because WriteField needs it for the route fields of a character.
void WriteRoute(SectionBytes& b, const json& v, const std::string& what);

// Writes one value in the form its kind asks for, without name or version in the output. Whether
// the field belongs in the file at all has been decided before, in WriteFields; the version
// matters here only for the count size of Text and TextList.
void WriteField(SectionBytes& b, const Field& f, const json& v, int version, const std::string& section) {
  const std::string what = section + "." + f.name;
  switch (f.kind) {
    case Kind::Route: WriteRoute(b, v, what); break;
    case Kind::U8: b.WriteByte(static_cast<uint8_t>(Int(v, what))); break;
    case Kind::I16: b.WriteInt16(static_cast<int16_t>(Int(v, what))); break;
    case Kind::I32: b.WriteInt32(Int(v, what)); break;
    case Kind::Skip4: b.WriteInt32(Int(v, what)); break;
    case Kind::F32: {
      // Whole numbers pass too, so 1 is stored as the float 1.0.
      if (!v.is_number()) throw BuildError(what + ": must be a number");
      const float x = v.get<float>();
      b.WriteBytes(&x, 4);
      break;
    }
    case Kind::Text16: b.WriteString16(Text(v, what), what); break;
    case Kind::Text: WriteText(b, Text(v, what), version); break;
    case Kind::TextList:
      b.WriteInt32(static_cast<int32_t>(ListOf(v, what).size()));
      for (const json& s : v) WriteText(b, Text(s, what), version);
      break;
    case Kind::Text16List:
      // Here the number of texts is an int16 as well, unlike the int32 of TextList.
      b.WriteInt16(static_cast<int16_t>(ListOf(v, what).size()));
      for (const json& s : v) b.WriteString16(Text(s, what), what);
      break;
    case Kind::IntList:
      b.WriteInt32(static_cast<int32_t>(ListOf(v, what).size()));
      for (const json& n : v) b.WriteInt32(Int(n, what));
      break;
    case Kind::I32Array:
      // No count is stored, so a list of the wrong length would shift all that follows. The fresh
      // value sets the length: "colour" of a picture takes exactly three numbers.
      if (ListOf(v, what).size() != f.fresh.size())
        throw BuildError(what + ": must hold " + std::to_string(f.fresh.size()) + " numbers");
      for (const json& n : v) b.WriteInt32(Int(n, what));
      break;
    case Kind::IntRows:
      // [[1, 2], [3]] becomes the int32 values 2, 2, 1, 2, 1, 3: the number of rows, then each row
      // behind its own length.
      b.WriteInt32(static_cast<int32_t>(ListOf(v, what).size()));
      for (const json& row : v) {
        b.WriteInt32(static_cast<int32_t>(ListOf(row, what).size()));
        for (const json& n : row) b.WriteInt32(Int(n, what));
      }
      break;
  }
}

std::vector<uint8_t> FromHex(const json& v, const std::string& what) {
  if (!v.is_string()) throw BuildError(what + ": must be hexadecimal text");
  return HexBytes(v.get<std::string>(), what);
}

// Lists of cells whose count is one byte (self variables of events and of
// common events).
void WriteByteCountedCells(SectionBytes& b, const json& list, const std::string& what) {
  // Checked before the cast, as 256 cells would be stored as a count of 0.
  if (ListOf(list, what).size() > 255) throw BuildError(what + ": more than 255 cells");
  b.WriteByte(static_cast<uint8_t>(list.size()));
  for (const json& v : list) b.WriteInt32(Int(v, what));
}

void WriteVariables(SectionBytes& b, const json& v, int version) {
  const std::string what = "save.sections.variables";
  if (!v.is_object()) throw BuildError(what + ": must be an object");
  // A misspelt key would otherwise pass unnoticed and leave its part empty.
  for (const auto& [key, _] : v.items())
    if (key != "seed" && key != "map_self" && key != "arrays" && key != "strings" &&
        key != "common_self_numbers" && key != "common_self_strings")
      throw BuildError(what + ": unknown key " + key);
  // From here on the parts are written in file order. A missing part still writes its count of 0,
  // since nothing else would tell a reader that it is absent.
  b.WriteInt32(Int(v.value("seed", json(0)), what + ".seed"));
  const json maps = v.value("map_self", json::array());
  // Three levels, maps, then events, then cells, with int32 counts for the outer two and a byte
  // for the cells. [[[5, 6]]] gives 1, 1, the byte 2, then 5 and 6: 17 bytes.
  b.WriteInt32(static_cast<int32_t>(ListOf(maps, what + ".map_self").size()));
  for (const json& events : maps) {
    b.WriteInt32(static_cast<int32_t>(ListOf(events, what + ".map_self").size()));
    for (const json& cells : events) WriteByteCountedCells(b, cells, what + ".map_self");
  }
  const json arrays = v.value("arrays", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(arrays, what + ".arrays").size()));
  for (const json& array : arrays) {
    b.WriteInt32(static_cast<int32_t>(ListOf(array, what + ".arrays").size()));
    for (const json& n : array) b.WriteInt32(Int(n, what + ".arrays"));
  }
  const json strings = v.value("strings", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(strings, what + ".strings").size()));
  for (const json& s : strings) WriteText(b, Text(s, what + ".strings"), version);
  const json common = v.value("common_self_numbers", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(common, what + ".common_self_numbers").size()));
  for (const json& cells : common) WriteByteCountedCells(b, cells, what + ".common_self_numbers");
  const json commonTexts = v.value("common_self_strings", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(commonTexts, what + ".common_self_strings").size()));
  for (const json& list : commonTexts) {
    // The same one-byte limit as in WriteByteCountedCells, which can't be used here because the
    // cells are texts.
    if (ListOf(list, what + ".common_self_strings").size() > 255)
      throw BuildError(what + ".common_self_strings: more than 255 texts");
    b.WriteByte(static_cast<uint8_t>(list.size()));
    for (const json& s : list) WriteText(b, Text(s, what + ".common_self_strings"), version);
  }
}

void WriteReplay(SectionBytes& b, const json& entries) {
  const std::string what = "save.sections.replay";
  // Says that a replay follows; BuildSaveSections writes a 0 in this place when there is none.
  b.WriteByte(1);
  b.WriteInt32(static_cast<int32_t>(ListOf(entries, what).size()));
  for (const json& e : entries) {
    if (!e.is_array() || e.size() != 2) throw BuildError(what + ": each entry is [code, value]");
    const int32_t code = Int(e[0], what);
    if (code < 0 || code > 255) throw BuildError(what + ": a code is one byte");
    b.WriteByte(static_cast<uint8_t>(code));
    // The code decides the size of its value: [249, 1] takes 2 bytes, [250, 1] takes 5. A reader
    // has no other hint, so the limit must match on both sides.
    if (code >= kFirstInt32ReplayCode) b.WriteInt32(Int(e[1], what));
    else b.WriteByte(static_cast<uint8_t>(Int(e[1], what)));
  }
}

void WriteRoute(SectionBytes& b, const json& v, const std::string& what) {
  if (!v.is_object()) throw BuildError(what + ": must be an object");
  // The order of this list is the order of the six bytes in the file.
  for (const char* key : {"animation_speed", "move_speed", "frequency", "move_type", "options", "route_flags"}) {
    // Fresh values: 0 for move_type, 2 for route_flags and 3 for the other four.
    const json fresh = std::string(key) == "move_type" ? 0 : std::string(key) == "route_flags" ? 2 : 3;
    b.WriteByte(static_cast<uint8_t>(Int(v.value(key, fresh), what + "." + key)));
  }
  const json commands = v.value("commands", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(commands, what + ".commands").size()));
  for (const json& c : commands) {
    // [code, [arguments], text]: the counts are bytes, the text keeps its NUL.
    if (!c.is_array() || c.size() != 3) throw BuildError(what + ".commands: each is [code, [arguments], text]");
    const json& args = ListOf(c[1], what + ".commands");
    const std::string text = Text(c[2], what + ".commands");
    // The text may have 254 characters at most, because its count includes the NUL and must fit in
    // a byte.
    if (args.size() > 255 || text.size() > 254) throw BuildError(what + ".commands: too many arguments or too long");
    // [5, [1], ""] is written as 5, the argument count 1, the int32 1, the text count 1 and a NUL,
    // 8 bytes together.
    b.WriteByte(static_cast<uint8_t>(Int(c[0], what + ".commands")));
    b.WriteByte(static_cast<uint8_t>(args.size()));
    for (const json& a : args) b.WriteInt32(Int(a, what + ".commands"));
    b.WriteByte(static_cast<uint8_t>(text.size() + 1));
    b.WriteBytes(text.c_str(), text.size() + 1);
  }
}

// Accepts the names of the table and those in `more`; parts without a table pass an empty one.
// This catches a misspelt field, which would otherwise be replaced by its fresh value in silence.
// It doesn't look at the version: a field the version lacks is accepted here and then left out by
// WriteFields.
void CheckNames(const json& v, const std::vector<Field>& table, std::initializer_list<const char*> more,
                const std::string& what) {
  if (!v.is_object()) throw BuildError(what + ": must be an object");
  for (const auto& [key, _] : v.items()) {
    bool known = false;
    for (const Field& f : table) known = known || key == f.name;
    for (const char* m : more) known = known || key == m;
    if (!known) throw BuildError(what + ": unknown field " + key);
  }
}

void WriteFields(SectionBytes& b, const std::vector<Field>& table, const json& v, int version,
                 const std::string& what) {
  // The table drives the loop, not the JSON, so the order of keys in the description has no
  // effect.
  for (const Field& f : table)
    if (Holds(f, version)) WriteField(b, f, v.contains(f.name) ? v[f.name] : f.fresh, version, what);
}

// The picture section: 0 (no pictures), the section as hexadecimal text, or
// a list of pictures by name (the runtime keeps them in ID order).
void WritePictures(SectionBytes& b, const json& v, int version) {
  const std::string what = "save.sections.pictures";
  // 0 and an empty list give the same bytes, an int16 0. Another number falls through to FromHex,
  // which refuses it as not being text.
  if (v.is_number_integer() && v.get<int64_t>() == 0) {
    b.WriteInt16(0);
  } else if (v.is_array()) {
    if (v.size() > 32767) throw BuildError(what + ": at most 32,767 pictures (the count is int16)");
    b.WriteInt16(static_cast<int16_t>(v.size()));
    for (const json& picture : v) {
      CheckNames(picture, PictureFields(), {}, what);
      WriteFields(b, PictureFields(), picture, version, what);
    }
  } else {
    // The given bytes are the whole section and must start with the int16 count, since none is
    // written here.
    const std::vector<uint8_t> bytes = FromHex(v, what);
    b.WriteBytes(bytes.data(), bytes.size());
  }
}

void WriteCharacter(SectionBytes& b, const json& v, int version, const std::string& what) {
  CheckNames(v, CharacterFields(), {}, what);
  WriteFields(b, CharacterFields(), v, version, what);
}

void WritePlayer(SectionBytes& b, const json& v, int version) {
  const std::string what = "save.sections.player";
  // The extra names are the parts written by hand behind the character fields.
  CheckNames(v, CharacterFields(), {"followers", "follow_in_step", "stepped", "step_history", "pixel_history"},
             what);
  WriteFields(b, CharacterFields(), v, version, what);
  // A fresh player leads five hidden followers that walk through everything.
  json freshFollowers = json::array();
  // The IDs run from -3 down to -7, after the player's own -2. Fields not set here get the fresh
  // values of CharacterFields.
  for (int i = 0; i < kFreshFollowers; ++i) freshFollowers.push_back({{"id", -3 - i}, {"through", 1}});
  // The default applies only if the key is missing; an empty list writes a count of 0 and no
  // followers.
  const json followers = v.value("followers", freshFollowers);
  b.WriteInt32(static_cast<int32_t>(ListOf(followers, what + ".followers").size()));
  for (const json& f : followers) WriteCharacter(b, f, version, what + ".followers");
  b.WriteByte(static_cast<uint8_t>(Int(v.value("follow_in_step", json(0)), what + ".follow_in_step")));
  b.WriteByte(static_cast<uint8_t>(Int(v.value("stepped", json(0)), what + ".stepped")));
  const json steps = v.value("step_history", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(steps, what + ".step_history").size()));
  for (const json& s : steps) b.WriteInt32(Int(s, what + ".step_history"));
  // An early return works because the pixel history is the last part of the section. Something
  // added behind it for older versions too would have to move this check.
  if (version < kVersionPixelHistory) return;
  const json pixels = v.value("pixel_history", json::array());
  // Counts pairs, not numbers: two entries take 4 + 16 = 20 bytes.
  b.WriteInt32(static_cast<int32_t>(ListOf(pixels, what + ".pixel_history").size()));
  for (const json& p : pixels) {
    if (!p.is_array() || p.size() != 2) throw BuildError(what + ".pixel_history: each entry is [x, y]");
    b.WriteInt32(Int(p[0], what + ".pixel_history"));
    b.WriteInt32(Int(p[1], what + ".pixel_history"));
  }
}

void WriteMap(SectionBytes& b, const json& v, int version) {
  const std::string what = "save.sections.map";
  static const std::vector<Field> none;
  CheckNames(v, none,
             {"id", "display_x", "display_y", "width", "height", "layers", "tile_images", "flag_words", "events",
              "zoom", "reserved"},
             what);
  b.WriteInt32(Int(v.value("id", json(-1)), what + ".id"));
  b.WriteInt32(Int(v.value("display_x", json(0)), what + ".display_x"));
  b.WriteInt32(Int(v.value("display_y", json(0)), what + ".display_y"));
  // Older saves go straight from the display position to the tile image names; a size or layers
  // given for them are accepted but not written.
  if (version >= kVersionMapLayers) {
    const int32_t width = Int(v.value("width", json(0)), what + ".width");
    const int32_t height = Int(v.value("height", json(0)), what + ".height");
    b.WriteInt32(width);
    b.WriteInt32(height);
    const json layers = v.value("layers", json::array());
    if (layers.is_string() && layers.get<std::string>() == "left_out") {
      // Stands in the place of all three layers; the size before it is still written.
      b.WriteInt32(-1);
    } else {
      // The layers have no counts, as a reader gets their length from the size: 20 × 15 tiles make
      // 300 int32 a layer, 3600 bytes for three. A map without cells may leave the layers out.
      const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
      if (cells > 0 && (!layers.is_array() || layers.size() != 3))
        throw BuildError(what + ".layers: three lists of width × height tiles, or \"left_out\"");
      for (const json& layer : layers) {
        if (ListOf(layer, what + ".layers").size() != cells)
          throw BuildError(what + ".layers: each holds width × height tiles");
        for (const json& t : layer) b.WriteInt32(Int(t, what + ".layers"));
      }
    }
  }
  // 8 names up to version 114, 16 from 115 to 137, 32 from 138 on.
  const size_t names = version < kVersionFifteenNames ? 8 : version < kVersionAllNames ? 16 : 32;
  const json images = v.value("tile_images", json::array());
  if (ListOf(images, what + ".tile_images").size() > names)
    throw BuildError(what + ".tile_images: at most " + std::to_string(names) + " at this version");
  // The number of names is fixed by the version and not stored, so missing ones are filled up with
  // empty texts.
  for (size_t i = 0; i < names; ++i) WriteText(b, i < images.size() ? Text(images[i], what) : "", version);
  const json flags = v.value("flag_words", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(flags, what + ".flag_words").size()));
  for (const json& f : flags) {
    // Below version 100 a flag word is one byte, from then on an int32. The count before it is an
    // int32 in both cases.
    if (version < kVersionFlagWords32) b.WriteByte(static_cast<uint8_t>(Int(f, what + ".flag_words")));
    else b.WriteInt32(Int(f, what + ".flag_words"));
  }
  // Events are saved as character records.
  const json events = v.value("events", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(events, what + ".events").size()));
  for (const json& e : events) WriteCharacter(b, e, version, what + ".events");
  // The zoom fields themselves are marked as version 0, so this check alone keeps them out of
  // older saves.
  if (version >= kVersionMapZoom) {
    const std::vector<Field>& zoom = ZoomFields();
    const json z = v.value("zoom", json::object());
    CheckNames(z, zoom, {}, what + ".zoom");
    WriteFields(b, zoom, z, version, what + ".zoom");
  }
  const json reserved = v.value("reserved", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(reserved, what + ".reserved").size()));
  for (const json& r : reserved) b.WriteInt32(Int(r, what + ".reserved"));
}

// The variable database: each type's items by their codes (1000s numbers,
// 2000s texts) and its rows, every row as long as its type's items.
void WriteDatabase(SectionBytes& b, const json& v) {
  const std::string what = "save.sections.database";
  static const std::vector<Field> none;
  CheckNames(v, none, {"types"}, what);
  const json types = v.value("types", json::array());
  // The marker byte comes first, ahead of the number of types.
  b.WriteByte(kDatabaseMarker);
  b.WriteInt32(static_cast<int32_t>(ListOf(types, what + ".types").size()));
  for (const json& t : types) {
    CheckNames(t, none, {"naming_mode", "item_codes", "rows"}, what + ".types");
    // Written ahead of the naming mode for each type; the description can't change it.
    b.WriteInt32(-2);
    b.WriteInt32(Int(t.value("naming_mode", json(0)), what + ".naming_mode"));
    const json codes = t.value("item_codes", json::array());
    b.WriteInt32(static_cast<int32_t>(ListOf(codes, what + ".item_codes").size()));
    // The codes are written as they come, but only those in the two ranges give a row its cells; a
    // code outside both adds none. The codes 1000, 2000, 1001 make two numbers and one text.
    size_t numbers = 0, texts = 0;
    for (const json& c : codes) {
      const int32_t code = Int(c, what + ".item_codes");
      b.WriteInt32(code);
      numbers += code >= 1000 && code <= 1999;
      texts += code >= 2000 && code <= 2999;
    }
    const json rows = t.value("rows", json::array());
    b.WriteInt32(static_cast<int32_t>(ListOf(rows, what + ".rows").size()));
    for (const json& r : rows) {
      CheckNames(r, none, {"numbers", "strings"}, what + ".rows");
      const json n = r.value("numbers", json::array()), s = r.value("strings", json::array());
      // Shorter rows are allowed and filled up below. Longer ones would write cells that the item
      // codes don't announce.
      if (ListOf(n, what + ".rows").size() > numbers || ListOf(s, what + ".rows").size() > texts)
        throw BuildError(what + ".rows: more cells than the type has items");
      // Numbers first, then texts, whatever the order of the item codes. With two numbers and one
      // text, a row giving just the number 7 is written as 7, 0 and an empty text, 13 bytes.
      for (size_t k = 0; k < numbers; ++k) b.WriteInt32(k < n.size() ? Int(n[k], what + ".rows") : 0);
      for (size_t k = 0; k < texts; ++k) b.WriteString(k < s.size() ? Text(s[k], what + ".rows") : "");
    }
  }
}


}  // namespace

// The version must be the one the save is meant to have: it picks the fields, the count sizes and
// the optional parts in the writers below.
std::vector<uint8_t> BuildSaveSections(const json& sections, int version) {
  if (!sections.is_object()) throw BuildError("save.sections: must be an object");
  static const std::vector<Field> none;
  CheckNames(sections, none,
             {"map", "map_hex", "screen", "screen_hex", "variables", "variables_hex", "player", "player_hex",
              "pictures", "database", "database_hex", "replay"},
             "save.sections");
  SectionBytes b;
  // Each section by name or, with "<name>_hex", as given bytes.
  auto section = [&](const char* name, auto write) {
    const std::string hex = std::string(name) + "_hex";
    // Refused because one of the two would have to be dropped without notice.
    if (sections.contains(name) && sections.contains(hex))
      throw BuildError(std::string("save.sections: give ") + name + " or " + hex + ", not both");
    // Given bytes are copied as they are, without a check against the version or the section's
    // layout.
    if (sections.contains(hex)) {
      const std::vector<uint8_t> bytes = FromHex(sections[hex], "save.sections." + hex);
      b.WriteBytes(bytes.data(), bytes.size());
    } else {
      // A section that isn't mentioned is still written, from an empty object, and so gets its
      // fresh values. Leaving it out would make a reader take the next section for this one.
      write(sections.value(name, json::object()));
    }
  };
  // These calls fix the order of the sections in the file and must not be rearranged.
  section("map", [&](const json& v) { WriteMap(b, v, version); });
  section("screen", [&](const json& v) {
    CheckNames(v, ScreenFields(), {}, "save.sections.screen");
    WriteFields(b, ScreenFields(), v, version, "save.sections.screen");
  });
  section("variables", [&](const json& v) { WriteVariables(b, v, version); });
  section("player", [&](const json& v) { WritePlayer(b, v, version); });
  // Called directly, not through section(): the pictures take their hexadecimal text under their
  // own name, and their fresh value is 0, not an object.
  WritePictures(b, sections.value("pictures", json(0)), version);
  section("database", [&](const json& v) { WriteDatabase(b, v); });
  // Without a replay a single 0 byte ends the sections. An empty list is not the same: it writes
  // the byte 1 and an int32 0.
  if (sections.contains("replay")) WriteReplay(b, sections["replay"]);
  else b.WriteByte(0);
  return b.bytes;
}

}  // namespace gamebuild
