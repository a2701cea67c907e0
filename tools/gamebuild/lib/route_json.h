// A move route as the builder's JSON describes it (the dumps of maps and
// common events write it alike).
#pragma once

#include <nlohmann/json.hpp>

#include "gamedata/event_command.h"

namespace gamebuild {

inline nlohmann::json RouteToJson(const Data_MoveRoute& r) {
  nlohmann::json commands = nlohmann::json::array();
  for (const auto& c : r.commands) commands.push_back(nlohmann::json::array({c.code, c.args, c.text}));
  return {{"move_type", r.moveType}, {"animation_speed", r.animationSpeed}, {"move_speed", r.moveSpeed},
          {"frequency", r.frequency}, {"options", r.options},               {"flags", r.routeFlags},
          {"commands", commands}};
}

}  // namespace gamebuild
