// The add / add / compare / branch loop of a common event, run plain and
// compiled, with the real set-variable and condition commands, and compiled
// with its sum kept in a variable-database cell (the database command):
// loop passes per second. (bench_interpreter runs the same loop beside Lua.)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "db_writer.h"

#include "event_loop_game.h"

namespace {

using namespace eventloop;

void BM_CommonEventLoop(benchmark::State& state) {
  const Form form = static_cast<Form>(state.range(0));
  SetUpGame(form);
  if (form != kPlain && CommonEventList[0].commands[1].Code() == (form == kCompiledDatabase ? CMD_DATABASE : CMD_SET_VARIABLE))
    state.SkipWithError("the loop was not compiled");
  for (auto _ : state) RunLoopFrames();
  if (GameVariables.GetNumber(V + 0) != kIterationsPerFrame) state.SkipWithError("the loop did not run to its end");
  state.counters["iterations_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kIterationsPerFrame, benchmark::Counter::kIsRate);
}
// 0 plain, 1 compiled, 2 compiled with the sum in a database cell
BENCHMARK(BM_CommonEventLoop)->ArgName("form")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// ---- the pass over a large file, beside loading it ----

// 2,000 common events of 1,000 commands: set-variable, a condition with its
// case and end, a counted loop, a comment run.
gamebuild::CommonEventFileDescription LargeFile() {
  gamebuild::CommonEventFileDescription spec;
  spec.envelope.utf8 = true;
  auto cmd = [](std::vector<int32_t> args, int indent) {
    gamebuild::CommandDescription c;
    c.args = std::move(args);
    c.indent = static_cast<uint8_t>(indent);
    return c;
  };
  for (int e = 0; e < 2000; ++e) {
    gamebuild::CommonEventDescription ce;
    ce.name = "Common" + std::to_string(e);
    for (int block = 0; block < 100; ++block) {
      const int32_t v = V + block % 50;
      for (const gamebuild::CommandDescription& c : {cmd({CMD_SET_VARIABLE, v, block, 0, kAdd}, 0),
                                        cmd({CMD_CONDITION_NUMBER, 1, v, 5, 0x10}, 0), cmd({CMD_CASE, 1}, 0),
                                        cmd({CMD_SET_VARIABLE, v, 1, 0, kAdd}, 1), cmd({CMD_BRANCH_END}, 0),
                                        cmd({CMD_LOOP_COUNT, 3}, 0), cmd({CMD_SET_VARIABLE, v, v, 0, kAdd}, 1),
                                        cmd({CMD_LOOP_END}, 0), cmd({CMD_COMMENT}, 0), cmd({CMD_COMMENT}, 0)})
        ce.commands.push_back(c);
    }
    spec.events.push_back(std::move(ce));
  }
  return spec;
}

const std::string& LargeFilePath() {
  static const std::string path = [] {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("vesk_bench_compiled_" + std::to_string(::getpid()) + ".dat");
    const std::vector<uint8_t> bytes = gamebuild::BuildCommonEventDat(LargeFile());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }();
  return path;
}

struct RemoveLargeFile {
  ~RemoveLargeFile() {
    std::error_code ec;
    std::filesystem::remove(LargeFilePath(), ec);
  }
} g_removeLargeFile;

void BM_LoadLargeCommonEvents(benchmark::State& state) {
  SetUpGame(kPlain);
  for (auto _ : state)
    if (!LoadCommonEventDataFromPath(CommonEventList, LargeFilePath())) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadLargeCommonEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pass alone over the freshly loaded file (the load is not timed).
void BM_CompileLargeCommonEvents(benchmark::State& state) {
  SetUpGame(kPlain);
  for (auto _ : state) {
    state.PauseTiming();
    if (!LoadCommonEventDataFromPath(CommonEventList, LargeFilePath())) state.SkipWithError("load failed");
    state.ResumeTiming();
    CompileCommonEvents();
  }
  if (CommonEventList[0].commands[0].Code() == CMD_SET_VARIABLE) state.SkipWithError("nothing was compiled");
}
BENCHMARK(BM_CompileLargeCommonEvents)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a long list with many labels ----

// One list of `length` commands: a label every 10 commands, a jump to the
// next label every 50, set-variable commands between.
EventCommandList LongScriptWithLabels(int64_t length) {
  EventCommandList script;
  int labels = 0;
  for (int64_t i = 0; static_cast<int64_t>(script.size()) < length; ++i) {
    Data_EventCommand c = Cmd(CMD_SET_VARIABLE, {V + static_cast<int32_t>(i % 50), 1, 0, kAdd}, 0);
    if (i % 10 == 0) {
      c = Cmd(CMD_LABEL, {}, 0);
      c.MutableStrings().push_back("L" + std::to_string(labels++));
    } else if (i % 50 == 25) {
      c = Cmd(CMD_JUMP_TO_LABEL, {}, 0);
      c.MutableStrings().push_back("L" + std::to_string(labels));
    }
    script.push_back(std::move(c));
  }
  return script;
}

// The list of `range(0)` commands compiled afresh from a copy each time (the
// copy is not timed).
void BM_CompileLongScriptWithLabels(benchmark::State& state) {
  SetUpGame(kPlain);
  const EventCommandList script = LongScriptWithLabels(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    EventCommandList list = script;
    state.ResumeTiming();
    CompileCommandList(list, 0, false);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_CompileLongScriptWithLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same list left uncompiled, as a map-event page is, run to its end in
// one frame of the main interpreter, which takes a copy of it as it does of
// a page: the jumps are resolved as the script runs.
void BM_RunLongScriptWithLabels(benchmark::State& state) {
  SetUpGame(kPlain);
  CommonEventList[0].commands = LongScriptWithLabels(state.range(0));
  CommonEventList[0].commands.push_back(Cmd(CMD_SET_VARIABLE, {V + 99, 1, 0, 0}, 0));
  CommonEventList[0].commands.push_back(Cmd(CMD_END_OF_LIST, {}, 0));
  for (auto _ : state) {
    GameVariables.SetNumber(V + 99, 0);
    GameSystem.reservedCommonEvent = 0;
    GameSystem.frame.commandCount = 0;
    MainInterpreter().Update();
  }
  if (GameVariables.GetNumber(V + 99) != 1) state.SkipWithError("the script did not run to its end");
}
BENCHMARK(BM_RunLongScriptWithLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
