#include "shellstate/game_ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "platform/regular_file.h"
#include "gamedata/startup_values.h"

Game_IniSettings GameIniSettings;

namespace {

constexpr char kIniName[] = "Game.ini";
// The hand-edited file is small; a larger one reads as empty.
constexpr int64_t kMaxIniBytes = 16 << 20;

constexpr char kTemplate[] =
    "[DEFAULT]\r\nStart=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ "
    "3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\nF12_Reset=%d\nDisplay_Number=%d\nOld_"
    "DirectX_Use=%d\nClipBoard_Use=%d\nMainText_to_ClipBoard=%d\nSelectedText_to_ClipBoard_F2=%d\n";

// Decimal conversion as the C library's atoi does it on the characters given:
// an optional sign, then digits; no digits give 0. Saturates instead of
// overflowing.
int DecimalValue(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

// The text after the first "key=", or npos.
size_t ValueStart(std::string_view text, std::string_view key) {
  std::string pattern(key);
  pattern += '=';
  const size_t at = text.find(pattern);
  return at == std::string_view::npos ? at : at + pattern.size();
}

void ReadNumber(std::string_view text, const char* key, size_t width, int* out, int fallback) {
  const size_t at = ValueStart(text, key);
  if (at == std::string_view::npos) {
    *out = fallback;
    return;
  }
  *out = DecimalValue(text.substr(at, width));
}

void ReadText(std::string_view text, const char* key, std::string* out) {
  const size_t at = ValueStart(text, key);
  if (at == std::string_view::npos) {
    out->clear();
    return;
  }
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view value = text.substr(at, end - at);
  // The line end written on Windows leaves a CR here; nothing else is cut.
  if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  out->assign(value);
}


std::string ReadIniFile() {
  std::vector<uint8_t> bytes;
  if (!ReadWholeGameFile(ExeFolder + kIniName, bytes, kMaxIniBytes)) return {};
  return std::string(bytes.begin(), bytes.end());
}

// A file that is there but cannot be read (too large, a read error) gave the
// defaults in place of its settings; writing those over it would lose the
// player's file, so it is left alone and the write counts as failed.
bool IniFileUnreadable() {
  std::vector<uint8_t> bytes;
  return ReadWholeGameFileOutcome(ExeFolder + kIniName, bytes, kMaxIniBytes) == GameFileRead::Failed;
}

// Through the atomic writer, so that a failed write leaves the old settings
// intact; the file as it is named on disk ("game.ini" written by a tool
// counts too) is replaced.
bool ReplaceIniFile(const std::string& data) {
  return WriteGameFolderFile(ExeFolder + kIniName, data.data(), data.size()) == AtomicWriteResult::Written;
}

}  // namespace

void ParseGameIniText(std::string_view raw, int* start, Game_IniSettings* s) {
  std::string text;
  text.reserve(raw.size());
  for (char c : raw)
    if (c != ' ') text.push_back(c);
  const Game_IniSettings d;  // the values of a missing key
  int startValue = 0;
  ReadNumber(text, "Start", std::string_view::npos, &startValue, 0);
  if (start) *start = startValue;
  ReadNumber(text, "SoftModeFlag", 1, &s->SoftModeFlag, d.SoftModeFlag);
  ReadNumber(text, "WindowModeFlag", 2, &s->WindowModeFlag, d.WindowModeFlag);
  ReadNumber(text, "SEandBGM", 1, &s->SEandBGM, d.SEandBGM);
  ReadNumber(text, "FrameSkip", 1, &s->FrameSkip, d.FrameSkip);
  ReadText(text, "Proxy", &s->Proxy);
  ReadText(text, "ProxyPort", &s->ProxyPort);
  ReadNumber(text, "ScreenShotFlag", 1, &s->ScreenShotFlag, d.ScreenShotFlag);
  ReadNumber(text, "F12_Reset", 1, &s->F12_Reset, d.F12_Reset);
  ReadNumber(text, "Display_Number", 1, &s->Display_Number, d.Display_Number);
  ReadNumber(text, "Old_DirectX_Use", 1, &s->Old_DirectX_Use, d.Old_DirectX_Use);
  ReadNumber(text, "ClipBoard_Use", 1, &s->ClipBoard_Use, d.ClipBoard_Use);
  ReadNumber(text, "MainText_to_ClipBoard", 1, &s->MainText_to_ClipBoard, d.MainText_to_ClipBoard);
  ReadNumber(text, "SelectedText_to_ClipBoard_F2", 1, &s->SelectedText_to_ClipBoard_F2,
             d.SelectedText_to_ClipBoard_F2);
}

int ReadGameIni(int* start, int* softMode, int* windowMode, int* soundChoice, int* frameSkip) {
  Game_IniSettings& s = GameIniSettings;
  ParseGameIniText(ReadIniFile(), start, &s);
  if (softMode) *softMode = s.SoftModeFlag;
  if (windowMode) *windowMode = s.WindowModeFlag;
  if (soundChoice) *soundChoice = s.SEandBGM;
  if (frameSkip) *frameSkip = s.FrameSkip;
  return 1;
}

std::string FormatGameIniText(int start, int frameSkip, const Game_IniSettings& s) {
  // Text-mode line ends: every LF of the template that does not already follow
  // a CR gets one. The values are left as they are.
  const std::string_view templateText = TranslateText(kTemplate);
  std::string format;
  format.reserve(templateText.size() + 32);
  for (size_t i = 0; i < templateText.size(); ++i) {
    if (templateText[i] == '\n' && (i == 0 || templateText[i - 1] != '\r')) format.push_back('\r');
    format.push_back(templateText[i]);
  }
  std::vector<char> buffer(30000 + s.Proxy.size() + s.ProxyPort.size());
  int n = std::snprintf(buffer.data(), buffer.size(), format.c_str(), start, s.SoftModeFlag, s.WindowModeFlag, s.SEandBGM,
                        frameSkip, s.Proxy.c_str(), s.ProxyPort.c_str(), s.ScreenShotFlag, s.F12_Reset,
                        s.Display_Number, s.Old_DirectX_Use, s.ClipBoard_Use, s.MainText_to_ClipBoard,
                        s.SelectedText_to_ClipBoard_F2);
  if (n < 0) n = 0;
  return std::string(buffer.data(), std::min(static_cast<size_t>(n), buffer.size() - 1));
}

bool WriteGameIni(int start, int frameSkip) {
  Game_IniSettings& s = GameIniSettings;
  if (s.SoftModeFlag == -1) {
    // Keep what the file says about software rendering.
    Game_IniSettings fromFile;
    ParseGameIniText(ReadIniFile(), nullptr, &fromFile);
    s.SoftModeFlag = fromFile.SoftModeFlag;
  }
  if (!IniFileUnreadable() && ReplaceIniFile(FormatGameIniText(start, frameSkip, s))) return true;
  const std::string caption = TranslateText("書き込みエラー");
  ShowKitMessageBox(TranslateText("Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"),
                    caption.c_str(), KIT_MB_OK);
  return false;
}

void ResetGameIniSettings() { GameIniSettings = Game_IniSettings{}; }
