// The one place where start-up connects the layers: every hook through which
// a lower layer calls up, and every command handler. The real game and the
// tests wire the program with the same function.
#pragma once

#include <string>
#include <vector>

void InstallGameHooks();

// The hooks and links that are not set (each named "struct.entry" or by its
// role); empty once InstallGameHooks has run.
std::vector<std::string> UnsetGameHooks();

// Every hook InstallGameHooks sets, unset again (program load).
void ClearGameHooks();
