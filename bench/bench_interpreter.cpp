// Interpreter speed: a common event that runs an add / add / compare / branch
// loop of about 1,000,000 commands per frame (six commands per pass: two adds,
// the condition, the case marker, the branch end, the loop end), for 10
// frames, reported as commands and as loop passes per second; beside it the
// same loop in Lua 5.4 (the "lua5.4" program, run as a child process),
// reported as loop passes and as operations per second (four per pass).
//
// The loop runs with the real command handlers in three forms: plain, compiled
// by the common-event compilation, and compiled with its sum kept in a
// variable-database cell (the database command instead of the first add).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "event_loop_game.h"

namespace {

using namespace eventloop;

void BM_InterpreterAddCompareBranch(benchmark::State& state) {
  const Form form = static_cast<Form>(state.range(0));
  SetUpGame(form);
  const int32_t firstCode = CommonEventList[0].commands[1].Code();
  if (form != kPlain && (firstCode == CMD_SET_VARIABLE || firstCode == CMD_DATABASE))
    state.SkipWithError("the loop was not compiled");
  int64_t commands = 0;
  for (auto _ : state) commands += RunLoopFrames();
  if (GameVariables.GetNumber(V + 0) != kIterationsPerFrame) state.SkipWithError("the loop did not run to its end");
  state.counters["commands_per_s"] = benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
  state.counters["commands_per_frame"] = static_cast<double>(commands) / static_cast<double>(state.iterations() * kFrames);
  state.counters["iterations_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kIterationsPerFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterAddCompareBranch)
    ->ArgName("plain0_compiled1_database2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// The same loop in Lua 5.4: ten frames of N iterations; the child process
// times itself and prints its seconds. Variant 0 keeps the two variables in
// locals (registers of Lua's VM), 1 in a table and 2 in globals; the event's
// variables live in the variable store, which the table and the globals
// resemble most.
std::string LuaScript(int variant) {
  const std::string n = std::to_string(kIterationsPerFrame), frames = std::to_string(kFrames);
  const char* decl[] = {"local v0, v1 = 0, 0 ", "local V = {[0] = 0, [1] = 0} ", "v0, v1 = 0, 0 "};
  const char* a[] = {"v0", "V[0]", "v0"};
  const char* b[] = {"v1", "V[1]", "v1"};
  const std::string v0 = a[variant], v1 = b[variant];
  return std::string("local N = ") + n + " local t = os.clock() " + decl[variant] + "for f = 1, " + frames + " do " +
         v0 + " = 0 while true do " + v1 + " = " + v1 + " + " + v0 + " " + v0 + " = " + v0 + " + 1 if " + v0 +
         " >= N then break end end end io.write(string.format('%.9f', os.clock() - t))";
}

void BM_Lua54SameLoop(benchmark::State& state) {
  const std::string command = "lua5.4 -e \"" + LuaScript(static_cast<int>(state.range(0))) + "\" 2>/dev/null";
  double seconds = 0;
  for (auto _ : state) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
      state.SkipWithError("lua5.4 cannot be started");
      return;
    }
    double s = -1;
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    if (pclose(p) != 0 || s < 0) {
      state.SkipWithError("lua5.4 is not installed (scripts/install-deps.sh installs it)");
      return;
    }
    seconds += s;
    state.SetIterationTime(s);
  }
  const double iterations = static_cast<double>(state.iterations()) * kFrames * kIterationsPerFrame;
  state.counters["lua_iterations_per_s"] = iterations / seconds;
  // Per iteration: two additions, one comparison with its branch, the jump back.
  state.counters["lua_operations_per_s"] = iterations * 4 / seconds;
}
BENCHMARK(BM_Lua54SameLoop)->ArgName("locals0_table1_globals2")->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
