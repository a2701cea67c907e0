// A game that counts its starts and restarts itself, for the tests of the
// restart: each start reads the count saved in slot 1 into V0, adds one and
// saves it back; below `starts` starts the game restarts itself, then it ends.
#pragma once

#include <filesystem>
#include <string>

#include "support/game_harness.h"

inline void BuildGameThatRestartsItself(const std::filesystem::path& game, int starts,
                                        const std::string& dataFolder = "Data",
                                        const nlohmann::json& settings = nlohmann::json::object()) {
  using script::Command;
  using script::kVariable0;
  using script::SetVariable;
  const int32_t startsDone = kVariable0 + 99;
  BuildGameFolder(script::Game({script::AutoStartOnce(
                                   {
                                       SetVariable(startsDone, 1),
                                       Command(221, {kVariable0, 1, kVariable0}),
                                       SetVariable(kVariable0, 1, 0, 1),
                                       Command(222, {kVariable0, 1, kVariable0}),
                                       Command(111, {1, kVariable0, starts, 0x10 | 4}),  // V0 < starts
                                       Command(401, {1}, 0),
                                       Command(1001, {}, 1),
                                       Command(499, {}, 0),
                                       script::EndGame(),
                                   },
                                   startsDone)},
                               10000, settings),
                  game);
  if (dataFolder != "Data") std::filesystem::rename(game / "Data", game / dataFolder);
}
