#include "shellstate/game_ini.h"
#include "shellstate/game_ini_for_tests.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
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

// The text a write updates: empty for a missing file. Nothing for a file
// that is there but cannot be read (too large, a read error): it gave the
// defaults in place of its settings, and writing those over it would lose the
// player's file, so it is left alone and the write counts as failed.
std::optional<std::string> ReadIniFileToUpdate() {
  std::vector<uint8_t> bytes;
  if (ReadWholeGameFileOutcome(ExeFolder + kIniName, bytes, kMaxIniBytes) == GameFileRead::Failed) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

// Through the atomic writer, so that a failed write leaves the old settings
// intact; the file as it is named on disk ("game.ini" written by a tool
// counts too) is replaced.
AtomicWriteResult ReplaceIniFile(const std::string& data) {
  return WriteGameFolderFile(ExeFolder + kIniName, data.data(), data.size());
}

// Why a write failed. A run writes the file at start, after a good start and
// at exit: a folder that refuses the first write refuses the others alike,
// and the player is told once per cause, not at each write. A write that
// succeeds in between makes a later failure news again.
enum class IniWriteFailure : unsigned { None = 0, Unreadable = 1, NoSpace = 2, CannotWrite = 4 };
unsigned g_failuresSaid = 0;  // the IniWriteFailure bits already told

IniWriteFailure WrittenOrWhyNot(AtomicWriteResult result) {
  switch (result) {
    case AtomicWriteResult::Written: return IniWriteFailure::None;
    case AtomicWriteResult::NoSpace: return IniWriteFailure::NoSpace;
    default: return IniWriteFailure::CannotWrite;
  }
}

bool FirstOfItsCause(IniWriteFailure failure) {
  const unsigned bit = static_cast<unsigned>(failure);
  const bool first = (g_failuresSaid & bit) == 0;
  g_failuresSaid |= bit;
  return first;
}

// ---- updating a file's text ------------------------------------------------
// The runtime's keys are updated where the reader finds them and the missing
// ones added to its "[DEFAULT]" section, each line of the runtime's with the
// CR LF it writes; every other line (other sections, keys of a configuration
// tool or of the game's author, comments) stays as it was, in its place and
// with its own line end.

constexpr char kSectionLine[] = "[DEFAULT]";
// The runtime's keys, in the template's order.
constexpr const char* kKeys[] = {"Start",          "SoftModeFlag",   "WindowModeFlag",  "SEandBGM",
                                 "FrameSkip",      "Proxy",          "ProxyPort",       "ScreenShotFlag",
                                 "F12_Reset",      "Display_Number", "Old_DirectX_Use", "ClipBoard_Use",
                                 "MainText_to_ClipBoard",            "SelectedText_to_ClipBoard_F2"};
constexpr char kNewLineEnd[] = "\r\n";

struct IniLine {
  std::string text;
  std::string end;  // "\r\n", "\n", or empty for a last line without one
};

std::vector<IniLine> SplitIniLines(std::string_view text) {
  std::vector<IniLine> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    IniLine out{std::string(line), lf == std::string_view::npos ? "" : "\n"};
    if (!out.end.empty() && !out.text.empty() && out.text.back() == '\r') {
      out.text.pop_back();
      out.end = kNewLineEnd;
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

std::string JoinIniLines(const std::vector<IniLine>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i].text;
    // A last line without its end gets one once lines follow it.
    text += lines[i].end.empty() && i + 1 < lines.size() ? kNewLineEnd : lines[i].end;
  }
  return text;
}

std::string WithoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

// The written form of each key's line, taken from the template in the message
// language (the comment after SEandBGM differs by language). A value cannot
// reach past its line end, as the reader would not take it.
std::vector<std::string> TemplateKeyLines(int start, int frameSkip, const Game_IniSettings& settings) {
  const std::string text = FormatGameIniText(start, frameSkip, settings);
  std::vector<std::string> lines;
  for (const char* key : kKeys) {
    const size_t at = text.find(kNewLineEnd + std::string(key) + "=");
    if (at == std::string::npos) {
      lines.push_back(std::string(key) + "=");
      continue;
    }
    const size_t from = at + 2;
    lines.push_back(text.substr(from, text.find(kNewLineEnd, from) - from));
  }
  return lines;
}

bool IsSectionLine(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  return first != std::string::npos && text[first] == '[' && text[last] == ']';
}

bool IsRuntimeSectionLine(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }), text.end());
  return text.size() == sizeof kSectionLine - 1 &&
         std::equal(text.begin(), text.end(), kSectionLine,
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// The first line before `limit` that is `key`'s own: "key=" once spaces are
// removed, with nothing but tabs before it. -1 when there is none.
int KeyLine(const std::vector<IniLine>& lines, const std::string& key, size_t limit) {
  const std::string pattern = key + "=";
  for (size_t i = 0; i < limit; ++i) {
    const std::string text = WithoutSpaces(lines[i].text);
    const size_t own = text.find_first_not_of('\t');
    if (own != std::string::npos && text.compare(own, pattern.size(), pattern) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The line after the "[DEFAULT]" line; a file without one gets it first.
// The line is the runtime's own and ends as it writes lines.
size_t RuntimeSectionStart(std::vector<IniLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsRuntimeSectionLine(lines[i].text)) continue;
    lines[i].end = kNewLineEnd;
    return i + 1;
  }
  lines.insert(lines.begin(), IniLine{kSectionLine, kNewLineEnd});
  return 1;
}

// The line that starts the next section after line `start`, or the end.
size_t SectionEnd(const std::vector<IniLine>& lines, size_t start) {
  for (size_t i = start; i < lines.size(); ++i)
    if (IsSectionLine(lines[i].text)) return i;
  return lines.size();
}

}  // namespace

std::string UpdateGameIniText(std::string_view existing, int start, int frameSkip, const Game_IniSettings& settings) {
  // A byte-order mark a text editor put first stays first.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const bool marked = existing.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  if (marked) existing.remove_prefix(kByteOrderMark.size());
  std::vector<IniLine> lines = SplitIniLines(existing);
  const std::vector<std::string> keyLines = TemplateKeyLines(start, frameSkip, settings);
  const size_t section = RuntimeSectionStart(lines);
  // The reader takes a key's first line anywhere in the file: a key's line
  // up to the end of the runtime's section is the setting and is rewritten.
  // One only a later section holds is another program's; the key added to
  // the runtime's section comes before it. A missing key goes after the key
  // before it in the template's order, so that a file the runtime wrote
  // keeps that order.
  size_t next = section;
  for (size_t k = 0; k < std::size(kKeys); ++k) {
    const int at = KeyLine(lines, kKeys[k], SectionEnd(lines, section));
    if (at >= 0) {
      lines[size_t(at)] = IniLine{keyLines[k], kNewLineEnd};
      if (size_t(at) >= section) next = size_t(at) + 1;
      continue;
    }
    lines.insert(lines.begin() + ptrdiff_t(next), IniLine{keyLines[k], kNewLineEnd});
    ++next;
  }
  return (marked ? std::string(kByteOrderMark) : std::string()) + JoinIniLines(lines);
}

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
  const std::optional<std::string> existing = ReadIniFileToUpdate();
  const IniWriteFailure failure =
      !existing ? IniWriteFailure::Unreadable
                : WrittenOrWhyNot(ReplaceIniFile(UpdateGameIniText(*existing, start, frameSkip, s)));
  if (failure == IniWriteFailure::None) {
    g_failuresSaid = 0;
    return true;
  }
  if (!FirstOfItsCause(failure)) return false;
  const std::string caption = TranslateText("書き込みエラー");
  ShowKitMessageBox(TranslateText("Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"),
                    caption.c_str(), KIT_MB_OK);
  return false;
}

void ResetGameIniSettings() {
  GameIniSettings = Game_IniSettings{};
  g_failuresSaid = 0;
}

unsigned GameIniFailuresSaid() { return g_failuresSaid; }
