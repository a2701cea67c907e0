// Branching on numbers and strings, and the test-play debug texts with their
// watch directives.
#include <cstdio>
#include <cstdlib>

#include "commands/command_registry.h"
#include "commands/command_text.h"
#include "commands/compiled_commands.h"
#include "gamedata/basic_data.h"
#include "gamedata/condition_compare.h"
#include "gamedata/error_report.h"
#include "gamedata/text_codec.h"
#include "gamedata/text_helpers.h"
#include "interpreter/command_table.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "messages/messages.h"
#include "platform/kit.h"

namespace {

// Operator 2 asks whether the left text contains the right one, 3 whether it begins with it (found
// at position 0). The operator comes from four bits of script data, so 4 to 15 can arrive and
// never hold.
bool CompareStrings(const std::string& left, const std::string& right, uint32_t op) {
  switch (op) {
    case 0: return left == right;
    case 1: return left != right;
    case 2: return FindTokenInText(left, right, 0) >= 0;
    case 3: return FindTokenInText(left, right, 0) == 0;
    default: return false;
  }
}

// The comparisons of the uncompiled form, unless the common-event
// compilation gave the command its cells and jumps.
bool ExecConditionNumber(Game_Interpreter& it) {
  // On true the compiled form has already set the branch slot and moved the line, so nothing may
  // be done after it.
  if (RunCompiledCondition(it)) return true;
  const int n = it.Arg(1) & 0x0F;
  int32_t result = 0;
  for (int k = 0; k < n; ++k) {
    // Each comparison takes three arguments: left, right, flags. The second one (k = 1) reads 5, 6
    // and 7. Flag bit 0x10 takes the right side as the literal number instead of resolving it.
    const int32_t left = it.ResolvedArg(2 + 3 * k);
    const int32_t flags = it.Arg(4 + 3 * k);
    const int32_t right = (flags & 0x10) ? it.Arg(3 + 3 * k) : it.ResolvedArg(3 + 3 * k);
    if (ConditionHolds(flags & 0x0F, left, right, right)) {
      result = k + 1;
      break;
    }
  }
  // The slot gets the 1-based number of the first comparison that holds, or 0 when none does. The
  // case markers at the same indent compare their own number with it.
  it.SetBranchSlot(it.Indent(), result);
  return true;
}

bool ExecConditionString(Game_Interpreter& it) {
  const int n = it.Arg(1) & 0x0F;
  int32_t result = 0;
  for (int k = 0; k < n; ++k) {
    // One word packs three things: the left string's number in the low 24 bits, the right side's
    // source in the next four, the operator in the top four. 0x21000005 means string 5 contains a
    // text read from a variable. Unsigned, so that the shift by 28 brings in no sign bits.
    const uint32_t a = static_cast<uint32_t>(it.Arg(2 + k));
    const std::string left = it.GetString(static_cast<int32_t>(a & 0xFFFFFF));
    // The numbers of right-hand strings follow all n packed words: with n = 2 they are arguments 4
    // and 5. Only the right side has its text codes expanded here.
    const std::string right = ((a >> 24) & 0x0F) ? ExpandCommandText(it, it.GetString(it.Arg(2 + n + k))) : ExpandCommandText(it, it.StringArg(k));
    if (CompareStrings(left, right, a >> 28)) {
      result = k + 1;
      break;
    }
  }
  it.SetBranchSlot(it.Indent(), result);
  return true;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "ON=" or "OFF=" (anything else is off), then a number with its text codes expanded.
void ReadWatchSwitch(Game_Interpreter& it, const std::string& rest, bool& on, int32_t& value) {
  size_t at = 0;
  on = StartsWith(rest, "ON=");
  if (on)
    at = 3;
  else if (StartsWith(rest, "OFF="))
    at = 4;
  // Without either prefix the whole rest is read as the number; a text without leading digits
  // gives 0.
  const std::string number = ExpandCommandText(it, rest.substr(at));
  value = static_cast<int32_t>(std::strtol(number.c_str(), nullptr, 10));
}

bool ExecDebugText(Game_Interpreter& it) {
  const std::string& text = it.StringArg(0);
  static const char kMessageBox[] = "MessageBox:";
  static const char kPictureWatch[] = "PictureWatch:";
  static const char kValWatch[] = "ValWatch:";
  // This branch does not return: the same text, prefix included, goes on to the debug log below if
  // the window is open.
  if (StartsWith(text, kMessageBox)) {
    const std::string shown = ExpandCommandText(it, text.substr(sizeof kMessageBox - 1));
    ShowKitMessageBox(shown.c_str(), "Message", KIT_MB_OK);
  }
  if (StartsWith(text, kPictureWatch)) {
    bool on;
    int32_t picture;
    ReadWatchSwitch(it, text.substr(sizeof kPictureWatch - 1), on, picture);
    if (on)
      WatchedPictures.insert(picture);
    else
      WatchedPictures.erase(picture);
    if (DebugWindowOpen)
      AppendDebugLogEntry(
          FormatReportLine(TranslateText(on ? "# 開始 ﾋﾟｸﾁｬ番号監視 %d" : "# 終了 ﾋﾟｸﾁｬ番号監視 %d"), picture));
    return true;
  }
  if (StartsWith(text, kValWatch)) {
    bool on;
    int32_t id;
    ReadWatchSwitch(it, text.substr(sizeof kValWatch - 1), on, id);
    int32_t absolute;
    // The set holds absolute numbers, so a relative one is rebased first, and "OFF=" finds the
    // entry "ON=" made. When rebasing fails, nothing is watched.
    if (!it.RebaseForWrite(id, absolute)) return true;
    if (on)
      WatchedVariables.insert(absolute);
    else
      WatchedVariables.erase(absolute);
    if (DebugWindowOpen)
      AppendDebugLogEntry(
          FormatReportLine(TranslateText(on ? "# 開始 変数監視=> %d" : "# 停止 変数監視=> %d"), absolute));
    return true;
  }
  // Checked only after the directives, which therefore work with the window closed.
  if (!DebugWindowOpen) return true;
  // Line ends widened in one pass: one at a time, each moved the rest of the text.
  const std::string plain = ReplaceAll(ExpandCommandText(it, text), "\n", "\r\n");
  AppendDebugLogEntry(StripTextTokens(plain) + DebugLocationSuffix());
  return true;
}

bool ExecClearDebugText(Game_Interpreter&) {
  if (!DebugWindowOpen) return true;
  GameErrorContext.debugLog.clear();
  DebugLogChanged = true;
  return true;
}

}  // namespace

void RegisterConditionHandlers() {
  RegisterCommandHandler(CMD_CONDITION_NUMBER, &ExecConditionNumber);
  RegisterCommandHandler(CMD_CONDITION_STRING, &ExecConditionString);
  RegisterCommandHandler(CMD_DEBUG_TEXT, &ExecDebugText);
  RegisterCommandHandler(CMD_CLEAR_DEBUG_TEXT, &ExecClearDebugText);
}
