#include "shellstate/program_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {
ExitRoutine g_routine = nullptr;
}  // namespace

void SetExitRoutine(ExitRoutine routine) { g_routine = routine; }
ExitRoutine GetExitRoutine() { return g_routine; }

void ExitGame(int code) {
  const int exitCode = g_routine ? g_routine(code) : code;
  std::fflush(nullptr);
  std::exit(exitCode);
}
