// Builder formats of command lists, common-event records, "CommonEvent.dat"
// and single ".common" files.
#include <fstream>
#include <iterator>

#include "db_writer.h"
#include "picture_command.h"
#include "raw_file.h"
#include "route_json.h"
#include "gamedata/common_event.h"

using nlohmann::json;

namespace gamebuild {
namespace {

// Reads a move route in which each key may be missing and then takes the default beside it. The
// ranges match the single bytes that WriteMoveRoute stores, so the casts lose nothing.
MoveRouteDescription ParseRoute(const json& r) {
  CheckKeys(r, {"move_type", "animation_speed", "move_speed", "frequency", "options", "flags", "commands"}, "route");
  MoveRouteDescription route;
  route.moveType = static_cast<uint8_t>(CheckedInt(r.value("move_type", json(0)), 0, 255, "route.move_type"));
  route.animationSpeed =
      static_cast<uint8_t>(CheckedInt(r.value("animation_speed", json(3)), 0, 255, "route.animation_speed"));
  route.moveSpeed = static_cast<uint8_t>(CheckedInt(r.value("move_speed", json(3)), 0, 255, "route.move_speed"));
  route.frequency = static_cast<uint8_t>(CheckedInt(r.value("frequency", json(3)), 0, 255, "route.frequency"));
  route.options = static_cast<uint8_t>(CheckedInt(r.value("options", json(3)), 0, 255, "route.options"));
  route.flags = static_cast<uint8_t>(CheckedInt(r.value("flags", json(2)), 0, 255, "route.flags"));
  for (const auto& c : r.value("commands", json::array())) {
    // The arguments and the text are optional from the right: [code], [code, [args]] or the full
    // form. A text therefore needs an argument list before it, which may be empty.
    if (!c.is_array() || c.empty() || c.size() > 3) throw BuildError("route command: expected [code, [args], \"text\"]");
    MoveCommandDescription mc;
    mc.code = static_cast<uint8_t>(CheckedInt(c[0], 0, 255, "route command code"));
    if (c.size() > 1)
      for (const auto& a : c[1])
        mc.args.push_back(static_cast<int32_t>(CheckedInt(a, INT32_MIN, INT32_MAX, "route command argument")));
    if (c.size() > 2) mc.text = CheckedText(c[2], "route command text");
    if (mc.args.size() > 255) throw BuildError("route command: at most 255 arguments");
    // The stored length byte counts the closing zero as well, and 254 + 1 = 255 is the most it can
    // hold.
    if (mc.text.size() > 254) throw BuildError("route command: a text of at most 254 bytes");
    route.commands.push_back(std::move(mc));
  }
  return route;
}

// Describes a loaded event in nearly the form ParseCommonEvent reads; the id is extra, since built
// events are numbered by position.
json EventToJson(const Data_CommonEvent& e) {
  json commands = json::array();
  for (const auto& c : e.commands) {
    // The first argument is the command code, which is passed separately, so it is left out here.
    // The test keeps the iterator within a command that has no arguments.
    std::vector<int32_t> rest(c.args.begin() + (c.args.empty() ? 0 : 1), c.args.end());
    // A null route stands for "none" and makes CommandToJson leave the option out.
    commands.push_back(CommandToJson(c.Code(), rest, c.indent, c.Strings().ToVector(),
                                     c.MoveRoute().empty() ? json() : RouteToJson(c.MoveRoute()[0])));
  }
  return {{"id", e.id},
          {"name", e.name},
          {"trigger", e.trigger},
          {"condition_variable", e.conditionVariable},
          {"condition_value", e.conditionValue},
          {"return_cell", e.returnCell},
          {"commands", commands}};
}

}  // namespace

// Accepts a named picture command or the list form. The named form is tried first because it need
// not have the shape that the next check demands.
CommandDescription ParseCommand(const json& c) {
  if (IsNamedPictureCommand(c)) return ParsePictureCommand(c);
  if (!c.is_array() || c.empty() || c.size() > 3) throw BuildError("command: expected [code, [args], {options}]");
  CommandDescription cmd;
  // The code travels as the first argument: [7, [1, 2]] becomes the arguments 7, 1, 2 and is
  // written with a count of 3.
  cmd.args = {static_cast<int32_t>(CheckedInt(c[0], INT32_MIN, INT32_MAX, "command code"))};
  if (c.size() > 1) {
    if (!c[1].is_array()) throw BuildError("command: the arguments are a list");
    for (const auto& a : c[1])
      cmd.args.push_back(static_cast<int32_t>(CheckedInt(a, INT32_MIN, INT32_MAX, "command argument")));
  }
  // The limit is 127 with the code included, hence 126 in the message.
  if (cmd.args.size() > 127) throw BuildError("command: at most 126 arguments after the code");
  if (c.size() > 2) {
    const json& o = c[2];
    CheckKeys(o, {"indent", "strings", "route"}, "command options");
    cmd.indent = static_cast<uint8_t>(CheckedInt(o.value("indent", json(0)), 0, 255, "command indent"));
    for (const auto& s : o.value("strings", json::array())) cmd.strings.push_back(CheckedText(s, "command string"));
    if (cmd.strings.size() > 127) throw BuildError("command: at most 127 strings");
    // An explicit null counts as no route.
    if (o.contains("route") && !o["route"].is_null()) cmd.route = ParseRoute(o["route"]);
  }
  return cmd;
}

// Counterpart of ParseCommand. The named picture form has no place for a route, so it is tried
// only without one, and a null answer falls back to the list form.
json CommandToJson(int32_t code, const std::vector<int32_t>& args, int indent, const std::vector<std::string>& strings,
                   const json& route) {
  if (code == GAMEBUILD_PICTURE_CODE && route.is_null()) {
    json named = PictureCommandToJson(args, indent, strings);
    if (!named.is_null()) return named;
  }
  json c = json::array({code, args});
  json options = json::object();
  // An indent of 0 is left out, as it is what ParseCommand assumes; a command without options
  // stays a two-element list.
  if (indent) options["indent"] = indent;
  if (!strings.empty()) options["strings"] = strings;
  if (!route.is_null()) options["route"] = route;
  if (!options.empty()) c.push_back(options);
  return c;
}

CommonEventDescription ParseCommonEvent(const json& e) {
  CheckKeys(e,
            {"name", "trigger", "condition_variable", "condition_value", "commands", "terminate", "byte_list",
             "byte_list_text", "sections", "return_cell"},
            "common event");
  CommonEventDescription ce;
  ce.name = e.contains("name") ? CheckedText(e["name"], "common event name") : std::string();
  ce.trigger = static_cast<uint8_t>(CheckedInt(e.value("trigger", json(0x20)), 0, 255, "trigger"));
  ce.conditionVariable = static_cast<int32_t>(
      CheckedInt(e.value("condition_variable", json(2000000)), INT32_MIN, INT32_MAX, "condition_variable"));
  ce.conditionValue =
      static_cast<int32_t>(CheckedInt(e.value("condition_value", json(0)), INT32_MIN, INT32_MAX, "condition_value"));
  for (const auto& c : e.value("commands", json::array())) ce.commands.push_back(ParseCommand(c));
  ce.terminate = e.value("terminate", true);
  if (e.contains("byte_list")) {
    // A given list replaces the default one entirely, so an empty list stores a count of 0 and no
    // list text.
    ce.byteList.clear();
    for (const auto& b : e["byte_list"])
      ce.byteList.push_back(static_cast<uint8_t>(CheckedInt(b, 0, 255, "byte_list")));
  }
  ce.byteListText = e.contains("byte_list_text") ? CheckedText(e["byte_list_text"], "byte_list_text") : std::string();
  ce.sections = static_cast<int>(CheckedInt(e.value("sections", json(5)), 1, 5, "sections"));
  ce.returnCell = static_cast<int32_t>(CheckedInt(e.value("return_cell", json(-1)), -1, 99, "return_cell"));
  // Only the fifth section stores the return cell, so with fewer sections the value would be lost.
  if (ce.returnCell != -1 && ce.sections < 5) throw BuildError("common event: a return cell needs all five sections");
  return ce;
}

CommonEventFileDescription ParseCommonEventFile(const json& d) {
  CheckKeys(d, {"path", "format", "version", "trailing", "envelope", "events"}, "common_event");
  // Keys that are absent take defaults here. The order of `events` matters, because positions
  // become the event ids.
  CommonEventFileDescription spec;
  spec.version = static_cast<uint8_t>(CheckedInt(d.value("version", json(0x90)), 0, 255, "version"));
  spec.trailing = static_cast<uint8_t>(CheckedInt(d.value("trailing", json(0x90)), 0, 255, "trailing"));
  spec.envelope = ParseEnvelope(d.value("envelope", json()), DataFileKind::CommonEvent);
  for (const auto& e : d.value("events", json::array())) spec.events.push_back(ParseCommonEvent(e));
  return spec;
}

// The move type comes first in the description but fourth in the file, after the two speeds and
// the frequency.
void WriteMoveRoute(ByteWriter& w, const MoveRouteDescription& r) {
  for (uint8_t b : {r.animationSpeed, r.moveSpeed, r.frequency, r.moveType, r.options, r.flags}) w.U8(b);
  w.I32(static_cast<int64_t>(r.commands.size()));
  for (const auto& mc : r.commands) {
    w.U8(mc.code);
    w.U8(static_cast<uint8_t>(mc.args.size()));
    for (int32_t a : mc.args) w.I32(a);
    // Move-command texts are stored as they stand, never converted.
    w.U8(static_cast<uint8_t>(mc.text.size() + 1));
    w.bytes.insert(w.bytes.end(), mc.text.begin(), mc.text.end());
    w.U8(0);
  }
}

// The count is written ahead of the commands and must include the closing one: three commands with
// `terminate` set give 4.
void WriteCommandList(ByteWriter& w, const std::vector<CommandDescription>& commands, bool terminate) {
  w.I32(static_cast<int64_t>(commands.size() + (terminate ? 1 : 0)));
  auto one = [&w](const CommandDescription& c) {
    w.U8(static_cast<uint8_t>(c.args.size()));
    for (int32_t a : c.args) w.I32(a);
    w.U8(c.indent);
    w.U8(static_cast<uint8_t>(c.strings.size()));
    for (const auto& s : c.strings) w.String(s);
    // One byte tells whether a route follows, and nothing more is stored when it is 0.
    if (!c.route) {
      w.U8(0);
      return;
    }
    w.U8(1);
    WriteMoveRoute(w, *c.route);
  };
  for (const auto& c : commands) one(c);
  // The editor closes every list with a command of code 0, which the readers
  // turn into the end-of-list marker.
  if (terminate) one(CommandDescription());
}

// Writes one event with one to five sections. Each section ends in a marker byte: the next
// section's opening marker if the record goes on, or its own marker again if it stops. Section 2
// opens with 0x8F, so a record of two sections ends in 0x8F, while a longer one has 0x90 there.
void WriteCommonEventRecord(ByteWriter& w, const CommonEventDescription& e, int32_t id) {
  w.U8(0x8E);  // start byte: any value but 0
  w.I32(id);
  w.U8(e.trigger);
  w.I32(e.conditionVariable);
  w.I32(e.conditionValue);
  w.U8(0);
  w.U8(0);
  w.String(e.name);
  WriteCommandList(w, e.commands, e.terminate);
  w.I32(static_cast<int64_t>(e.byteList.size()));
  for (uint8_t b : e.byteList) w.U8(b);
  // The text exists only beside a list that is not empty; otherwise the section marker follows the
  // zero count directly.
  if (!e.byteList.empty()) w.String(e.byteListText);
  if (e.sections == 1) {
    w.U8(0x8E);
    return;
  }
  w.U8(0x8F);
  // Section 2 at its minimum sizes.
  w.I32(11);
  for (int i = 0; i < 11; ++i) w.String("");
  w.I32(10);
  for (int i = 0; i < 10; ++i) w.U8(0);
  w.I32(10);
  for (int i = 0; i < 10; ++i) w.I32(0);
  w.I32(10);
  for (int i = 0; i < 10; ++i) w.I32(0);
  w.I32(5);
  for (int i = 0; i < 5; ++i) w.I32(0);
  if (e.sections == 2) {
    w.U8(0x8F);
    return;
  }
  w.U8(0x90);
  w.I32(0);
  // Unlike the groups above, these 100 strings have no count in front of them.
  for (int i = 0; i < 100; ++i) w.String("");
  if (e.sections == 3) {
    w.U8(0x90);
    return;
  }
  w.U8(0x91);
  w.String("");
  if (e.sections == 4) {
    w.U8(0x91);
    return;
  }
  w.U8(0x92);
  w.String("");
  w.I32(e.returnCell);
  w.U8(0x92);
}

// Numbers the events from 0 by position. The closing byte has to be in the buffer before the
// envelope wraps it.
std::vector<uint8_t> BuildCommonEventDat(const CommonEventFileDescription& spec) {
  ByteWriter w;
  w.utf8 = spec.envelope.utf8;
  w.U8(spec.version);
  w.I32(static_cast<int64_t>(spec.events.size()));
  for (size_t i = 0; i < spec.events.size(); ++i) WriteCommonEventRecord(w, spec.events[i], static_cast<int32_t>(i));
  w.U8(spec.trailing);
  return WrapEnvelope(DataFileKind::CommonEvent, w.bytes, spec.envelope);
}

// A single file has no envelope, version or closing byte. Its first word tells whether the texts
// are UTF-8 or in the given code page, so it must agree with the writer's `utf8` setting.
std::vector<uint8_t> BuildCommonFile(const std::vector<CommonEventDescription>& events, bool utf8, int codePage) {
  ByteWriter w;
  w.utf8 = utf8;
  w.codePage = codePage;
  w.I32(utf8 ? COMMON_FILE_MAGIC_UTF8 : COMMON_FILE_MAGIC_LOCALE);
  w.I32(static_cast<int64_t>(events.size()));
  for (size_t i = 0; i < events.size(); ++i) WriteCommonEventRecord(w, events[i], static_cast<int32_t>(i));
  return w.bytes;
}

// A failed load is reported through "loaded"; whatever events the list holds by then are still
// dumped.
json DumpCommonEventDat(const std::string& path) {
  Data_CommonEventList list;
  const bool ok = LoadCommonEventDataFromPath(list, path);
  json events = json::array();
  for (int32_t i = 0; i < list.Count(); ++i) events.push_back(EventToJson(list[i]));
  return {{"format", "common_event"}, {"loaded", ok}, {"events", events}};
}

json DumpCommonFile(const std::string& path) {
  const std::vector<uint8_t> raw = RawFile(path);
  Data_CommonEventList list;
  // Empties the list, so that the dump shows the events of this file alone.
  list.Resize(0);
  // A negative result marks a failed read.
  const int32_t n = ReadCommonEventFileBytes(raw.data(), raw.size(), 0, list);
  json events = json::array();
  for (int32_t i = 0; i < list.Count(); ++i) events.push_back(EventToJson(list[i]));
  return {{"format", "common_file"}, {"loaded", n >= 0}, {"events", events}};
}

}  // namespace gamebuild
