/*
 * Holds the tables that lay out the screen, character, map zoom and picture records of a save. An
 * entry joins the name used in the JSON with its stored form, the first version that has it and
 * the value written when the description gives none. The writers in save_sections.cpp walk a table
 * from top to bottom, skip what Holds() refuses for the version and write the rest, so the order
 * of entries is the order of bytes in the file. Moving, adding or retyping an entry shifts
 * everything behind it. Each table is built on the first call and shared by reference afterwards.
 */
#include "save_section_fields.h"

#include <cstring>

namespace gamebuild::save_layout {

using nlohmann::json;

// The screen section in file order, each field with the version that added
// it and what a fresh game saves.
const std::vector<Field>& ScreenFields() {
  // Built by a lambda that is called on the spot, so that loops can add the repetitive fields
  // while the finished table stays const.
  static const std::vector<Field> fields = [] {
    // Version 0 means that no save is too old for the field. The fresh value goes through the same
    // WriteField checks as a given one, so it must suit the kind: whole numbers for U8, I16 and
    // I32, a list for the list kinds.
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
    // Nine int16 values, 18 bytes, grouped by state and not by channel: the three current values,
    // then the three targets, then the three starts.
    for (const char* n : {"tone_r", "tone_g", "tone_b", "tone_target_r", "tone_target_g", "tone_target_b",
                          "tone_start_r", "tone_start_g", "tone_start_b"})
      f.push_back({n, Kind::I16, 0, 0});
    // Counter and duration start at -1 where the components above start at 0, so they are added
    // outside the loop. The flash fields below follow the same pattern, with just one set of
    // components.
    f.push_back({"tone_counter", Kind::I16, 0, -1});
    f.push_back({"tone_duration", Kind::I16, 0, -1});
    for (const char* n : {"flash_r", "flash_g", "flash_b"}) f.push_back({n, Kind::I16, 0, 0});
    f.push_back({"flash_counter", Kind::I16, 0, -1});
    f.push_back({"flash_duration", Kind::I16, 0, -1});
    // From here to the end of the table the versions never decrease, so the section of an older
    // save is the beginning of a newer one. Version 99, for instance, stops after mouse_input. The
    // exception is spare_before_scroll: its kind Skip4 makes Holds() ignore the version given here
    // and keep the field up to version 96 only. A new field of a later version belongs at the end,
    // not beside related names.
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
    // Adds 24 int32 fields, 96 bytes, in four groups of six: the targets of stage1 and stage2,
    // then the starts of stage1 and stage2. The first group is stage1_color_target_r, _g and _b,
    // stage1_blur_target, stage1_color_counter and stage1_blur_counter. Swapping the two loops
    // would keep the names but change the file order.
    for (const char* part : {"target", "start"})
      for (const char* stage : {"stage1", "stage2"}) {
        const std::string p = std::string(stage) + "_";
        // Compares the characters, since part is a plain pointer. The target groups end with the
        // counters, the start groups with the totals.
        const bool target = std::strcmp(part, "target") == 0;
        for (const std::string& n :
             {p + "color_" + part + "_r", p + "color_" + part + "_g", p + "color_" + part + "_b",
              p + "blur_" + part, p + "color_" + (target ? "counter" : "total"),
              p + "blur_" + (target ? "counter" : "total")})
          f.push_back({n, Kind::I32, 137, 0});
      }
    // Kept apart from the list above because the generated fields of version 137 lie between them
    // in the file. The texts here belong to saves from version 138 on, which is past the change at
    // 111, so they are written with int32 counts.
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

// Used for the player, for each follower and for each event. WritePlayer adds the follower and
// step data behind this record; for followers and events the record is the whole entry.
const std::vector<Field>& CharacterFields() {
  // The fresh values describe the player: a record without an id is written with -2, so events and
  // followers should name their own. An empty route object is not an empty field: WriteRoute fills
  // it with its defaults, six bytes and an int32 count of 0, 10 bytes for each of the two routes.
  // The versions never decrease here either, so new fields go at the end.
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

// Eleven int32 values, 44 bytes. They carry version 0 because WriteMap decides for the table as a
// whole and writes it from version 114 on.
const std::vector<Field>& ZoomFields() {
  static const std::vector<Field> fields = {
      {"target_x", Kind::I32, 0, 0}, {"start_x", Kind::I32, 0, 0},   {"target_y", Kind::I32, 0, 0},
      {"start_y", Kind::I32, 0, 0},  {"target", Kind::I32, 0, 100},  {"start", Kind::I32, 0, 100},
      {"duration", Kind::I32, 0, 0}, {"remaining", Kind::I32, 0, 0}, {"x", Kind::I32, 0, 0},
      {"y", Kind::I32, 0, 0},        {"zoom", Kind::I32, 0, 100},
  };
  return fields;
}

// A picture in file order, each field with the version that added it and the
// value of a picture that was never shown. Grouped values keep the file's
// order; the effect groups are named after the effect kinds that write them.
const std::vector<Field>& PictureFields() {
  // The length of a fresh list is part of the layout. I32Array stores no count, so a list of four
  // here means exactly four int32 in the file, and WriteField refuses a given list of another
  // length.
  const json zeros4 = json::array({0, 0, 0, 0}), zeros6 = json::array({0, 0, 0, 0, 0, 0});
  // Three values of -1, used for shown_by and moved_by.
  const json none3 = json::array({-1, -1, -1});
  // 100, 100, 100 on the effect's 0..200 scale, packed.
  constexpr int32_t kNeutralTint = 0x646464;
  // Unlike the other tables this one isn't sorted by version: shown_by and moved_by came with 115
  // but lie behind effect_7 (116) and effect_10 (117). A save of version 115 therefore goes
  // straight from effect_5_6 to shown_by. Sorting the entries would break the layout of saves from
  // version 116 on. A picture of version 104 ends after colour_start, since the effects begin with
  // 105.
  static const std::vector<Field> fields = {
      {"id", Kind::I32, 0, -1},
      {"erasing", Kind::U8, 0, 0},
      {"erased", Kind::U8, 0, 0},
      {"anchor", Kind::I16, 0, 0},
      {"string_picture", Kind::U8, 0, 0},
      {"frame_or_shape", Kind::U8, 0, 0},
      {"text", Kind::Text16, 0, ""},
      {"x", Kind::I32, 0, 0},
      {"y", Kind::I32, 0, 0},
      {"columns", Kind::I32, 0, 1},
      {"rows", Kind::I32, 0, 1},
      {"pattern", Kind::I32, 0, 1},
      {"opacity", Kind::I32, 0, 0},
      {"blend", Kind::I32, 0, 0},
      {"frames_remaining", Kind::I32, 0, 0},
      {"transition_length", Kind::I32, 0, 0},
      {"zoom_x", Kind::I32, 0, 100},
      {"zoom_y", Kind::I32, 0, 100},
      {"angle", Kind::I32, 0, 0},
      {"colour", Kind::I32Array, 0, json::array({0, 0, 0})},
      {"colour_start", Kind::I32Array, 0, json::array({0, 0, 0})},
      {"effect_1", Kind::I32Array, 105, json::array({kNeutralTint, kNeutralTint, 0, 0})},
      {"effect_2", Kind::I32Array, 105, zeros6},
      {"effect_4", Kind::I32Array, 105, json::array({0, 0, 0, 0, 0, 0, 100, 100})},
      {"scroll_linked", Kind::U8, 107, 0},
      {"tiled_frame", Kind::U8, 114, 0},
      {"free_transform", Kind::U8, 114, 0},
      {"corner_x", Kind::I32Array, 114, zeros4},
      {"corner_y", Kind::I32Array, 114, zeros4},
      {"effect_5_6", Kind::I32Array, 115, zeros4},
      {"effect_7", Kind::I32Array, 116, json::array({0, 0, 0, 0, 0})},
      {"effect_10", Kind::I32Array, 117, zeros6},
      {"shown_by", Kind::I32Array, 115, none3},
      {"moved_by", Kind::I32Array, 115, none3},
      {"shape_kind", Kind::I32, 118, -1},
      {"shape_parameter", Kind::I32, 118, -1},
      {"filled", Kind::I32, 118, 1},
      {"effect_11", Kind::I32Array, 129, zeros6},
      {"effect_12", Kind::I32Array, 129, json::array({100, 100, 100, 100, 0, 0})},
      {"effect_13", Kind::I32Array, 129, zeros4},
      {"nearest_neighbour", Kind::I32, 129, 0},
      {"effect_14", Kind::I32Array, 129, zeros4},
      {"movie_position", Kind::I32, 135, -1},
      {"movie_state", Kind::I32, 135, -1},
      {"movie_loops", Kind::I32, 135, 0},
      {"movie_volume", Kind::I32, 135, 100},
      {"movie_speed", Kind::I32, 135, 100},
      {"filters", Kind::IntRows, 137, json::array()},
      {"mask", Kind::I32, 137, 0},
      {"capture_kind", Kind::I32, 137, 0},
      {"cut", Kind::I32, 137, 0},
      {"cut_x", Kind::I32, 137, 0},
      {"cut_width", Kind::I32, 137, 0},
      {"cut_y", Kind::I32, 137, 0},
      {"cut_height", Kind::I32, 137, 0},
  };
  return fields;
}

}  // namespace gamebuild::save_layout
