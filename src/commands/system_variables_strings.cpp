/*
 * Dispatches string-valued system variables by index: contiguous index ranges are tested first,
 * then a switch handles the single rows. An index with no branch reads as an empty string and
 * ignores writes. Rows tied to a screen record go through the context, whose record may be null,
 * while the rest use program-wide objects. The free text and the clipboard state live here and
 * last until they are reset.
 */
#include "commands/system_variables_strings.h"

#include <string_view>

#include "commands/system_variables.h"
#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "presentation/font_table.h"
#include "presentation/game_screen.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"

namespace {

constexpr char kClipboardCaption[] = "確認";
constexpr char kClipboardQuestion[] =
    "ゲーム側がクリップボード情報を要求しています。\r\n\r\nクリップボード情報を送信しても問題ありませんか？\r\n"
    "「いいえ」にするとこのプレイ中はクリップボード情報を渡しません。";
constexpr char kSoftwareModeMark[] = "【ソフトウェアモード】";

struct ClipboardState {
  std::string gameText;   // what the game last wrote
  bool asked = false;     // the player was asked in this run
  bool refused = false;   // the player said no: nothing for the rest of the run
  // Set once a read has returned real clipboard text; the start marker is not given again after
  // that.
  bool startForgotten = false;
};

std::string g_freeText;
ClipboardState g_clipboard;

// Works left to right in one pass and does not rescan what it inserted: folding "//" to "/" turns
// "a///b" into "a//b". `from` must not be empty, or `pos` would never advance.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

// One pass over the text, so a title that itself holds a token is not expanded again.
std::string FillTitleTokens(std::string_view text) {
  const std::string soft = GameIniSettings.SoftModeFlag == 1 ? TranslateText(kSoftwareModeMark) : "";
  const std::pair<std::string_view, std::string> tokens[] = {
      {"<TITLE>", GameInfo.String(GISTR_Title)},
      {"<TITLE_PLUS>", GameInfo.String(GISTR_TitlePlus)},
      {"<SOFT>", soft},
  };
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const auto& [token, value] : tokens) {
      // The closing '>' is part of each token, so "<TITLE>" cannot match the front of
      // "<TITLE_PLUS>" and the table order does not matter.
      if (text.substr(i, token.size()) == token) {
        out += value;
        i += token.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += text[i++];
  }
  return out;
}

// A value written into "Game.ini" keeps to one line, so a script cannot add keys.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// With the setting at 0 or below, the game sees only its own last text and the system clipboard is
// not touched. Otherwise the refusal is checked before the clipboard is fetched.
std::string ReadClipboard() {
  if (GameIniSettings.ClipBoard_Use <= 0) return g_clipboard.gameText;
  if (TestPlayMode != 1 && !g_clipboard.asked) {
    // Recorded whatever the answer, so the question appears at most once until the state is reset.
    g_clipboard.asked = true;
    const int answer = ShowKitMessageBox(TranslateText(kClipboardQuestion), TranslateText(kClipboardCaption), KIT_MB_YESNO);
    if (answer == KIT_ID_NO) g_clipboard.refused = true;
  }
  if (g_clipboard.refused) return "<<AccessDenied>>";
  std::string text = GetClipboardText();
  // The marker repeats on each read while the clipboard still equals StartClipboardText and the
  // game has written no text of its own.
  if (!g_clipboard.startForgotten && text == StartClipboardText && g_clipboard.gameText.empty())
    return "<<StartClipBoard>>";
  g_clipboard.startForgotten = true;
  return text;
}

void WriteClipboard(const std::string& text) {
  // Kept even when the system clipboard is off, because ReadClipboard then returns this copy.
  g_clipboard.gameText = text;
  if (GameIniSettings.ClipBoard_Use >= 1) SetClipboardText(text);
}

// Game font slots: 62..65 the four game faces, 67 the text-entry face.
int FontSlotOf(int32_t index) {
  // 62 gives slot 0, 65 slot 3 and 67 slot 4; 66 gives -1, so callers fall through to their
  // switch, which has no row for it.
  if (index >= 62 && index <= 65) return index - 62;
  return index == 67 ? 4 : -1;
}

std::string ReadFontFace(int slot) {
  const auto& status = GameScreen.fontSlotStatus;
  const auto& faces = GameScreen.fontFaces;
  // The status outranks any stored face name. A slot beyond the face list reads as empty.
  if (static_cast<size_t>(slot) < status.size() && status[slot] == -1) return "<<NotFound>>";
  return static_cast<size_t>(slot) < faces.size() ? faces[slot] : std::string();
}

std::string CharacterGraphic(int32_t member) {
  const Game_Character* c = GamePlayer.PartyMember(member);
  return c ? c->GraphicName() : std::string();
}

// The escape is replaced before doubled slashes are folded, so "a", two escapes and "b" become
// "a//b" and then "a/b". Without a party member at that place the text is dropped.
void SetCharacterGraphic(int32_t member, const std::string& text) {
  // The escaped backslash of message texts stands for a folder separator here.
  const std::string name = ReplaceAll(ReplaceAll(text, "\x01\x02\x01", "/"), "//", "/");
  if (Game_Character* c = GamePlayer.PartyMember(member)) c->SetGraphic(name);
}

std::string FirstErrorLine() {
  const std::string& text = GameSystem.errorText;
  std::string line = text.substr(0, text.find('\n'));
  // Cutting at '\n' leaves the '\r' of a "\r\n" ending behind.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string ReadSystemStringRow(const SysVarContext& c, int32_t index) {
  std::string out;
  if (index >= 1 && index <= 6) {
    // Indexes 1 to 3 pass 1 as the last argument and 4 to 6 pass 0; index 5 asks for entry 1 with
    // 0.
    GetKeyConfigName(out, (index - 1) % 3, index <= 3 ? 1 : 0);
    return out;
  }
  if (index >= 10 && index <= 15) return CharacterGraphic(index - 10);
  if (index >= 40 && index <= 49) return GameSystem.choice.texts[static_cast<size_t>(index - 40)];
  if (FontSlotOf(index) >= 0) return ReadFontFace(FontSlotOf(index));
  switch (index) {
    case 20: return GameIniSettings.Proxy;
    case 21: return GameIniSettings.ProxyPort;
    case 25: return GameSystem.message.lastText;
    case 26: return c.screen ? c.screen->messagePrefix : out;
    case 27: return c.screen ? c.screen->messageSuffix : out;
    case 30: return c.screen ? c.screen->panoramaFile : out;
    case 31: return c.screen ? c.screen->fogFile : out;
    // Taken from the global GameScreen, not from the asking store's record as the panorama and fog
    // are.
    case 33: return GameScreen.currentBgmFile;
    case 34: return GameScreen.currentBgsFile;
    case 51: return g_freeText;
    case 52: return DataFolder;
    case 54: return FirstErrorLine();
    case 55:
      if (InstalledSystemVariableShellHooks.formatRunningCallChain)
        InstalledSystemVariableShellHooks.formatRunningCallChain(out);
      return out;
    case 57: return ReadClipboard();
    case 60: return GameSystem.windowTitleOverride;
    default: return out;
  }
}

// Each pointer leads to the live string that ReadSystemStringRow copies for the same index, so the
// two switches must stay in step.
const std::string* StoredSystemStringRow(const SysVarContext& c, int32_t index) {
  if (index >= 40 && index <= 49) return &GameSystem.choice.texts[static_cast<size_t>(index - 40)];
  switch (index) {
    case 25: return &GameSystem.message.lastText;
    case 26: return c.screen ? &c.screen->messagePrefix : nullptr;
    case 27: return c.screen ? &c.screen->messageSuffix : nullptr;
    case 30: return c.screen ? &c.screen->panoramaFile : nullptr;
    case 31: return c.screen ? &c.screen->fogFile : nullptr;
    case 51: return &g_freeText;
    default: return nullptr;
  }
}

void WriteSystemStringRow(const SysVarContext& c, int32_t index, const std::string& text) {
  if (index >= 10 && index <= 15) return SetCharacterGraphic(index - 10, text);
  if (FontSlotOf(index) >= 0) {
    SetGameFontFace(FontSlotOf(index), text);
    return;
  }
  switch (index) {
    case 20: GameIniSettings.Proxy = FirstLine(text); return;
    case 21: GameIniSettings.ProxyPort = FirstLine(text); return;
    case 26: if (c.screen) c.screen->messagePrefix = text; return;
    case 27: if (c.screen) c.screen->messageSuffix = text; return;
    case 30:
      if (!c.screen) return;
      c.screen->panoramaFile = text;
      // Only the running game's record signals the map view; for another store just the name
      // changes.
      if (c.live) GameSystem.mapView.panoramaChanged = true;
      return;
    case 31:
      if (!c.screen) return;
      c.screen->fogFile = text;
      if (c.live) GameSystem.mapView.fogChanged = true;
      return;
    case 51: g_freeText = text; return;
    case 57: WriteClipboard(text); return;
    case 60:
      // Tokens are expanded at the write, so row 60 reads back the filled text.
      GameSystem.windowTitleOverride = FillTitleTokens(text);
      GameSystem.debugInfoMode = -10;  // the window title is rebuilt on the next frame
      return;
    default: return;
  }
}

void ResetSystemStrings() {
  g_freeText.clear();
  // Also forgets the player's answer, so the question can be asked again.
  g_clipboard = ClipboardState{};
}
