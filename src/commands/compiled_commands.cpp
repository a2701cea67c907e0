// The compiled codes: jumps, loops, case markers, comparisons and calculations
// whose lines and cells the common-event compilation worked out beforehand.
//
// A compiled code can also come straight from a data file (a map-event page
// is never compiled, but nothing stops its data from holding such codes), so
// every handler checks that its jump and cell lists are long enough; a short
// list makes the command do nothing, as a code without handler would.
#include "commands/command_numbers.h"
#include "commands/compiled_commands.h"

#include <cstdint>

#include "commands/command_registry.h"
#include "gamedata/condition_compare.h"
#include "interpreter/command_table.h"
#include "interpreter/game_interpreter.h"

namespace {

bool HasJumps(const Data_EventCommand& c, size_t n) { return c.JumpTargets().size() >= n; }

bool HasCells(const Data_EventCommand& c, size_t n) {
  const auto& cells = c.ResolvedCells();
  if (cells.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!cells[i]) return false;
  return true;
}

// A loop entered by a label jump may have no counts or no indents of its
// own: each stack is checked alone, an empty count reads 0.
int32_t InnermostCount(const Game_Interpreter& it) { return it.loopCounts.empty() ? 0 : it.loopCounts.back(); }

void PopLoopStacks(Game_Interpreter& it) {
  if (!it.loopIndents.empty()) it.loopIndents.pop_back();
  if (!it.loopCounts.empty()) it.loopCounts.pop_back();
}

// Jump and loop codes: J[0] is the line the command after which runs next.
bool ExecSkip(Game_Interpreter& it) {
  if (HasJumps(it.Command(), 1)) it.line = it.Command().JumpTargets()[0];
  return true;
}

bool ExecBreakLoopCompiled(Game_Interpreter& it) {
  if (!HasJumps(it.Command(), 1)) return true;
  it.line = it.Command().JumpTargets()[0];
  PopLoopStacks(it);
  return true;
}

bool ExecContinueLoopCompiled(Game_Interpreter& it) {
  if (!HasJumps(it.Command(), 2)) return true;
  const auto& j = it.Command().JumpTargets();
  if (InnermostCount(it) > 0) {
    --it.loopCounts.back();
    it.line = j[0];
  } else {
    it.line = j[1];
    PopLoopStacks(it);
  }
  return true;
}

bool ExecCountLoopEnd(Game_Interpreter& it) {
  if (!HasJumps(it.Command(), 1)) return true;
  if (InnermostCount(it) > 0) {
    --it.loopCounts.back();
    it.line = it.Command().JumpTargets()[0];
  } else {
    PopLoopStacks(it);
  }
  return true;
}

bool ExecCaseCompiled(Game_Interpreter& it) {
  if (!HasJumps(it.Command(), 2)) return true;
  if (it.GetBranchSlot(it.Indent()) == it.Arg(1)) {
    it.SetBranchSlot(it.Indent(), BRANCH_TAKEN);
  } else {
    it.line = it.Command().JumpTargets()[1] - 1;
  }
  return true;
}

// ---- comparisons ----

constexpr size_t kConditionJumps = 11;

bool ExecCompare(Game_Interpreter& it) {
  const Data_EventCommand& c = it.Command();
  if (!HasJumps(c, kConditionJumps) || !HasCells(c, 2)) return true;
  const auto& cells = c.ResolvedCells();
  const auto& j = c.JumpTargets();
  it.SetBranchSlot(it.Indent(), BRANCH_TAKEN);
  const int32_t right = *cells[1];
  it.line = ConditionHolds(it.Code() - CMD_X_COMPARE, *cells[0], right, right) ? j[6] : j[10];
  return true;
}

// ---- calculations ----

int64_t RightSide(int calc, int32_t a, int32_t b) {
  switch (calc) {
    case 0: return int64_t{a} + b;
    case 1: return int64_t{a} - b;
    default: return int64_t{a} * b;
  }
}

// *R[0] (a) (*R[1] (c) *R[2]), wrapped at 32 bits; a division by 0 (which
// the compilation never writes) leaves the target as it was.
bool ExecCalc(Game_Interpreter& it) {
  const Data_EventCommand& c = it.Command();
  if (!HasCells(c, 3)) return true;
  const auto& cells = c.ResolvedCells();
  const int32_t code = it.Code() - CMD_X_CALC;
  const int32_t right = WrapInt32(RightSide(code % 10, *cells[1], *cells[2]));
  int32_t& t = *cells[0];
  switch (code / 10) {
    case 0: t = right; break;
    case 1: t = WrapInt32(int64_t{t} + right); break;
    case 2: t = WrapInt32(int64_t{t} - right); break;
    case 3: t = WrapInt32(int64_t{t} * right); break;
    default:
      if (right != 0) t = WrapInt32(int64_t{t} / right);  // INT_MIN / -1 wraps back to INT_MIN
      break;
  }
  return true;
}

bool ExecAssign(Game_Interpreter& it) {
  const Data_EventCommand& c = it.Command();
  if (!HasCells(c, 2)) return true;
  const auto& cells = c.ResolvedCells();
  int32_t& t = *cells[0];
  const int32_t s = *cells[1];
  switch (it.Code() - CMD_X_ASSIGN) {
    case 0: t = s; break;
    case 1: t = WrapInt32(int64_t{t} + s); break;
    case 2: t = WrapInt32(int64_t{t} - s); break;
    default: t = WrapInt32(int64_t{t} * s); break;
  }
  return true;
}

constexpr int32_t kCalcCodes[] = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41};

}  // namespace

bool RunCompiledCondition(Game_Interpreter& it) {
  const Data_EventCommand& c = it.Command();
  if (!c.HasExtras() || !HasJumps(c, kConditionJumps)) return false;
  const auto& j = c.JumpTargets();
  const int32_t n = j[1];
  if (j[0] != 1 || n < 1 || n > 4 || !HasCells(c, static_cast<size_t>(2 * n))) return false;
  const auto& cells = c.ResolvedCells();
  it.SetBranchSlot(it.Indent(), BRANCH_TAKEN);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t right = *cells[static_cast<size_t>(2 * k + 1)];
    if (ConditionHolds(j[static_cast<size_t>(2 + k)], *cells[static_cast<size_t>(2 * k)], right, right)) {
      it.line = j[static_cast<size_t>(6 + k)];
      return true;
    }
  }
  it.line = j[10];
  return true;
}

void RegisterCompiledHandlers() {
  RegisterCommandHandler(CMD_X_SKIP, &ExecSkip);
  RegisterCommandHandler(CMD_X_SKIP_LOOP, &ExecSkip);
  RegisterCommandHandler(CMD_X_LOOP_BACK, &ExecSkip);
  RegisterCommandHandler(CMD_X_BREAK_LOOP, &ExecBreakLoopCompiled);
  RegisterCommandHandler(CMD_X_CONTINUE_LOOP, &ExecContinueLoopCompiled);
  RegisterCommandHandler(CMD_X_COUNT_LOOP_END, &ExecCountLoopEnd);
  RegisterCommandHandler(CMD_X_CASE, &ExecCaseCompiled);
  for (int32_t op = 0; op <= CMD_X_COMPARE_LAST - CMD_X_COMPARE; ++op) RegisterCommandHandler(CMD_X_COMPARE + op, &ExecCompare);
  for (int32_t code : kCalcCodes) RegisterCommandHandler(CMD_X_CALC + code, &ExecCalc);
  for (int32_t code = CMD_X_ASSIGN; code <= CMD_X_ASSIGN_LAST; ++code) RegisterCommandHandler(code, &ExecAssign);
}
