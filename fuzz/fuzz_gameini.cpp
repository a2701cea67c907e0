// "Game.ini" reader fuzz target: any text gives settings, never a read outside
// the text; what it reads writes back and reads again to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shellstate/game_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Game_IniSettings s;
  int start = 0;
  ParseGameIniText(text, &start, &s);
  // One-character values lie in -9..9, the window mode in -9..99.
  if (s.SoftModeFlag < -9 || s.SoftModeFlag > 9 || s.WindowModeFlag < -9 || s.WindowModeFlag > 99) __builtin_trap();
  // Text values run to the end of their line.
  for (const std::string* t : {&s.Proxy, &s.ProxyPort})
    if (t->find('\n') != std::string::npos) __builtin_trap();
  // Written back and read again, the values stay (unless a text value itself
  // holds "key=" or a NUL, which the file form cannot carry).
  for (const std::string* t : {&s.Proxy, &s.ProxyPort})
    if (t->find('=') != std::string::npos || t->find('\0') != std::string::npos) return 0;
  Game_IniSettings back;
  int startBack = 0;
  ParseGameIniText(FormatGameIniText(start, s.FrameSkip, s), &startBack, &back);
  if (startBack != start || back.SoftModeFlag != s.SoftModeFlag || back.WindowModeFlag != s.WindowModeFlag ||
      back.SEandBGM != s.SEandBGM || back.FrameSkip != s.FrameSkip || back.Proxy != s.Proxy ||
      back.ProxyPort != s.ProxyPort || back.ScreenShotFlag != s.ScreenShotFlag || back.F12_Reset != s.F12_Reset ||
      back.Display_Number != s.Display_Number || back.Old_DirectX_Use != s.Old_DirectX_Use ||
      back.ClipBoard_Use != s.ClipBoard_Use || back.MainText_to_ClipBoard != s.MainText_to_ClipBoard ||
      back.SelectedText_to_ClipBoard_F2 != s.SelectedText_to_ClipBoard_F2)
    __builtin_trap();
  return 0;
}
