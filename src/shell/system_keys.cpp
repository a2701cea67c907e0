// Stand-in until the system keys and the debug window are built: the F-keys
// and the print-screen key do nothing and no debug window opens.
#include "shell/system_keys.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kSystemKeys[] = "system keys and debug window";
}  // namespace

void HandleSystemKeys() { NoteNotBuilt(kSystemKeys, "HandleSystemKeys"); }
void OpenDebugWindow() { NoteNotBuilt(kSystemKeys, "OpenDebugWindow"); }
void CloseDebugWindow() {}
void RefreshDebugWindow() {}
