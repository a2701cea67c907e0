// Save sections read back into the form the builder takes, so that a dump
// builds into the same bytes again.
#include <algorithm>
#include <cstring>
#include <string>

#include "gamebuild.h"
#include "save_section_fields.h"
#include "save_sections.h"

namespace gamebuild {
namespace {

using nlohmann::json;
using namespace save_layout;

// The items of a section from `at`; a read past the end throws.
struct SectionReader {
  // Held by reference, so the vector has to outlive the reader, and a copied reader shares the
  // bytes while keeping its own position.
  const std::vector<uint8_t>& bytes;
  size_t at;
  // One past the last readable byte. DumpSaveSections sets it to the size of the vector,
  // FindPicturesEnd to the position of the end mark.
  size_t end;
  // Used in error texts alone; DumpSaveSections changes it before each section so that a failure
  // names the right one.
  const char* section = "";

  // Relies on at never passing end: both are unsigned, so the difference would otherwise wrap to a
  // huge number and let the read through.
  void Need(size_t n) {
    if (n > end - at) throw BuildError(std::string("save dump: the ") + section + " section is cut short");
  }
  int32_t Read(size_t width) {
    Need(width);
    uint32_t v = 0;
    // The lowest byte comes first. Two bytes FE FF make 0xFFFE, which the int16 cast below turns
    // into -2; a single byte is not sign-extended and stays in 0..255.
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    at += width;
    if (width == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
  }
  uint8_t Byte() { return static_cast<uint8_t>(Read(1)); }
  int32_t Int16() { return Read(2); }
  int32_t Int32() { return Read(4); }
  // smallestItem is a lower bound on the bytes one item takes, so a damaged count throws before a
  // loop builds anything from it. With 16 bytes left, a count of 5 items of at least 4 bytes needs
  // 20 and is refused; a count of 0 passes.
  int32_t Count(size_t smallestItem) {
    const int32_t n = Int32();
    if (n < 0 || static_cast<size_t>(n) * smallestItem > end - at)
      throw BuildError(std::string("save dump: a count in the ") + section + " section is beyond its bytes");
    return n;
  }
  std::string TextOf(size_t n) {
    // The count holds the closing NUL; the text is what comes before it.
    if (n == 0) throw BuildError(std::string("save dump: a text without its NUL in the ") + section + " section");
    Need(n);
    // A count of 4 over the bytes "abc" and NUL gives "abc". A NUL further inside stays in the
    // text, since the length comes from the count and not from a search.
    std::string out(reinterpret_cast<const char*>(bytes.data() + at), n - 1);
    if (bytes[at + n - 1] != 0)
      throw BuildError(std::string("save dump: a text without its NUL in the ") + section + " section");
    at += n;
    return out;
  }
  std::string Text16() {
    const int32_t n = Int16();
    if (n < 0) throw BuildError(std::string("save dump: a negative text length in the ") + section + " section");
    return TextOf(static_cast<size_t>(n));
  }
  // The version decides only the width of the count, 16 bits before kVersionInt32Texts and 32 bits
  // from it on; the text bytes and the closing NUL are read alike.
  std::string Text(int version) {
    if (version < kVersionInt32Texts) return Text16();
    const int32_t n = Int32();
    if (n < 0) throw BuildError(std::string("save dump: a negative text length in the ") + section + " section");
    return TextOf(static_cast<size_t>(n));
  }
};

json ReadRoute(SectionReader& r) {
  json route = json::object();
  for (const char* key : {"animation_speed", "move_speed", "frequency", "move_type", "options", "route_flags"})
    route[key] = r.Byte();
  json commands = json::array();
  // A command takes at least its code, its argument count and its text length, one byte each.
  const int32_t n = r.Count(3);
  for (int32_t i = 0; i < n; ++i) {
    const int code = r.Byte();
    json args = json::array();
    const int argc = r.Byte();
    for (int k = 0; k < argc; ++k) args.push_back(r.Int32());
    // The text length is a single byte that includes the NUL, so a command's text holds at most
    // 254 bytes. The arguments have to be read before it, as they lie between the two counts.
    commands.push_back({code, args, r.TextOf(r.Byte())});
  }
  route["commands"] = commands;
  return route;
}

json ReadField(SectionReader& r, const Field& f, int version) {
  switch (f.kind) {
    case Kind::U8: return r.Byte();
    case Kind::I16: return r.Int16();
    case Kind::I32:
    case Kind::Skip4: return r.Int32();
    case Kind::F32: {
      const int32_t raw = r.Int32();
      float x;
      // The four bytes are taken over as a bit pattern, not converted as a number: 0x3F800000
      // becomes 1.0.
      std::memcpy(&x, &raw, 4);
      return x;
    }
    case Kind::Text16: return r.Text16();
    case Kind::Text: return r.Text(version);
    case Kind::Route: return ReadRoute(r);
    case Kind::TextList: {
      json list = json::array();
      const int32_t n = r.Count(2);
      for (int32_t i = 0; i < n; ++i) list.push_back(r.Text(version));
      return list;
    }
    case Kind::Text16List: {
      json list = json::array();
      // This count is an int16, so Count, which reads an int32, cannot be used. The sign is
      // checked here, and a count that is too large ends in the throw of a text read past the end.
      const int32_t n = r.Int16();
      if (n < 0) throw BuildError("save dump: a negative count of layered chips");
      for (int32_t i = 0; i < n; ++i) list.push_back(r.Text16());
      return list;
    }
    case Kind::IntList: {
      json list = json::array();
      const int32_t n = r.Count(4);
      for (int32_t i = 0; i < n; ++i) list.push_back(r.Int32());
      return list;
    }
    case Kind::I32Array: {
      json list = json::array();
      // The file stores no count for this kind; the length is that of the field's fresh value, so
      // changing that list in the table also changes how many bytes are read.
      for (size_t i = 0; i < f.fresh.size(); ++i) list.push_back(r.Int32());
      return list;
    }
    case Kind::IntRows: {
      json rows = json::array();
      const int32_t n = r.Count(4);
      for (int32_t i = 0; i < n; ++i) {
        json row = json::array();
        const int32_t values = r.Count(4);
        for (int32_t k = 0; k < values; ++k) row.push_back(r.Int32());
        rows.push_back(row);
      }
      return rows;
    }
  }
  return nullptr;
}

// Table order is byte order. A field the version does not hold consumes nothing and gets no key,
// so one wrong Holds answer shifts every read after it.
void ReadFields(SectionReader& r, const std::vector<Field>& table, int version, json& out) {
  for (const Field& f : table)
    if (Holds(f, version)) out[f.name] = ReadField(r, f, version);
}

json ReadCharacter(SectionReader& r, int version) {
  json c = json::object();
  ReadFields(r, CharacterFields(), version, c);
  return c;
}

json ReadMap(SectionReader& r, int version) {
  json m = json::object();
  m["id"] = r.Int32();
  m["display_x"] = r.Int32();
  m["display_y"] = r.Int32();
  if (version >= kVersionMapLayers) {
    const int32_t width = r.Int32(), height = r.Int32();
    m["width"] = width;
    m["height"] = height;
    // Multiplied in 64 bits because two int32 sides can pass the int32 range, as 50000 by 50000
    // does. A 20 by 15 map has 300 cells and needs 3600 bytes left for its three layers.
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells * 3 * 4 > static_cast<int64_t>(r.end - r.at))
      throw BuildError("save dump: the map's size is beyond its bytes");
    if (cells > 0) {
      // A first value of -1 stands in place of all three layers and is consumed. Any other value
      // is already the first cell of the first layer, so the position goes back 4 bytes before the
      // cells are read. A map with no cells has neither, and gets no "layers" key.
      if (r.Read(4) == -1) {
        m["layers"] = "left_out";
      } else {
        r.at -= 4;
        json layers = json::array();
        for (int l = 0; l < 3; ++l) {
          json layer = json::array();
          for (int64_t i = 0; i < cells; ++i) layer.push_back(r.Int32());
          layers.push_back(layer);
        }
        m["layers"] = layers;
      }
    }
  }
  // The number of names is not stored in the file; the version alone gives it.
  const size_t names = version < kVersionFifteenNames ? 8 : version < kVersionAllNames ? 16 : 32;
  json images = json::array();
  for (size_t i = 0; i < names; ++i) images.push_back(r.Text(version));
  m["tile_images"] = images;
  json flags = json::array();
  const int32_t nFlags = r.Count(version < kVersionFlagWords32 ? 1 : 4);
  for (int32_t i = 0; i < nFlags; ++i) flags.push_back(version < kVersionFlagWords32 ? r.Byte() : r.Int32());
  m["flag_words"] = flags;
  json events = json::array();
  const int32_t nEvents = r.Count(1);
  for (int32_t i = 0; i < nEvents; ++i) events.push_back(ReadCharacter(r, version));
  m["events"] = events;
  if (version >= kVersionMapZoom) {
    json zoom = json::object();
    ReadFields(r, ZoomFields(), version, zoom);
    m["zoom"] = zoom;
  }
  // Calling ReadField directly skips the Holds check, so this list is read at every version; only
  // the kind of the temporary field matters here.
  m["reserved"] = ReadField(r, Field{"reserved", Kind::IntList, 0, nullptr}, version);
  return m;
}

// The count is one byte, so a list has at most 255 cells, and an empty one still takes that byte.
// This is why callers pass 1 to Count as the smallest item.
json ReadByteCountedCells(SectionReader& r) {
  json cells = json::array();
  const int n = r.Byte();
  for (int i = 0; i < n; ++i) cells.push_back(r.Int32());
  return cells;
}

json ReadVariables(SectionReader& r, int version) {
  json v = json::object();
  v["seed"] = r.Int32();
  json maps = json::array();
  const int32_t nMaps = r.Count(4);
  for (int32_t i = 0; i < nMaps; ++i) {
    json events = json::array();
    const int32_t nEvents = r.Count(1);
    for (int32_t k = 0; k < nEvents; ++k) events.push_back(ReadByteCountedCells(r));
    maps.push_back(events);
  }
  v["map_self"] = maps;
  json arrays = json::array();
  const int32_t nArrays = r.Count(4);
  for (int32_t i = 0; i < nArrays; ++i) arrays.push_back(ReadField(r, Field{"", Kind::IntList, 0, nullptr}, version));
  v["arrays"] = arrays;
  v["strings"] = ReadField(r, Field{"", Kind::TextList, 0, nullptr}, version);
  json common = json::array();
  const int32_t nCommon = r.Count(1);
  for (int32_t i = 0; i < nCommon; ++i) common.push_back(ReadByteCountedCells(r));
  v["common_self_numbers"] = common;
  json commonTexts = json::array();
  const int32_t nCommonTexts = r.Count(1);
  for (int32_t i = 0; i < nCommonTexts; ++i) {
    json list = json::array();
    const int n = r.Byte();
    for (int k = 0; k < n; ++k) list.push_back(r.Text(version));
    commonTexts.push_back(list);
  }
  v["common_self_strings"] = commonTexts;
  return v;
}

json ReadPlayer(SectionReader& r, int version) {
  // The player starts as an ordinary character record, and the keys below are added to that same
  // object.
  json p = ReadCharacter(r, version);
  json followers = json::array();
  const int32_t n = r.Count(1);
  for (int32_t i = 0; i < n; ++i) followers.push_back(ReadCharacter(r, version));
  p["followers"] = followers;
  p["follow_in_step"] = r.Byte();
  p["stepped"] = r.Byte();
  p["step_history"] = ReadField(r, Field{"", Kind::IntList, 0, nullptr}, version);
  if (version >= kVersionPixelHistory) {
    json pixels = json::array();
    const int32_t pairs = r.Count(8);
    for (int32_t i = 0; i < pairs; ++i) {
      const int32_t x = r.Int32();
      pixels.push_back({x, r.Int32()});
    }
    p["pixel_history"] = pixels;
  }
  return p;
}

json ReadDatabase(SectionReader& r) {
  if (r.Byte() != kDatabaseMarker) throw BuildError("save dump: the database section does not start with its mark");
  json types = json::array();
  const int32_t nTypes = r.Count(8);
  for (int32_t t = 0; t < nTypes; ++t) {
    json type = json::object();
    r.Int32();  // the layout mark, always written as -2
    type["naming_mode"] = r.Int32();
    json codes = json::array();
    size_t numbers = 0, texts = 0;
    const int32_t nCodes = r.Count(4);
    for (int32_t i = 0; i < nCodes; ++i) {
      const int32_t code = r.Int32();
      codes.push_back(code);
      // Each comparison adds 0 or 1. Codes 1000, 2000 and 1001 give two numbers and one text, so
      // each row needs at least 12 bytes: two int32 values and one int32 text count. Codes outside
      // both ranges add nothing to a row.
      numbers += code >= 1000 && code <= 1999;
      texts += code >= 2000 && code <= 2999;
    }
    type["item_codes"] = codes;
    json rows = json::array();
    // Rows of a type without items hold no bytes; one byte a row still bounds
    // what a damaged count can make the dump build.
    const int32_t nRows = r.Count(std::max<size_t>(4 * (numbers + texts), 1));
    for (int32_t i = 0; i < nRows; ++i) {
      json n = json::array(), s = json::array();
      // A row stores all its numbers first and then all its texts, whatever the order of the item
      // codes.
      for (size_t k = 0; k < numbers; ++k) n.push_back(r.Int32());
      // The fixed version makes these texts int32-counted even in a save whose other texts have
      // int16 counts.
      for (size_t k = 0; k < texts; ++k) s.push_back(r.Text(kVersionInt32Texts));
      rows.push_back({{"numbers", n}, {"strings", s}});
    }
    type["rows"] = rows;
    types.push_back(type);
  }
  return {{"types", types}};
}

json ReadReplay(SectionReader& r) {
  // Any byte but 1 means no replay: that one byte is consumed, and the caller leaves the key out
  // on null.
  if (r.Byte() != 1) return nullptr;
  json entries = json::array();
  const int32_t n = r.Count(2);
  for (int32_t i = 0; i < n; ++i) {
    const int code = r.Byte();
    // The code decides the width of its value: int32 from kFirstInt32ReplayCode on, one byte below
    // it.
    entries.push_back({code, code >= kFirstInt32ReplayCode ? r.Int32() : r.Byte()});
  }
  return entries;
}

// Where a picture section that holds pictures ends only the picture records'
// reader knows: the dump takes the first end from which the database and
// replay sections read to just before the file's last byte (its end mark),
// and shows those pictures as bytes.
size_t FindPicturesEnd(const std::vector<uint8_t>& bytes, size_t from, size_t endMark) {
  for (size_t p = from; p < endMark; ++p) {
    if (bytes[p] != kDatabaseMarker) continue;
    try {
      // With endMark as the reader's end, a trial that would run into the mark throws and the
      // search moves on to the next candidate.
      SectionReader r{bytes, p, endMark, "database"};
      ReadDatabase(r);
      ReadReplay(r);
      // A marker byte among the picture data may also read as a database by chance; requiring the
      // trial to stop exactly at the end mark rules out those that end early.
      if (r.at == endMark) return p;
    } catch (const BuildError&) {
    }
  }
  throw BuildError("save dump: no reading of the sections after the pictures ends at the end mark");
}

// The pictures by name, read from `r` (which then stands after them); null,
// with `r` where it was, when a picture does not read whole.
json ReadPicturesByName(SectionReader& r, int32_t count, int version) {
  // Reads go through a copy, so a failure halfway leaves r just after the picture count, where the
  // search for the end has to start.
  SectionReader ahead = r;
  json pictures = json::array();
  try {
    for (int32_t i = 0; i < count; ++i) {
      json picture = json::object();
      ReadFields(ahead, PictureFields(), version, picture);
      pictures.push_back(picture);
    }
  } catch (const BuildError&) {
    return nullptr;
  }
  r.at = ahead.at;
  return pictures;
}
}  // namespace

json DumpSaveSections(const std::vector<uint8_t>& bytes, size_t from, int version, size_t& end) {
  json out = json::object();
  SectionReader r{bytes, from, bytes.size(), "map"};
  out["map"] = ReadMap(r, version);
  r.section = "screen";
  json screen = json::object();
  ReadFields(r, ScreenFields(), version, screen);
  out["screen"] = screen;
  r.section = "variables";
  out["variables"] = ReadVariables(r, version);
  r.section = "player";
  out["player"] = ReadPlayer(r, version);
  r.section = "pictures";
  // Taken before the count is read, so that the hex form includes the two count bytes.
  const size_t picturesAt = r.at;
  const int32_t pictureCount = r.Int16();
  // A negative count also gives null here and so falls through to the hex form.
  json byName = pictureCount > 0 ? ReadPicturesByName(r, pictureCount, version) : json();
  if (pictureCount == 0) {
    out["pictures"] = 0;
  } else if (!byName.is_null()) {
    out["pictures"] = byName;
  } else {
    if (bytes.empty()) throw BuildError("save dump: no end mark");
    const size_t picturesEnd = FindPicturesEnd(bytes, r.at, bytes.size() - 1);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = picturesAt; i < picturesEnd; ++i) hex += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    out["pictures"] = hex;
    // The failed read by name left r after the count, so it has to be moved past the pictures
    // before the database is read.
    r.at = picturesEnd;
  }
  r.section = "database";
  out["database"] = ReadDatabase(r);
  r.section = "replay";
  const json replay = ReadReplay(r);
  if (!replay.is_null()) out["replay"] = replay;
  // Set only once every section has been read; when a reader throws, the caller's value stays as
  // it was.
  end = r.at;
  return out;
}

}  // namespace gamebuild
