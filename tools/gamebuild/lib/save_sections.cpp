#include "save_sections.h"

#include <cctype>
#include <cstring>
#include <string>

#include "gamebuild.h"

namespace gamebuild {
namespace {

using nlohmann::json;

// Below this version every text of a save is int16-counted.
constexpr int kVersionInt32Texts = 111;
// At or below this version the screen section holds 4 more bytes before
// the camera lock.
constexpr int kVersionExtraBeforeScroll = 96;
// The versions that added parts of the map and player sections.
constexpr int kVersionFlagWords32 = 100;
constexpr int kVersionMapLayers = 105;
constexpr int kVersionMapZoom = 114;
constexpr int kVersionFifteenNames = 115;
constexpr int kVersionAllNames = 138;
constexpr int kVersionPixelHistory = 138;
constexpr uint8_t kDatabaseMarker = 0x6F;
constexpr int kFreshFollowers = 5;

// The little-endian items of a save section.
struct SectionBytes {
  std::vector<uint8_t> bytes;
  void WriteByte(uint8_t v) { bytes.push_back(v); }
  void WriteInt16(int16_t v) { WriteBytes(&v, 2); }
  void WriteInt32(int32_t v) { WriteBytes(&v, 4); }
  void WriteBytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  void WriteString(const std::string& s) {
    WriteInt32(static_cast<int32_t>(s.size() + 1));
    WriteBytes(s.c_str(), s.size() + 1);
  }
  void WriteString16(const std::string& s, const std::string& what) {
    if (s.size() > 32766) throw BuildError(what + ": longer than an int16 count holds");
    WriteInt16(static_cast<int16_t>(s.size() + 1));
    WriteBytes(s.c_str(), s.size() + 1);
  }
};

enum class Kind { U8, I16, I32, F32, Text16, Text, TextList, Text16List, IntList, Skip4, Route };

struct Field {
  std::string name;
  Kind kind;
  int since;  // the first version that holds the field
  json fresh;
};

// The screen section in file order, each field with the version that added
// it and what a fresh game saves.
const std::vector<Field>& ScreenFields() {
  static const std::vector<Field> fields = [] {
    std::vector<Field> f = {
        {"spare_flag1", Kind::U8, 0, 0},          {"spare_flag2", Kind::U8, 0, 0},
        {"play_time_seconds", Kind::I32, 0, 0},   {"spare_value", Kind::I32, 0, 0},
        {"current_bgm", Kind::I32, 0, -1},        {"current_bgs", Kind::I32, 0, -1},
        {"speed_factor", Kind::F32, 0, 1.0},      {"frame_skip_level", Kind::I32, 0, 0},
        {"face_number", Kind::I32, 0, 0},         {"message_x", Kind::I32, 0, -1},
        {"message_y", Kind::I32, 0, -1},          {"choice_x", Kind::I32, 0, -1},
        {"choice_y", Kind::I32, 0, -1},           {"choice_decide_se", Kind::I32, 0, -1},
        {"choice_move_se", Kind::I32, 0, -1},     {"choice_cancel_se", Kind::I32, 0, -1},
        {"next_choice_row", Kind::I32, 0, 0},
    };
    for (const char* n : {"tone_r", "tone_g", "tone_b", "tone_target_r", "tone_target_g", "tone_target_b",
                          "tone_start_r", "tone_start_g", "tone_start_b"})
      f.push_back({n, Kind::I16, 0, 0});
    f.push_back({"tone_counter", Kind::I16, 0, -1});
    f.push_back({"tone_duration", Kind::I16, 0, -1});
    for (const char* n : {"flash_r", "flash_g", "flash_b"}) f.push_back({n, Kind::I16, 0, 0});
    f.push_back({"flash_counter", Kind::I16, 0, -1});
    f.push_back({"flash_duration", Kind::I16, 0, -1});
    const std::vector<Field> rest = {
        {"base_font_size", Kind::I32, 0, 0},
        {"panorama_number", Kind::I32, 0, -1},
        {"panorama_speed_x", Kind::I32, 0, 0},
        {"panorama_speed_y", Kind::I32, 0, 0},
        {"fog_number", Kind::I32, 0, -1},
        {"fog_speed_x", Kind::I32, 0, 0},
        {"fog_speed_y", Kind::I32, 0, 0},
        {"fog_blend", Kind::I32, 0, 0},
        {"fog_opacity", Kind::I32, 0, 255},
        {"move_during_events", Kind::U8, 0, 0},
        {"hero_shadow", Kind::I16, 0, 0},
        {"key_repeat_first", Kind::I32, 0, 16},
        {"key_repeat_next", Kind::I32, 0, 5},
        {"pause_cursor_x", Kind::I16, 0, 0},
        {"pause_cursor_y", Kind::I16, 0, 0},
        {"keyboard_input_x", Kind::I16, 0, 0},
        {"keyboard_input_y", Kind::I16, 0, 0},
        {"message_speed", Kind::I32, 0, 120},
        {"picture_text_speed", Kind::I32, 0, 1000000},
        {"message_display_wait", Kind::I32, 0, 1},
        {"show_choice_frame", Kind::U8, 0, 1},
        {"spare_before_scroll", Kind::Skip4, 0, 0},
        {"scroll_locked", Kind::I32, 0, 0},
        {"text_shadow", Kind::I32, 98, 0},
        {"mouse_input", Kind::I32, 98, 0},
        {"transition_image", Kind::I32, 100, -1},
        {"transition_value", Kind::I32, 100, 20},
        {"transition_flag", Kind::U8, 100, 0},
        {"party_members", Kind::TextList, 100, json::array()},
        {"follower_shadows", Kind::IntList, 100, json::array({-1, -1, -1, -1, -1})},
        {"choice_cursor_mode", Kind::I32, 100, 0},
        {"panorama_mode", Kind::I32, 100, 0},
        {"fog_mode", Kind::I32, 100, 0},
        {"repeat_decide_key", Kind::I32, 100, 0},
        {"repeat_cancel_key", Kind::I32, 100, 0},
        {"decide_key", Kind::I32, 101, 144},
        {"decide_pad_button", Kind::I32, 101, 0x10},
        {"cancel_key", Kind::I32, 101, 145},
        {"cancel_pad_button", Kind::I32, 101, 0x20},
        {"sub_key", Kind::I32, 101, 146},
        {"sub_pad_button", Kind::I32, 101, 0x40},
        {"follower_spacing", Kind::I16, 102, 2},
        {"message_prefix", Kind::Text16, 103, ""},
        {"message_suffix", Kind::Text16, 103, ""},
        {"elapsed_frames", Kind::I32, 104, 0},
        {"bgm_volume_correction", Kind::I32, 106, 100},
        {"bgs_volume_correction", Kind::I32, 106, 100},
        {"se_volume_correction", Kind::I32, 106, 100},
        {"current_bgm_file", Kind::Text16, 108, ""},
        {"bgm_volume", Kind::I32, 108, 0},
        {"bgm_tempo", Kind::I32, 108, 0},
        {"bgm_loop", Kind::I32, 108, 0},
        {"current_bgs_file", Kind::Text16, 108, ""},
        {"bgs_volume", Kind::I32, 108, 0},
        {"bgs_tempo", Kind::I32, 108, 0},
        {"bgs_loop", Kind::I32, 108, 0},
        {"panorama_file", Kind::Text16, 109, ""},
        {"fog_file", Kind::Text16, 109, ""},
        {"mouse_pointer_shown", Kind::U8, 109, 1},
        {"followers_shown", Kind::U8, 110, 1},
        {"spare_text1", Kind::Text16, 119, ""},
        {"spare_text3", Kind::Text16, 119, ""},
        {"spare_text2", Kind::Text16, 119, ""},
        {"sys_var49", Kind::I32, 121, 0},
        {"keyboard_input_antialias", Kind::I32, 122, 1},
        {"sys_var50", Kind::I32, 124, 0},
        {"ruby_font_size", Kind::I32, 126, 5},
        {"sys_var121", Kind::I32, 128, 0},
        {"smooth_zoom", Kind::I32, 129, 0},
        {"font_thickness", Kind::I32, 129, 5},
        {"next_picture_nearest", Kind::I32, 130, 0},
        {"map_tiles_not_saved", Kind::I32, 131, 0},
        {"diagonal_speed_x", Kind::I32, 132, 100},
        {"diagonal_speed_y", Kind::I32, 132, 100},
        {"hero_centre_x", Kind::I32, 132, 0},
        {"hero_centre_y", Kind::I32, 132, 0},
        {"pov_as_direction", Kind::U8, 134, 1},
        {"stick_as_direction", Kind::U8, 136, 1},
        {"sys_var139", Kind::I32, 137, 1},
        {"effects_on", Kind::I32, 137, 0},
        {"stage1_color_mode", Kind::I32, 137, 0},
        {"stage2_color_mode", Kind::I32, 137, 0},
    };
    f.insert(f.end(), rest.begin(), rest.end());
    for (const char* part : {"target", "start"})
      for (const char* stage : {"stage1", "stage2"}) {
        const std::string p = std::string(stage) + "_";
        const bool target = std::strcmp(part, "target") == 0;
        for (const std::string& n :
             {p + "color_" + part + "_r", p + "color_" + part + "_g", p + "color_" + part + "_b",
              p + "blur_" + part, p + "color_" + (target ? "counter" : "total"),
              p + "blur_" + (target ? "counter" : "total")})
          f.push_back({n, Kind::I32, 137, 0});
      }
    const std::vector<Field> last = {
        {"mask_on_map", Kind::I32, 138, 0},          {"choice_margin_x", Kind::I32, 138, 0},
        {"choice_margin_y", Kind::I32, 138, 0},      {"language_setting", Kind::I32, 138, -1},
        {"title_extra", Kind::Text, 138, ""},        {"font_faces", Kind::TextList, 138, json::array()},
    };
    f.insert(f.end(), last.begin(), last.end());
    return f;
  }();
  return fields;
}

bool Holds(const Field& f, int version) {
  if (f.kind == Kind::Skip4) return version <= kVersionExtraBeforeScroll;
  return version >= f.since;
}

void WriteText(SectionBytes& b, const std::string& s, int version) {
  if (version < kVersionInt32Texts) b.WriteString16(s, "save.sections: a text");
  else b.WriteString(s);
}

int32_t Int(const json& v, const std::string& what) {
  if (!v.is_number_integer()) throw BuildError(what + ": must be an integer");
  return static_cast<int32_t>(v.get<int64_t>());
}

std::string Text(const json& v, const std::string& what) {
  if (!v.is_string()) throw BuildError(what + ": must be a text");
  return v.get<std::string>();
}

const json& ListOf(const json& v, const std::string& what) {
  if (!v.is_array()) throw BuildError(what + ": must be a list");
  return v;
}

void WriteRoute(SectionBytes& b, const json& v, const std::string& what);

void WriteField(SectionBytes& b, const Field& f, const json& v, int version, const std::string& section) {
  const std::string what = section + "." + f.name;
  switch (f.kind) {
    case Kind::Route: WriteRoute(b, v, what); break;
    case Kind::U8: b.WriteByte(static_cast<uint8_t>(Int(v, what))); break;
    case Kind::I16: b.WriteInt16(static_cast<int16_t>(Int(v, what))); break;
    case Kind::I32: b.WriteInt32(Int(v, what)); break;
    case Kind::Skip4: b.WriteInt32(Int(v, what)); break;
    case Kind::F32: {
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
      b.WriteInt16(static_cast<int16_t>(ListOf(v, what).size()));
      for (const json& s : v) b.WriteString16(Text(s, what), what);
      break;
    case Kind::IntList:
      b.WriteInt32(static_cast<int32_t>(ListOf(v, what).size()));
      for (const json& n : v) b.WriteInt32(Int(n, what));
      break;
  }
}

std::vector<uint8_t> FromHex(const json& v, const std::string& what) {
  if (!v.is_string()) throw BuildError(what + ": must be hexadecimal text");
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : v.get<std::string>()) {
    if (c == ' ') continue;
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (d < 0) throw BuildError(what + ": not a hexadecimal digit");
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) throw BuildError(what + ": odd number of hexadecimal digits");
  return out;
}

// Lists of cells whose count is one byte (self variables of events and of
// common events).
void WriteByteCountedCells(SectionBytes& b, const json& list, const std::string& what) {
  if (ListOf(list, what).size() > 255) throw BuildError(what + ": more than 255 cells");
  b.WriteByte(static_cast<uint8_t>(list.size()));
  for (const json& v : list) b.WriteInt32(Int(v, what));
}

void WriteVariables(SectionBytes& b, const json& v, int version) {
  const std::string what = "save.sections.variables";
  if (!v.is_object()) throw BuildError(what + ": must be an object");
  for (const auto& [key, _] : v.items())
    if (key != "seed" && key != "map_self" && key != "arrays" && key != "strings" &&
        key != "common_self_numbers" && key != "common_self_strings")
      throw BuildError(what + ": unknown key " + key);
  b.WriteInt32(Int(v.value("seed", json(0)), what + ".seed"));
  const json maps = v.value("map_self", json::array());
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
    if (ListOf(list, what + ".common_self_strings").size() > 255)
      throw BuildError(what + ".common_self_strings: more than 255 texts");
    b.WriteByte(static_cast<uint8_t>(list.size()));
    for (const json& s : list) WriteText(b, Text(s, what + ".common_self_strings"), version);
  }
}

// Replay codes from the seed on carry an int32 value, the key codes one byte.
constexpr int kFirstInt32ReplayCode = 250;

void WriteReplay(SectionBytes& b, const json& entries) {
  const std::string what = "save.sections.replay";
  b.WriteByte(1);
  b.WriteInt32(static_cast<int32_t>(ListOf(entries, what).size()));
  for (const json& e : entries) {
    if (!e.is_array() || e.size() != 2) throw BuildError(what + ": each entry is [code, value]");
    const int32_t code = Int(e[0], what);
    if (code < 0 || code > 255) throw BuildError(what + ": a code is one byte");
    b.WriteByte(static_cast<uint8_t>(code));
    if (code >= kFirstInt32ReplayCode) b.WriteInt32(Int(e[1], what));
    else b.WriteByte(static_cast<uint8_t>(Int(e[1], what)));
  }
}

void WriteRoute(SectionBytes& b, const json& v, const std::string& what) {
  if (!v.is_object()) throw BuildError(what + ": must be an object");
  for (const char* key : {"animation_speed", "move_speed", "frequency", "move_type", "options", "route_flags"}) {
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
    if (args.size() > 255 || text.size() > 254) throw BuildError(what + ".commands: too many arguments or too long");
    b.WriteByte(static_cast<uint8_t>(Int(c[0], what + ".commands")));
    b.WriteByte(static_cast<uint8_t>(args.size()));
    for (const json& a : args) b.WriteInt32(Int(a, what + ".commands"));
    b.WriteByte(static_cast<uint8_t>(text.size() + 1));
    b.WriteBytes(text.c_str(), text.size() + 1);
  }
}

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
  for (const Field& f : table)
    if (Holds(f, version)) WriteField(b, f, v.contains(f.name) ? v[f.name] : f.fresh, version, what);
}

// A character record (the player, a follower, or the character part of an
// event): each field from the version that added it.
const std::vector<Field>& CharacterFields() {
  static const std::vector<Field> fields = {
      {"id", Kind::I32, 0, -2},
      {"x", Kind::I32, 0, 0},
      {"y", Kind::I32, 0, 0},
      {"altitude", Kind::I32, 0, 0},
      {"erased", Kind::U8, 0, 0},
      {"graphic_number", Kind::I32, 0, -1},
      {"graphic_name", Kind::Text16, 0, ""},
      {"opacity", Kind::I16, 0, 255},
      {"blend_mode", Kind::I16, 0, 0},
      {"direction", Kind::I16, 0, 2},
      {"pattern", Kind::I16, 0, 1},
      {"route_active", Kind::U8, 0, 0},
      {"through", Kind::U8, 0, 0},
      {"current_route", Kind::Route, 0, json::object()},
      {"saved_route", Kind::Route, 0, json::object()},
      {"move_type", Kind::I16, 0, 0},
      {"move_speed", Kind::I16, 0, 3},
      {"frequency", Kind::I16, 0, 6},
      {"animation_speed", Kind::I16, 0, 2},
      {"route_index", Kind::I16, 0, 0},
      {"saved_route_index", Kind::I16, 0, 0},
      {"direction_fix", Kind::U8, 0, 0},
      {"always_on_top", Kind::U8, 0, 0},
      {"turned_to_player", Kind::U8, 0, 0},
      {"reserved", Kind::IntList, 0, json::array()},
      {"walking_animation", Kind::U8, 112, 1},
      {"stepping_animation", Kind::U8, 112, 0},
      {"pulse_color", Kind::I32, 115, 0},
      {"pulse_period", Kind::I32, 115, 0},
      {"pulse_phase", Kind::I32, 115, 0},
      {"pulse_mode", Kind::I32, 115, 0},
      {"step_size", Kind::I32, 120, 1},
      {"fade_target", Kind::I32, 133, 0},
      {"fade_duration", Kind::I32, 133, 0},
      {"fade_remaining", Kind::I32, 133, 0},
      {"layered_chips", Kind::Text16List, 138, json::array()},
      {"cell_override", Kind::I32, 138, 0},
      {"masked", Kind::U8, 138, 0},
      {"pixel_offset_x", Kind::I32, 138, 0},
      {"pixel_offset_y", Kind::I32, 138, 0},
      {"walk_in_place", Kind::I32, 139, 0},
      {"rest_pattern", Kind::I16, 140, 1},
      {"page_direction", Kind::I16, 140, 2},
  };
  return fields;
}

void WriteCharacter(SectionBytes& b, const json& v, int version, const std::string& what) {
  CheckNames(v, CharacterFields(), {}, what);
  WriteFields(b, CharacterFields(), v, version, what);
}

void WritePlayer(SectionBytes& b, const json& v, int version) {
  const std::string what = "save.sections.player";
  CheckNames(v, CharacterFields(), {"followers", "follow_in_step", "stepped", "step_history", "pixel_history"},
             what);
  WriteFields(b, CharacterFields(), v, version, what);
  // A fresh player leads five hidden followers that walk through everything.
  json freshFollowers = json::array();
  for (int i = 0; i < kFreshFollowers; ++i) freshFollowers.push_back({{"id", -3 - i}, {"through", 1}});
  const json followers = v.value("followers", freshFollowers);
  b.WriteInt32(static_cast<int32_t>(ListOf(followers, what + ".followers").size()));
  for (const json& f : followers) WriteCharacter(b, f, version, what + ".followers");
  b.WriteByte(static_cast<uint8_t>(Int(v.value("follow_in_step", json(0)), what + ".follow_in_step")));
  b.WriteByte(static_cast<uint8_t>(Int(v.value("stepped", json(0)), what + ".stepped")));
  const json steps = v.value("step_history", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(steps, what + ".step_history").size()));
  for (const json& s : steps) b.WriteInt32(Int(s, what + ".step_history"));
  if (version < kVersionPixelHistory) return;
  const json pixels = v.value("pixel_history", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(pixels, what + ".pixel_history").size()));
  for (const json& p : pixels) {
    if (!p.is_array() || p.size() != 2) throw BuildError(what + ".pixel_history: each entry is [x, y]");
    b.WriteInt32(Int(p[0], what + ".pixel_history"));
    b.WriteInt32(Int(p[1], what + ".pixel_history"));
  }
}

const std::vector<Field>& ZoomFields() {
  static const std::vector<Field> fields = {
      {"target_x", Kind::I32, 0, 0}, {"start_x", Kind::I32, 0, 0},   {"target_y", Kind::I32, 0, 0},
      {"start_y", Kind::I32, 0, 0},  {"target", Kind::I32, 0, 100},  {"start", Kind::I32, 0, 100},
      {"duration", Kind::I32, 0, 0}, {"remaining", Kind::I32, 0, 0}, {"x", Kind::I32, 0, 0},
      {"y", Kind::I32, 0, 0},        {"zoom", Kind::I32, 0, 100},
  };
  return fields;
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
  if (version >= kVersionMapLayers) {
    const int32_t width = Int(v.value("width", json(0)), what + ".width");
    const int32_t height = Int(v.value("height", json(0)), what + ".height");
    b.WriteInt32(width);
    b.WriteInt32(height);
    const json layers = v.value("layers", json::array());
    if (layers.is_string() && layers.get<std::string>() == "left_out") {
      b.WriteInt32(-1);
    } else {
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
  const size_t names = version < kVersionFifteenNames ? 8 : version < kVersionAllNames ? 16 : 32;
  const json images = v.value("tile_images", json::array());
  if (ListOf(images, what + ".tile_images").size() > names)
    throw BuildError(what + ".tile_images: at most " + std::to_string(names) + " at this version");
  for (size_t i = 0; i < names; ++i) WriteText(b, i < images.size() ? Text(images[i], what) : "", version);
  const json flags = v.value("flag_words", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(flags, what + ".flag_words").size()));
  for (const json& f : flags) {
    if (version < kVersionFlagWords32) b.WriteByte(static_cast<uint8_t>(Int(f, what + ".flag_words")));
    else b.WriteInt32(Int(f, what + ".flag_words"));
  }
  // Events are saved as character records.
  const json events = v.value("events", json::array());
  b.WriteInt32(static_cast<int32_t>(ListOf(events, what + ".events").size()));
  for (const json& e : events) WriteCharacter(b, e, version, what + ".events");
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
  b.WriteByte(kDatabaseMarker);
  b.WriteInt32(static_cast<int32_t>(ListOf(types, what + ".types").size()));
  for (const json& t : types) {
    CheckNames(t, none, {"naming_mode", "item_codes", "rows"}, what + ".types");
    b.WriteInt32(-2);
    b.WriteInt32(Int(t.value("naming_mode", json(0)), what + ".naming_mode"));
    const json codes = t.value("item_codes", json::array());
    b.WriteInt32(static_cast<int32_t>(ListOf(codes, what + ".item_codes").size()));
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
      if (ListOf(n, what + ".rows").size() > numbers || ListOf(s, what + ".rows").size() > texts)
        throw BuildError(what + ".rows: more cells than the type has items");
      for (size_t k = 0; k < numbers; ++k) b.WriteInt32(k < n.size() ? Int(n[k], what + ".rows") : 0);
      for (size_t k = 0; k < texts; ++k) b.WriteString(k < s.size() ? Text(s[k], what + ".rows") : "");
    }
  }
}


// ---- reading back, into the form the builder takes ----------------------------------------------

// The items of a section from `at`; a read past the end throws.
struct SectionReader {
  const std::vector<uint8_t>& bytes;
  size_t at;
  size_t end;
  const char* section = "";

  void Need(size_t n) {
    if (n > end - at) throw BuildError(std::string("save dump: the ") + section + " section is cut short");
  }
  int32_t Read(size_t width) {
    Need(width);
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    at += width;
    if (width == 2) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
  }
  uint8_t Byte() { return static_cast<uint8_t>(Read(1)); }
  int32_t Int16() { return Read(2); }
  int32_t Int32() { return Read(4); }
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
  const int32_t n = r.Count(3);
  for (int32_t i = 0; i < n; ++i) {
    const int code = r.Byte();
    json args = json::array();
    const int argc = r.Byte();
    for (int k = 0; k < argc; ++k) args.push_back(r.Int32());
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
  }
  return nullptr;
}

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
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells * 3 * 4 > static_cast<int64_t>(r.end - r.at))
      throw BuildError("save dump: the map's size is beyond its bytes");
    if (cells > 0) {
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
  m["reserved"] = ReadField(r, Field{"reserved", Kind::IntList, 0, nullptr}, version);
  return m;
}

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
      numbers += code >= 1000 && code <= 1999;
      texts += code >= 2000 && code <= 2999;
    }
    type["item_codes"] = codes;
    json rows = json::array();
    const int32_t nRows = r.Count(4 * (numbers + texts));
    for (int32_t i = 0; i < nRows; ++i) {
      json n = json::array(), s = json::array();
      for (size_t k = 0; k < numbers; ++k) n.push_back(r.Int32());
      for (size_t k = 0; k < texts; ++k) s.push_back(r.Text(kVersionInt32Texts));
      rows.push_back({{"numbers", n}, {"strings", s}});
    }
    type["rows"] = rows;
    types.push_back(type);
  }
  return {{"types", types}};
}

json ReadReplay(SectionReader& r) {
  if (r.Byte() != 1) return nullptr;
  json entries = json::array();
  const int32_t n = r.Count(2);
  for (int32_t i = 0; i < n; ++i) {
    const int code = r.Byte();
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
      SectionReader r{bytes, p, endMark, "database"};
      ReadDatabase(r);
      ReadReplay(r);
      if (r.at == endMark) return p;
    } catch (const BuildError&) {
    }
  }
  throw BuildError("save dump: no reading of the sections after the pictures ends at the end mark");
}
}  // namespace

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
    if (sections.contains(name) && sections.contains(hex))
      throw BuildError(std::string("save.sections: give ") + name + " or " + hex + ", not both");
    if (sections.contains(hex)) {
      const std::vector<uint8_t> bytes = FromHex(sections[hex], "save.sections." + hex);
      b.WriteBytes(bytes.data(), bytes.size());
    } else {
      write(sections.value(name, json::object()));
    }
  };
  section("map", [&](const json& v) { WriteMap(b, v, version); });
  section("screen", [&](const json& v) {
    CheckNames(v, ScreenFields(), {}, "save.sections.screen");
    WriteFields(b, ScreenFields(), v, version, "save.sections.screen");
  });
  section("variables", [&](const json& v) { WriteVariables(b, v, version); });
  section("player", [&](const json& v) { WritePlayer(b, v, version); });
  const json pictures = sections.value("pictures", json(0));
  if (pictures.is_number_integer() && pictures.get<int64_t>() == 0) {
    b.WriteInt16(0);
  } else {
    const std::vector<uint8_t> bytes = FromHex(pictures, "save.sections.pictures");
    b.WriteBytes(bytes.data(), bytes.size());
  }
  section("database", [&](const json& v) { WriteDatabase(b, v); });
  if (sections.contains("replay")) WriteReplay(b, sections["replay"]);
  else b.WriteByte(0);
  return b.bytes;
}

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
  const size_t picturesAt = r.at;
  if (r.Int16() == 0) {
    out["pictures"] = 0;
  } else {
    if (bytes.empty()) throw BuildError("save dump: no end mark");
    const size_t picturesEnd = FindPicturesEnd(bytes, r.at, bytes.size() - 1);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = picturesAt; i < picturesEnd; ++i) hex += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    out["pictures"] = hex;
    r.at = picturesEnd;
  }
  r.section = "database";
  out["database"] = ReadDatabase(r);
  r.section = "replay";
  const json replay = ReadReplay(r);
  if (!replay.is_null()) out["replay"] = replay;
  end = r.at;
  return out;
}

}  // namespace gamebuild
