// The layout of the save sections the builder writes and dumps: the save
// versions that added each part, and the field tables of the screen record,
// character records and map zoom, each field with what a fresh game saves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild::save_layout {

// Below this version every text of a save is int16-counted.
inline constexpr int kVersionInt32Texts = 111;
// At or below this version the screen section holds 4 more bytes before
// the camera lock.
inline constexpr int kVersionExtraBeforeScroll = 96;
// The versions that added parts of the map and player sections.
inline constexpr int kVersionFlagWords32 = 100;
inline constexpr int kVersionMapLayers = 105;
inline constexpr int kVersionMapZoom = 114;
inline constexpr int kVersionFifteenNames = 115;
inline constexpr int kVersionAllNames = 138;
inline constexpr int kVersionPixelHistory = 138;
inline constexpr uint8_t kDatabaseMarker = 0x6F;
inline constexpr int kFreshFollowers = 5;

// Replay codes from the seed on carry an int32 value, the key codes one byte.
inline constexpr int kFirstInt32ReplayCode = 250;

// I32Array: as many int32 as the fresh value lists, without a count.
// IntRows: an int32 count of rows, each an int32 count and its int32 values.
enum class Kind { U8, I16, I32, F32, Text16, Text, TextList, Text16List, IntList, Skip4, Route, I32Array, IntRows };

struct Field {
  std::string name;
  Kind kind;
  int since;  // the first version that holds the field
  nlohmann::json fresh;
};

// The screen section in file order.
const std::vector<Field>& ScreenFields();
// A character record (the player, a follower, or the character part of an
// event).
const std::vector<Field>& CharacterFields();
// The map's zoom state.
const std::vector<Field>& ZoomFields();
// One picture of the picture section; the section is an int16 count of them.
const std::vector<Field>& PictureFields();

// Whether a file of `version` holds the field.
inline bool Holds(const Field& f, int version) {
  if (f.kind == Kind::Skip4) return version <= kVersionExtraBeforeScroll;
  return version >= f.since;
}


}  // namespace gamebuild::save_layout
