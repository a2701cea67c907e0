// "Game.ini" beside the game: the player's settings (rendering, window mode,
// sound, frame-rate mode, proxy, screenshot and reset keys, display,
// clipboard) and the start flag by which a failed start is noticed. A
// separate configuration tool and the player may edit it by hand.
#pragma once

#include <string>
#include <string_view>

// The settings in force. Fields are named after their keys in the file.
struct Game_IniSettings {
  int SoftModeFlag = 0;     // 1 software rendering
  int WindowModeFlag = 1;   // 1 windowed, 0 full screen (-1 can be read)
  int SEandBGM = 3;         // 0 no sound, 1 sound effects only, 2 music only, 3 both
  int FrameSkip = 0;        // frame-rate mode 0-2
  std::string Proxy;        // proxy host for downloads; "NO" a direct connection
  std::string ProxyPort;
  int ScreenShotFlag = 1;   // the print-screen key saves a screenshot
  int F12_Reset = 1;        // F12 returns to the title
  int Display_Number = 0;   // 1-based display; 0 the display under the mouse cursor
  int Old_DirectX_Use = 0;
  int ClipBoard_Use = 1;    // the clipboard may be used at all
  int MainText_to_ClipBoard = 0;
  int SelectedText_to_ClipBoard_F2 = 0;
  friend bool operator==(const Game_IniSettings&, const Game_IniSettings&) = default;
};

extern Game_IniSettings GameIniSettings;

// The values of a file's text: `start` gets the start flag, `settings` every
// other key. A key that is missing takes the default of a missing file. The
// rules of the file's readers are kept: spaces are removed first; the first
// occurrence of "Key=" anywhere wins; most values are one character,
// WindowModeFlag two, Start a whole number; Proxy and ProxyPort run to the line
// end and lose a trailing CR.
void ParseGameIniText(std::string_view text, int* start, Game_IniSettings* settings);

// Reads ExeFolder + "Game.ini" (a missing or unreadable file reads as empty)
// into the settings in force; the first five values also go to the given
// places (any may be null). Returns 1.
int ReadGameIni(int* start, int* softMode, int* windowMode, int* soundChoice, int* frameSkip);

// The runtime's own part of the file, as a new file holds it: the
// "[DEFAULT]" line and every key, in the template's order (CR LF line ends).
std::string FormatGameIniText(int start, int frameSkip, const Game_IniSettings& settings);

// `existing` (the file's text; empty for none) with the runtime's keys set to
// these values: each key's own line that the reader takes is rewritten in
// its written form (CR LF), and a missing key is added to the "[DEFAULT]" section
// (made first in the file when there is none) after the key before it in the
// template's order, so that an empty text gives FormatGameIniText. Every other
// line stays as it was, with its line end: other sections, keys the runtime
// does not know (a configuration tool's, the game author's), comments.
std::string UpdateGameIniText(std::string_view existing, int start, int frameSkip, const Game_IniSettings& settings);

// Updates ExeFolder + "Game.ini" (UpdateGameIniText) with the given start
// flag and frame-rate mode and every other setting in force, through a
// temporary file renamed over the old one. On failure the old file stays as
// it was and the result is false; a message box says so once for each cause
// (the file cannot be read, the disk is full, it cannot be written) until a
// write succeeds. A file that is there but cannot be read is never replaced.
bool WriteGameIni(int start, int frameSkip);

// Back to the values of program load (tests).
void ResetGameIniSettings();
