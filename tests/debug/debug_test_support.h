// A small test-play game for the system keys and the overlays, and scripted
// input that starts at the next input sample.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/kit.h"
#include "shellstate/game_input.h"
#include "support/game_harness.h"

namespace debugtest {

// A game with the given "Game.dat" settings and nothing running.
inline nlohmann::json QuietGame(nlohmann::json settings = nlohmann::json::object()) {
  return script::Game({}, 10000, std::move(settings));
}

// Script lines "+N press KEY": N counts from the next input sample (1).
inline void ScriptFromNextSample(const std::vector<std::string>& lines) {
  const long long base = static_cast<long long>(KitFramesSampled());
  std::string text;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    text += std::to_string(base + std::stoll(line.substr(1, space - 1))) + line.substr(space) + "\n";
  }
  std::string error;
  if (!LoadKitInputScriptText(text, &error)) throw std::runtime_error(error);
}

// A function key as newly pressed in this frame (with Shift when asked).
inline void PressFunctionKey(int key, bool shift = false) {
  GameInput.functionPressed[key] = 1;
  GameInput.functionHeld[key] = 1;
  GameInput.shiftHeld = shift ? 1 : 0;
}

}  // namespace debugtest
