// Common-event files from any bytes, compiled, then each event run for a
// bounded number of steps: unbalanced loops, missing labels, compiled codes
// stored in the data, branches of any size, database cells by rows that the
// scripts compute.
#include <cstddef>
#include <cstdint>

#include "commands/command_registry.h"
#include "commands/compiled_commands.h"
#include "commands/set_variable.h"
#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/record_reader.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "shell/game_reset.h"
#include "shellstate/game_system.h"

#include "fuzz_files.h"

namespace {

constexpr int kStepsPerEvent = 20000;

void SetUpOnce() {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InitKit();
  QuietDataReports();
  QuietErrorReports();
  // Only the commands that compute and branch: nothing here writes files or ends the process.
  ResetCommandHandlers();
  RegisterConditionHandlers();
  RegisterSetVariableHandlers();
  RegisterCompiledHandlers();
  RegisterDatabaseCellHandlers();
}

// System types 14 to 23 give the normal variables 100 cells (so that the
// compilation finds cells to resolve); variable database type 0 (a number, a
// text, a number; three rows) and an empty type 1. Made afresh for every
// input: scripts may grow them.
void SetUpDatabases() {
  SystemDatabase = Data_Database();
  SystemDatabase.kind = DB_KIND_SYSTEM;
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(14, 100);
  VariableDatabase = Data_Database();
  VariableDatabase.kind = DB_KIND_VARIABLE;
  VariableDatabase.EnsureTypeCount(2);
  VariableDatabase.RebuildTypeItems(0, {1, 2, 1}, 3, {5, 0, 0});
  VariableDatabase.ResizeType(0, 3);
}

// A set-variable run over more IDs than this is passed over: one whose right
// side draws a random number draws one for every ID, which over a billion
// IDs takes minutes by design, and every input must end in the fuzzer's time.
constexpr int32_t kLongestRun = 1000000;
bool HasLongRun(const Data_CommonEventList& list) {
  for (int32_t e = 0; e < list.Count(); ++e)
    for (const Data_EventCommand& c : list[static_cast<size_t>(e)].commands)
      if (c.Code() == CMD_SET_VARIABLE && c.args.size() > 5 && (c.args[4] & SETVAR_RUN) && c.args[5] > kLongestRun)
        return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (SetUpOnce(), true);
  (void)ready;
  CommonEventList = Data_CommonEventList();
  RecordReader r(data, size);
  if (ReadCommonEventBody(CommonEventList, r) != 0 || HasLongRun(CommonEventList)) return 0;
  SetUpDatabases();
  GameVariables = Game_Variables();
  TestPlayMode = size > 0 ? data[size - 1] & 1 : 0;
  CompileCommonEvents();
  GameSystem.gameState = 1;
  for (int32_t e = 0; e < CommonEventList.Count() && e < 64; ++e) {
    Game_Interpreter it;
    it.Setup(&CommonEventList[static_cast<size_t>(e)].commands, -1, e);
    GameSystem.frame.commandCount = FRAME_STEP_CAP - kStepsPerEvent;
    GameSystem.frame.commandsStopped = false;
    it.RunCommands();
  }
  return 0;
}
