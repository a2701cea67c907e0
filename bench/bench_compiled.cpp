// The add / add / compare / branch loop of a common event, run plain and
// compiled, with the real set-variable and condition commands: loop passes
// per second. (bench_interpreter runs the same loop beside Lua.)
#include <benchmark/benchmark.h>

#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/command_table.h"
#include "interpreter/commands/command_registry.h"
#include "interpreter/common_event_compile.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "shell/game_reset.h"
#include "shell/game_wiring.h"
#include "shellstate/game_system.h"

namespace {

constexpr int32_t V = VARID_NORMAL_BASE;
constexpr int kIterationsPerFrame = 1000000 / 6;
constexpr int kFrames = 10;
constexpr int32_t kAdd = 1 << 8;  // assignment +=

Data_EventCommand Cmd(int32_t code, std::initializer_list<int32_t> args, int indent) {
  Data_EventCommand c;
  c.args.assign(1, code);
  for (int32_t a : args) c.args.push_back(a);
  c.indent = static_cast<uint8_t>(indent);
  return c;
}

void SetUpGame(bool compiled) {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
  InitKit();
  RegisterAllCommandHandlers();
  SystemDatabase.kind = DB_KIND_SYSTEM;
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(14, 100);
  CommonEventList = Data_CommonEventList();
  // loop { v1 += v0; v0 += 1; if v0 >= N { break } }
  CommonEventList[0].commands = {
      Cmd(CMD_LOOP, {}, 0),
      Cmd(CMD_SET_VARIABLE, {V + 1, V + 0, 0, kAdd}, 1),
      Cmd(CMD_SET_VARIABLE, {V + 0, 1, 0, kAdd}, 1),
      Cmd(CMD_CONDITION_NUMBER, {1, V + 0, kIterationsPerFrame, 0x10 | 1}, 1),
      Cmd(CMD_CASE, {1}, 1),
      Cmd(CMD_BREAK_LOOP, {}, 2),
      Cmd(CMD_BRANCH_END, {}, 1),
      Cmd(CMD_LOOP_END, {}, 0),
      Cmd(CMD_END_OF_LIST, {}, 0),
  };
  GameVariables = Game_Variables();
  TestPlayMode = 0;
  if (compiled) CompileCommonEvents();
  MainInterpreter().Start(true);
  GameSystem.gameState = 1;
  FramesPerTick = 1;
}

void BM_CommonEventLoop(benchmark::State& state) {
  SetUpGame(state.range(0) != 0);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      GameVariables.SetNumber(V + 0, 0);
      GameSystem.reservedCommonEvent = 0;
      GameSystem.frameCommandCount = 0;
      MainInterpreter().Update();
    }
  }
  if (GameVariables.GetNumber(V + 0) != kIterationsPerFrame) state.SkipWithError("the loop did not run to its end");
  state.counters["iterations_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kIterationsPerFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommonEventLoop)->ArgName("compiled")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
