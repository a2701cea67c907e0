// Builder format of map files (see MAPS.md).
#include "map_writer.h"
#include "route_json.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "gamedata/basic_data.h"
#include "gamedata/data_file.h"
#include "gamedata/map_file.h"
#include "gamedata/record_reader.h"
#include "gamedata/scramble.h"
#include "gamedata/text_codec.h"

using nlohmann::json;

namespace gamebuild {
namespace {

constexpr int32_t kI32Min = INT32_MIN, kI32Max = INT32_MAX;

int32_t Int32(const json& v, const std::string& what) { return static_cast<int32_t>(CheckedInt(v, kI32Min, kI32Max, what)); }
uint8_t Byte(const json& v, const std::string& what) { return static_cast<uint8_t>(CheckedInt(v, 0, 255, what)); }

// An absent key gives no value, and the writer then stores the true count. A given number is
// stored as it is, even if it is negative or disagrees with the data.
std::optional<int32_t> OptionalCount(const json& d, const char* key, const std::string& where) {
  if (!d.contains(key)) return std::nullopt;
  return Int32(d[key], where + "." + key);
}

std::vector<uint8_t> Bytes(const json& v, const std::string& what) {
  if (!v.is_array()) throw BuildError(what + ": expected a list of bytes");
  std::vector<uint8_t> out;
  for (const auto& b : v) out.push_back(Byte(b, what));
  return out;
}

// A one-byte string stands for its character code, so "f" and the number 102 give the same version
// byte. Other single characters pass as well; a character that takes several bytes in UTF-8 is
// refused by the size test.
uint8_t VersionOf(const json& v) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s.size() != 1) throw BuildError("version: give one letter (\"e\" or \"f\") or a byte");
    return static_cast<uint8_t>(s[0]);
  }
  return Byte(v, "version");
}

// The command list's route form (DATABASES.md), through the command parser.
MoveRouteDescription ParseRouteForm(const json& r, const std::string& where) {
  if (!r.is_object()) throw BuildError(where + ": expected a route object");
  // A made-up command with code 0 and an empty list carries the route through ParseCommand, so
  // pages and commands share one route syntax. Only the route is kept.
  return *ParseCommand(json::array({0, json::array(), {{"route", r}}})).route;
}

MapConditionDescription ParseCondition(const json& c, const std::string& where) {
  CheckKeys(c, {"left", "right", "comparison", "flags"}, where);
  MapConditionDescription spec;
  // Both keys describe the same byte, so giving the two together would leave it unclear which one
  // wins.
  if (c.contains("flags") && c.contains("comparison")) throw BuildError(where + ": give flags or comparison, not both");
  // A comparison goes into bits 4-7 and bit 0 marks the condition as in use: the default 2 gives
  // 0x21. Flags are taken unchanged, which is the way to describe a condition that is not in use,
  // such as 0x20.
  spec.flags = c.contains("flags") ? Byte(c["flags"], where + ".flags")
                                   : static_cast<uint8_t>(CheckedInt(c.value("comparison", json(2)), 0, 15,
                                                                     where + ".comparison") << 4 | 1);
  spec.left = Int32(c.value("left", json(0)), where + ".left");
  spec.right = Int32(c.value("right", json(0)), where + ".right");
  return spec;
}

MapPageDescription ParsePage(const json& p, const std::string& where) {
  CheckKeys(p,
            {"graphic", "graphic_file", "direction", "pattern", "opacity", "blend", "trigger", "conditions", "route",
             "commands", "terminate", "settings", "command_count", "settings_count"},
            where);
  MapPageDescription page;
  page.graphic = Int32(p.value("graphic", json(-1)), where + ".graphic");
  if (p.contains("graphic_file")) page.graphicFile = CheckedText(p["graphic_file"], where + ".graphic_file");
  page.direction = Byte(p.value("direction", json(2)), where + ".direction");
  page.pattern = Byte(p.value("pattern", json(1)), where + ".pattern");
  page.opacity = Byte(p.value("opacity", json(255)), where + ".opacity");
  page.blend = Byte(p.value("blend", json(0)), where + ".blend");
  page.trigger = Byte(p.value("trigger", json(0)), where + ".trigger");
  const json conditions = p.value("conditions", json::array());
  // WritePage copies the conditions into an array of four, so this limit has to hold before a page
  // reaches it.
  if (!conditions.is_array() || conditions.size() > 4) throw BuildError(where + ".conditions: a list of up to four");
  for (size_t i = 0; i < conditions.size(); ++i)
    page.conditions.push_back(ParseCondition(conditions[i], where + ".conditions[" + std::to_string(i) + "]"));
  if (p.contains("route")) page.route = ParseRouteForm(p["route"], where + ".route");
  for (const auto& c : p.value("commands", json::array())) page.commands.push_back(ParseCommand(c));
  page.terminate = p.value("terminate", true);
  if (p.contains("settings")) page.settings = Bytes(p["settings"], where + ".settings");
  page.commandCount = OptionalCount(p, "command_count", where);
  page.settingsCount = OptionalCount(p, "settings_count", where);
  return page;
}

MapEventDescription ParseEvent(const json& e, const std::string& where) {
  CheckKeys(e, {"id", "name", "x", "y", "pages", "unused_bytes", "page_count", "unused_count"}, where);
  MapEventDescription event;
  event.id = Int32(e.value("id", json(0)), where + ".id");
  if (e.contains("name")) event.name = CheckedText(e["name"], where + ".name");
  event.x = Int32(e.value("x", json(0)), where + ".x");
  event.y = Int32(e.value("y", json(0)), where + ".y");
  if (e.contains("pages")) {
    if (!e["pages"].is_array()) throw BuildError(where + ".pages: expected a list");
    // A new event starts with one default page. It is removed here so that the list replaces it:
    // "pages": [] gives an event with no pages, while leaving the key out gives one default page.
    event.pages.clear();
    for (size_t i = 0; i < e["pages"].size(); ++i)
      event.pages.push_back(ParsePage(e["pages"][i], where + ".pages[" + std::to_string(i) + "]"));
  }
  if (e.contains("unused_bytes")) event.unusedBytes = Bytes(e["unused_bytes"], where + ".unused_bytes");
  event.pageCount = OptionalCount(e, "page_count", where);
  event.unusedCount = OptionalCount(e, "unused_count", where);
  return event;
}

// One layer: a fill value, or rows (y) of tile ids across (x).
std::vector<int32_t> ParseLayer(const json& l, int32_t width, int32_t height, const std::string& where) {
  // Both factors are widened before the multiplication, so the product is not formed in 32 bits.
  // ParseMap has already refused sizes below 1, which would turn into huge values here.
  const size_t tiles = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (l.is_number_integer()) return std::vector<int32_t>(tiles, Int32(l, where));
  if (!l.is_array() || l.size() != static_cast<size_t>(height))
    throw BuildError(where + ": a fill value or " + std::to_string(height) + " rows");
  std::vector<int32_t> layer(tiles);
  for (int32_t y = 0; y < height; ++y) {
    const json& row = l[static_cast<size_t>(y)];
    if (!row.is_array() || row.size() != static_cast<size_t>(width))
      throw BuildError(where + ": row " + std::to_string(y) + " needs " + std::to_string(width) + " tiles");
    // The description lists rows but the layer is stored column by column, so the indices swap
    // roles: with a height of 15, tile (2, 3) goes to 2 * 15 + 3 = 33.
    for (int32_t x = 0; x < width; ++x)
      layer[static_cast<size_t>(x) * height + y] = Int32(row[static_cast<size_t>(x)], where);
  }
  return layer;
}

void WritePage(ByteWriter& w, const MapPageDescription& p) {
  w.U8(0);
  w.I32(p.graphic);
  w.String(p.graphicFile);
  for (uint8_t b : {p.direction, p.pattern, p.opacity, p.blend}) w.U8(b);
  w.U8(p.trigger);
  // The array starts out with default conditions, so the slots a page leaves out are written with
  // flags 0x20 and zero operands. The copy needs a page with at most four conditions; ParsePage
  // ensures that for JSON, and code that fills the structs itself must do the same.
  MapConditionDescription conditions[4];
  std::copy(p.conditions.begin(), p.conditions.end(), conditions);
  // The file groups the conditions by field: first the four flag bytes, then the four left values,
  // then the four right values.
  for (const auto& c : conditions) w.U8(c.flags);
  for (const auto& c : conditions) w.I32(c.left);
  for (const auto& c : conditions) w.I32(c.right);
  WriteMoveRoute(w, p.route);
  // WriteCommandList starts with the count, so its place is noted before the call and the number
  // can be replaced afterwards.
  const size_t countAt = w.bytes.size();
  WriteCommandList(w, p.commands, p.terminate);
  if (p.commandCount) {
    // The replacement is encoded by a writer of its own and copied over the old count. The
    // commands behind it stay as they are and the buffer keeps its length, so only the number is
    // wrong.
    ByteWriter count;
    count.I32(*p.commandCount);
    std::copy(count.bytes.begin(), count.bytes.end(), w.bytes.begin() + static_cast<std::ptrdiff_t>(countAt));
  }
  w.I32(p.settingsCount.value_or(static_cast<int32_t>(p.settings.size())));
  for (uint8_t b : p.settings) w.U8(b);
  w.U8(0);
}

void WriteEvent(ByteWriter& w, const MapEventDescription& e) {
  w.U8(0x6F);  // record start, not read
  w.I32(0);
  w.I32(e.id);
  w.String(e.name);
  w.I32(e.x);
  w.I32(e.y);
  // The overriding counts change only the stored numbers; the loops below still write every unused
  // byte and every page the event has.
  w.I32(e.pageCount.value_or(static_cast<int32_t>(e.pages.size())));
  w.I32(e.unusedCount.value_or(static_cast<int32_t>(e.unusedBytes.size())));
  for (uint8_t b : e.unusedBytes) w.U8(b);
  for (const auto& p : e.pages) WritePage(w, p);
  w.U8(0x70);  // record end, not read
}

// ---- dump ----

json ConditionToJson(uint8_t flags, int32_t left, int32_t right) {
  json c = {{"left", left}, {"right", right}};
  // Low bits of exactly 1 are what ParseCondition makes from a comparison, so 0x21 comes back as
  // comparison 2. Any other byte, such as 0x20 or 0x23, is given as raw flags, since a comparison
  // could not reproduce it.
  if ((flags & 0x0F) == 1) c["comparison"] = flags >> 4;
  else c["flags"] = flags;
  return c;
}

json PageToJson(const Data_EventPage& p) {
  json conditions = json::array();
  // Trailing conditions at their defaults are the ones a description leaves out.
  int used = PAGE_CONDITION_COUNT;
  const Data_PageCondition& c = p.condition;
  while (used > 0 && c.flags[used - 1] == 0x20 && c.left[used - 1] == 0 && c.right[used - 1] == 0) --used;
  // A default condition in front of a used one is kept, because the position in the list decides
  // the slot. If only index 2 is in use, three conditions are listed and the first two are
  // defaults.
  for (int i = 0; i < used; ++i) conditions.push_back(ConditionToJson(c.flags[i], c.left[i], c.right[i]));
  json commands = json::array();
  for (size_t i = 0; i < p.commands.size(); ++i) {
    const Data_EventCommand& cmd = p.commands[i];
    // Only the last command can be the marker, and only in its bare form. An end-of-list code
    // earlier in the list, or one with an indent, strings, a route or further arguments, is dumped
    // like other commands.
    const bool marker = i + 1 == p.commands.size() && cmd.Code() == CMD_END_OF_LIST && cmd.args.size() == 1 &&
                        cmd.indent == 0 && cmd.Strings().empty() && cmd.MoveRoute().empty();
    if (marker) break;  // the end-of-list command the builder appends
    // The first argument is left out because the code is passed on separately through Code(); the
    // test for an empty list keeps the start from running past the end.
    std::vector<int32_t> rest(cmd.args.begin() + (cmd.args.empty() ? 0 : 1), cmd.args.end());
    commands.push_back(CommandToJson(cmd.Code(), rest, cmd.indent, cmd.Strings().ToVector(),
                                     cmd.MoveRoute().empty() ? json() : RouteToJson(cmd.MoveRoute()[0])));
  }
  return {{"graphic", p.graphicNumber}, {"graphic_file", p.graphicFile}, {"direction", p.direction},
          {"pattern", p.pattern},       {"opacity", p.opacity},         {"blend", p.blendMode},
          {"trigger", p.condition.trigger}, {"conditions", conditions}, {"route", RouteToJson(p.movement)},
          {"commands", commands},       {"settings", p.settings}};
}

json LayersToJson(const Data_MapFile& map) {
  // True when no two neighbours differ, which includes a layer with no tiles at all. Code that
  // reads layer[0] therefore has to test for an empty layer as well.
  auto uniform = [](const std::vector<int32_t>& layer) {
    return std::adjacent_find(layer.begin(), layer.end(), std::not_equal_to<>()) == layer.end();
  };
  // The result is "none" only if each layer is empty or holds nothing but MAP_NO_TILE. A file that
  // stores such layers tile by tile is described the same way as one with the short block.
  bool empty = true;
  for (const auto& layer : map.layers) empty = empty && uniform(layer) && (layer.empty() || layer[0] == MAP_NO_TILE);
  if (empty) return "none";
  json layers = json::array();
  for (int l = 0; l < MAP_LAYER_COUNT; ++l) {
    if (uniform(map.layers[l]) && !map.layers[l].empty()) {
      layers.push_back(map.layers[l][0]);
      continue;
    }
    // Reading through Tile(l, x, y) row by row undoes the column order of the file and gives the
    // form ParseLayer accepts.
    json rows = json::array();
    for (int32_t y = 0; y < map.info.height; ++y) {
      json row = json::array();
      for (int32_t x = 0; x < map.info.width; ++x) row.push_back(map.Tile(l, x, y));
      rows.push_back(row);
    }
    layers.push_back(rows);
  }
  return layers;
}

json EnvelopeJson(const std::vector<uint8_t>& raw) {
  const DataFileLayout& layout = LayoutOfDataFile(DataFileKind::Map);
  // The seeds and the UTF-8 mark lie at positions inside the header, so a shorter file is reported
  // as truncated before anything is read from it.
  if (raw.size() < static_cast<size_t>(layout.headerSize)) return {{"form", "truncated"}};
  const DataFileForm form = FormOfDataFileHeader(DataFileKind::Map, raw.data());
  return {{"form", form == DataFileForm::Plain ? "plain" : "scrambled"},
          {"seeds", {raw[layout.seedPos[0]], raw[layout.seedPos[1]], raw[layout.seedPos[2]]}},
          {"utf8", raw[layout.utf8Pos] == 'U'}};
}

}  // namespace

MapDescription ParseMap(const json& d) {
  CheckKeys(d,
            {"path", "format", "version", "envelope", "name", "tileset", "width", "height", "layers", "events",
             "event_count"},
            "map");
  MapDescription spec;
  spec.version = VersionOf(d.value("version", json("f")));
  spec.envelope = ParseEnvelope(d.value("envelope", json()), DataFileKind::Map);
  if (d.contains("name")) spec.name = CheckedText(d["name"], "map.name");
  spec.tileset = Int32(d.value("tileset", json(0)), "map.tileset");
  spec.width = Int32(d.value("width", json(20)), "map.width");
  spec.height = Int32(d.value("height", json(15)), "map.height");
  const json layers = d.value("layers", json("none"));
  // The size limits apply only when tiles are stored. With "none" the width and height are written
  // as given, so a map with a zero or negative size can be described.
  if (!(layers.is_string() && layers.get<std::string>() == "none")) {
    // The product is taken in 64 bits, because 70000 * 70000 would not fit in 32. The test comes
    // before ParseLayer, which allocates by this size.
    if (spec.width < 1 || spec.height < 1 || static_cast<int64_t>(spec.width) * spec.height > MAP_TILE_LIMIT)
      throw BuildError("map: stored layers need a width and height of at least 1");
    if (!layers.is_array() || layers.size() != 3) throw BuildError("map.layers: \"none\" or three layers");
    spec.layers.emplace();
    for (size_t l = 0; l < 3; ++l)
      (*spec.layers)[l] = ParseLayer(layers[l], spec.width, spec.height, "map.layers[" + std::to_string(l) + "]");
  }
  const json events = d.value("events", json::array());
  if (!events.is_array()) throw BuildError("map.events: expected a list");
  for (size_t i = 0; i < events.size(); ++i)
    spec.events.push_back(ParseEvent(events[i], "map.events[" + std::to_string(i) + "]"));
  spec.eventCount = OptionalCount(d, "event_count", "map");
  return spec;
}

std::vector<uint8_t> BuildMapFile(const MapDescription& spec) {
  ByteWriter w;
  // Set before the first string, so that the map name, event names and page texts are all written
  // under the same setting.
  w.utf8 = spec.envelope.utf8;
  w.I32(0);
  w.U8(spec.version);
  w.String(spec.name);
  w.I32(spec.tileset);
  w.I32(spec.width);
  w.I32(spec.height);
  w.I32(spec.eventCount.value_or(static_cast<int32_t>(spec.events.size())));
  // The layers follow each other without lengths of their own, so a reader has to derive them from
  // the size: a 20 by 15 map stores 3 * 300 = 900 numbers. Callers that fill the structs
  // themselves must give each layer width * height tiles.
  if (spec.layers) {
    for (const auto& layer : *spec.layers)
      for (int32_t tile : layer) w.I32(tile);
  } else {
    // This single value takes the place of all three layers, and the events follow directly after
    // it.
    w.I32(MAP_NO_TILE_BLOCK);
  }
  for (const auto& e : spec.events) WriteEvent(w, e);
  w.U8(0x66);  // closing byte, not read
  return WrapEnvelope(DataFileKind::Map, w.bytes, spec.envelope);
}

std::vector<uint8_t> BuildMapFile(const json& description) { return BuildMapFile(ParseMap(description)); }

// The file is read twice: raw, for the header fields as they are stored, and through OpenDataFile,
// which leaves the body to parse in the shared DataCursor. If opening fails, the result still has
// the envelope, with "loaded" set to false.
json DumpMapFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot be opened");
  const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json out = {{"format", "map"}, {"envelope", EnvelopeJson(raw)}};
  if (OpenDataFile(DataFileKind::Map, path) != DataFileLoad::Ok) {
    CloseDataFile();
    out["loaded"] = false;
    return out;
  }
  // A reference into DataCursor and not a copy, so it may be used only until CloseDataFile.
  const std::vector<uint8_t>& plain = DataCursor.buffer;
  const size_t bodyAt = static_cast<size_t>(DataCursor.position);
  RecordReader r(plain.data(), plain.size(), bodyAt, DataCursor.utf8 != 0);
  r.convert = ConvertGameText;
  r.asciiKept = LocaleKeepsAscii(CurrentLocaleName());
  Data_MapFile map;
  // A failed read does not end the dump; the fields below then show what map holds at that point.
  out["loaded"] = ReadMapFileBody(map, r);
  // Judged here rather than by the runtime's check, which moves a damaged file aside.
  const DataFileLayout& layout = LayoutOfDataFile(DataFileKind::Map);
  const uint8_t seeds[3] = {raw[layout.seedPos[0]], raw[layout.seedPos[1]], raw[layout.seedPos[2]]};
  // The sum runs from the start of the body to where the reader stopped, so ReadMapFileBody has to
  // come first; min keeps the end inside the buffer. It is compared with the check byte of the raw
  // file. With all seeds zero the answer is "none", whatever that byte holds.
  out["checksum"] = AllSeedsZero(3, seeds) ? "none"
                    : SumBytes8(plain.data(), bodyAt, std::min(r.pos, plain.size())) == raw[layout.checkPos] ? "ok"
                                                                                                        : "bad";
  // The version follows the four-byte number that opens the body, hence offset 4. The letters e
  // and f are given as text and other values as numbers, both of which VersionOf accepts.
  if (plain.size() > bodyAt + 4) {
    const uint8_t version = plain[bodyAt + 4];
    out["version"] = version == 'e' || version == 'f' ? json(std::string(1, static_cast<char>(version))) : json(version);
  }
  CloseDataFile();
  out["name"] = map.info.name;
  out["tileset"] = map.info.tilesetNumber;
  out["width"] = map.info.width;
  out["height"] = map.info.height;
  out["layers"] = LayersToJson(map);
  json events = json::array();
  for (const auto& e : map.events) {
    json pages = json::array();
    for (const auto& p : e.pages) pages.push_back(PageToJson(p));
    events.push_back({{"id", e.id}, {"name", e.name.str()}, {"x", e.x}, {"y", e.y}, {"pages", pages}});
  }
  out["events"] = events;
  return out;
}

}  // namespace gamebuild
