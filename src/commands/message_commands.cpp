// The message and choice commands: they leave the expanded texts and the
// waiting interpreter in the system state; the windows pick them up in the
// same frame and release the waiter when they close.
#include <string>

#include "commands/command_registry.h"
#include "commands/command_text.h"
#include "gamedata/text_helpers.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit_core.h"
#include "presentation/game_screen.h"
#include "presentation/text_codes.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

namespace {

constexpr int32_t kMessagePrefixString = 26;
constexpr int32_t kMessageSuffixString = 27;
constexpr size_t kStoredChoiceTexts = 10;

int ChoiceCount(int32_t bits) { return bits & 0x0F; }
int ChoiceCancelCase(int32_t bits) { return (bits >> 4) & 0x0F; }
int ChoiceOptions(int32_t bits) { return (bits >> 8) & 0x0F; }

bool TextPending() { return !GameSystem.message.pendingText.empty() || !GameSystem.choice.pendingText.empty(); }

void ShowMessageText(Game_Interpreter& it, const std::string& text) {
  it.messageWait = 1;
  GameSystem.message.SetWaiter(1, it.Ref());
  GameSystem.message.pendingText = text;
}

std::string ExpandMessage(Game_Interpreter& it, const std::string& source) {
  const std::string prefix = GameVariables.ReadSystemString(kMessagePrefixString);
  const std::string suffix = GameVariables.ReadSystemString(kMessageSuffixString);
  std::string text =
      ExpandTextCodes(source, it.mapEventId, it.commonEventId, it.mapId, false, true, &prefix, &suffix, true);
  return text.empty() ? std::string(" ") : text;
}

// False when every choice text expands to empty: the cancel case is then
// delivered at once and no window opens.
bool OpenChoices(Game_Interpreter& it, const Data_EventCommand& command) {
  Game_System& sys = GameSystem;
  const int32_t bits = command.args.size() > 1 ? command.args[1] : 0;
  sys.choice.count = ChoiceCount(bits);
  sys.choice.closeRequest = 0;
  for (std::string& choice : sys.choice.texts) choice.clear();
  bool anyText = false;
  const auto& strings = command.Strings();
  for (size_t k = 0; k < strings.size(); ++k) {
    const std::string text = ExpandCommandText(it, strings[k]);
    sys.choice.pendingText += text + "\n";
    // The list holds ten; later choices still join the pending text.
    if (k < kStoredChoiceTexts) sys.choice.texts[k] = text;
    anyText = anyText || !text.empty();
  }
  it.messageWait = 1;
  sys.choice.cancelSetting = ChoiceCancelCase(bits) - 2;
  sys.choice.options = ChoiceOptions(bits);
  const int depth = static_cast<int8_t>(command.indent);
  sys.choice.SetWaiter(depth, it.Ref());
  if (anyText) return true;
  sys.choice.closeRequest = 1;
  sys.message.closeRequest = 0;
  sys.choice.pendingText.clear();
  sys.choice.DeliverResult(ChoiceCancelCase(bits));
  return false;
}

bool ExecShowMessage(Game_Interpreter& it) {
  if (TextPending()) return false;
  Game_System& sys = GameSystem;
  const std::string text = ExpandMessage(it, it.StringArg(0));
  ShowMessageText(it, text);
  sys.message.lastText = text;
  sys.message.displayWait = GameScreen.messageDisplayWait;
  if (GameIniSettings.ClipBoard_Use >= 1 && GameIniSettings.MainText_to_ClipBoard >= 1)
    SetClipboardText(StripTextTokens(text));
  sys.message.closeRequest = 0;
  const EventCommandList* list = it.commandList;
  const size_t next = static_cast<size_t>(it.line) + 1;
  if (list && next < list->size() && (*list)[next].Code() == CMD_SHOW_CHOICES) {
    // The choices open together with the message; the dispatcher's step
    // after this handler then passes over the choice command.
    it.line = static_cast<int32_t>(next);
    sys.message.showing = 0;
    sys.choice.withMessage = 1;
    sys.message.closeWithChoices = 0;
    if (!OpenChoices(it, (*list)[next])) sys.choice.withMessage = 0;
  }
  return true;
}

bool ExecShowChoices(Game_Interpreter& it) {
  if (TextPending()) return false;
  Game_System& sys = GameSystem;
  sys.message.showing = 0;
  sys.choice.withMessage = 0;
  sys.message.closeWithChoices = 0;
  OpenChoices(it, it.Command());
  return true;
}

bool ExecCloseChoices(Game_Interpreter&) {
  GameSystem.choice.closeRequest = true;
  return true;
}

bool ExecCloseMessage(Game_Interpreter&) {
  GameSystem.message.closeRequest = true;
  return true;
}

}  // namespace

void RegisterMessageHandlers() {
  RegisterCommandHandler(CMD_SHOW_MESSAGE, &ExecShowMessage);
  RegisterCommandHandler(CMD_SHOW_CHOICES, &ExecShowChoices);
  RegisterCommandHandler(CMD_CLOSE_CHOICES, &ExecCloseChoices);
  RegisterCommandHandler(CMD_CLOSE_MESSAGE, &ExecCloseMessage);
}
