// The system keys (screenshot, F-keys, reset) and the test-play debug window.
#pragma once

// Once per frame, after the frame routine.
void HandleSystemKeys();
void OpenDebugWindow();
void CloseDebugWindow();
// Shows the debug log again when the debug window asked for it.
void RefreshDebugWindow();
