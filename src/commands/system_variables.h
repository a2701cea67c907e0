// System variables and system strings: values of the screen record, the map,
// the sound and the shell that scripts read and write by number. They reach
// every subsystem, so they live with the handlers; the variable store calls
// them through its links, which start-up points here.
#pragma once

#include <cstdint>
#include <string>

class Game_Variables;

int32_t ReadSystemVariable(Game_Variables& store, int32_t index);
void WriteSystemVariable(Game_Variables& store, int32_t index, int32_t value);
std::string ReadSystemString(Game_Variables& store, int32_t index);
void WriteSystemString(Game_Variables& store, int32_t index, const std::string& text);
const std::string* StoredSystemString(Game_Variables& store, int32_t index);

// What the system variables reach in the program itself: the frame pacing
// (33), the call chain of the running script (string 55) and the screen
// resources after a change of screen mode (138). Start-up points them there.
struct SystemVariableShellHooks {
  void (*setFrameRateMode)(int mode) = nullptr;
  void (*formatRunningCallChain)(std::string& out) = nullptr;
  void (*rebuildScreenResources)() = nullptr;
};
extern SystemVariableShellHooks InstalledSystemVariableShellHooks;

// Forgets the values kept outside the screen record for the whole run (the
// free text slot, the game's clipboard text, the player's clipboard answer):
// at program load only, never at a title point.
void ResetSystemVariables();
