// The system keys (clipboard, window size and full screen, frame-rate and
// information modes, the test-play overlays, reload, reset and screenshot) and
// the test-play debug window.
#pragma once

// Whether a pass over the system keys may take a screenshot. The screenshot
// notice's own wait passes over the keys again (F11, F12) and must not start
// a second notice inside the first.
enum class ScreenshotStep { Take, Skip };

// Once per frame, after the frame routine; also from the waits of the error
// overlay and of the screenshot notice.
void HandleSystemKeys(ScreenshotStep screenshot = ScreenshotStep::Take);
// F2: the selected choice's text, else the text of the string picture shown
// last in the list, goes to the clipboard without its tokens.
void CopySelectedTextToClipboard();

void OpenDebugWindow();
void CloseDebugWindow();
// Shows the end of the debug log again when it grew since the last refresh.
void RefreshDebugWindow();

// The window maximised (1) or restored (0) by the desktop, the title bar's
// buttons included: F4 and F11 then restore a window the player maximised,
// and screen mode reads it as the virtual full screen it shows.
void MainWindowHook(bool maximised);

// Forgets the Windows-key recovery flag (a fresh process).
void ResetSystemKeysState();
