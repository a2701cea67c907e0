// A character as the interpreter core and the variable store name it: a map
// event of the current map, or a member of the party (0 the player, 1.. the
// followers). The map world, built above them, resolves it to its character;
// this layer never holds a character itself.
#pragma once

#include <cstdint>

struct CharacterRef {
  enum class Group : uint8_t { kNone, kMapEvent, kPartyMember };
  Group group = Group::kNone;
  int32_t id = 0;  // the map event's id, or the party index
  bool empty() const { return group == Group::kNone; }
};
