// The save-data commands: save, load or replay a save file (220), and read
// (221) or write (222) one variable inside a save file without loading it.
#include <string>

#include "commands/command_registry.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/text_helpers.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "savedata/live_load.h"
#include "savedata/save_store.h"

namespace {

constexpr int32_t kModeSave = 0, kModeLoad = 1, kModeReplay = 2;
constexpr int32_t kIndirectIdBit = 1;
constexpr char kNotAString[] = "<<ERROR>>";
constexpr char kBackslashToken[] = "\x01\x02\x01";

struct SaveFileName {
  int32_t slot = 0;
  std::string name = SAVE_DEFAULT_NAME;
};

// Escaped backslashes become plain ones, then every run of backslashes one
// (what replacing the first doubled one again and again leaves), in one pass
// each (a name of a megabyte of backslashes: 7.5 s replaced one by one, now
// its whole command takes milliseconds).
SaveFileName NameFromString(const std::string& text) {
  const std::string unescaped = ReplaceAll(text, kBackslashToken, "\\");
  std::string name;
  name.reserve(unescaped.size());
  for (char c : unescaped)
    if (c != '\\' || name.empty() || name.back() != '\\') name.push_back(c);
  return SaveFileName{0, std::move(name)};
}

SaveFileName NameForLoad(Game_Interpreter& it) {
  const std::string text = it.GetString(it.Arg(2));
  if (text == kNotAString) return SaveFileName{it.GetNumber(it.Arg(2)), SAVE_DEFAULT_NAME};
  return NameFromString(text);
}

SaveFileName NameForVariable(Game_Interpreter& it) {
  if (IsNumberVariable(it.Arg(2))) return SaveFileName{it.GetNumber(it.Arg(2)), SAVE_DEFAULT_NAME};
  return NameFromString(it.GetString(it.Arg(2)));
}

// False (after the report) for a name outside the game folder.
bool NameAllowed(const SaveFileName& file) {
  if (IsSafeRelativePath(file.name, true)) return true;
  ShowErrorOverlay(1, TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
                   file.name, ErrorLocation());
  return false;
}

int32_t SavedVariableId(Game_Interpreter& it) {
  const bool indirect = it.ArgCount() >= 5 && (it.Arg(4) & kIndirectIdBit);
  return indirect ? it.GetNumber(it.Arg(3)) : it.Arg(3);
}

void LoadIntoTheGame(Game_Interpreter& it, const SaveFileName& file) {
  if (it.parallelFlag) {
    ShowErrorOverlay(1, TranslateText("【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！"),
                     ErrorLocation(), std::string());
    return;
  }
  if (!GameSaveStore.LoadSlotFile(file.slot, SaveLoadMode::Live, file.name)) return;
  // The load stops every script for the rest of this frame; the running game
  // (the main interpreter's list with it) is replaced at the next one, behind
  // a screen transition.
  StartTransitionWithLiveLoad();
}

bool ExecLoadGame(Game_Interpreter& it) {
  FlushPendingSaveFiles();
  const SaveFileName file = NameForLoad(it);
  if (!NameAllowed(file)) return true;
  switch (it.Arg(1)) {
    case kModeSave:
      SaveGameToFile(file.slot, file.name);
      break;
    case kModeLoad:
      LoadIntoTheGame(it, file);
      break;
    case kModeReplay:
      if (GameSaveStore.LoadSlotFile(file.slot, SaveLoadMode::Replay, file.name)) LoadedThisFrame = 1;
      break;
    default:
      break;
  }
  return true;
}

bool ExecReadSaveVariable(Game_Interpreter& it) {
  const SaveFileName file = NameForVariable(it);
  const int32_t id = SavedVariableId(it);
  if (!NameAllowed(file)) return true;
  const int32_t target = it.Arg(1);
  if (IsNumberVariable(target)) it.SetNumber(target, GameSaveStore.ReadSavedNumber(file.slot, id, file.name));
  else it.SetString(target, GameSaveStore.ReadSavedString(file.slot, id, file.name));
  return true;
}

bool ExecWriteSaveVariable(Game_Interpreter& it) {
  const SaveFileName file = NameForVariable(it);
  const int32_t id = SavedVariableId(it);
  if (!NameAllowed(file)) return true;
  const int32_t source = it.Arg(1);
  if (IsNumberVariable(source)) GameSaveStore.WriteSavedNumber(file.slot, id, it.GetNumber(source), file.name);
  else GameSaveStore.WriteSavedString(file.slot, id, it.GetString(source), file.name);
  return true;
}

}  // namespace

void RegisterSaveDataHandlers() {
  RegisterCommandHandler(CMD_LOAD_GAME, &ExecLoadGame);
  RegisterCommandHandler(CMD_READ_SAVE_VARIABLE, &ExecReadSaveVariable);
  RegisterCommandHandler(CMD_WRITE_SAVE_VARIABLE, &ExecWriteSaveVariable);
}
