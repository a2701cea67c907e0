#include "interpreter/common_event_compile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "gamedata/startup_values.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/kit.h"

namespace {

// Variable IDs from here on name database cells, whose rows move when a type
// grows or shrinks: they are never taken as fixed cells.
constexpr int32_t kFirstDatabaseId = 1000000000;
constexpr int32_t kVariableDatabaseTarget = 1100000000;
constexpr int32_t kLiteralLimit = 1000000;

using List = EventCommandList;

int32_t Indent(const Data_EventCommand& c) { return static_cast<int8_t>(c.indent); }
int32_t Line(size_t i) { return static_cast<int32_t>(i); }
int32_t ArgAt(const Data_EventCommand& c, size_t i) { return i < c.args.size() ? c.args[i] : 0; }
bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }
const std::string& FirstString(const Data_EventCommand& c) {
  static const std::string kEmpty;
  return c.Strings().empty() ? kEmpty : c.Strings()[0];
}

void SetCode(Data_EventCommand& c, int32_t code) { c.args[0] = code; }
void ClearCompiled(Data_EventCommand& c) {
  if (!c.HasExtras()) return;
  c.MutableJumpTargets().clear();
  c.MutableResolvedCells().clear();
}
void SetJumps(Data_EventCommand& c, std::initializer_list<int32_t> j) { c.MutableJumpTargets() = j; }

bool IsLoopStart(int32_t code) { return code == CMD_LOOP || code == CMD_LOOP_COUNT || code == CMD_X_SKIP_LOOP; }
bool IsCountedLoop(int32_t code) { return code == CMD_LOOP_COUNT || code == CMD_X_SKIP_LOOP; }
bool IsLoopEnd(int32_t code) { return code == CMD_LOOP_END || code == CMD_X_LOOP_BACK || code == CMD_X_COUNT_LOOP_END; }

// ---- pass 1: comment runs ----

bool IsCommentLike(int32_t code, bool testPlay) {
  return code == CMD_COMMENT || code == CMD_X_SKIP || (!testPlay && (code == CMD_DEBUG_TEXT || code == CMD_CLEAR_DEBUG_TEXT));
}

void FoldCommentRuns(List& list, bool testPlay) {
  for (size_t i = 0; i < list.size();) {
    size_t last = i;
    while (last + 1 < list.size() && IsCommentLike(list[i].Code(), testPlay) &&
           IsCommentLike(list[last + 1].Code(), testPlay))
      ++last;
    if (last > i) {
      SetCode(list[i], CMD_X_SKIP);
      SetJumps(list[i], {Line(last)});
    }
    i = last + 1;
  }
}

// ---- passes 2 and 3: loops ----
// The stacks start with a -1 that is never popped: a loop command without
// its partner stays in its plain form.

void LinkContinues(List& list) {
  std::vector<int32_t> starts{-1};
  for (size_t i = 0; i < list.size(); ++i) {
    Data_EventCommand& c = list[i];
    const int32_t code = c.Code();
    if (IsLoopStart(code)) {
      starts.push_back(Line(i));
    } else if (IsLoopEnd(code)) {
      if (starts.size() > 1) starts.pop_back();
    } else if (code == CMD_CONTINUE_LOOP || code == CMD_X_CONTINUE_LOOP) {
      if (starts.back() >= 0) {
        SetCode(c, CMD_X_CONTINUE_LOOP);
        SetJumps(c, {starts.back(), 0});
      } else {
        SetCode(c, CMD_CONTINUE_LOOP);
        ClearCompiled(c);
      }
    }
  }
}

void LinkEndsAndBreaks(List& list) {
  std::vector<int32_t> ends{-1};
  for (size_t n = list.size(); n-- > 0;) {
    Data_EventCommand& c = list[n];
    const int32_t code = c.Code();
    const int32_t end = ends.back();
    if (IsLoopEnd(code)) {
      ends.push_back(Line(n));
    } else if (code == CMD_BREAK_LOOP || code == CMD_X_BREAK_LOOP) {
      SetCode(c, end >= 0 ? CMD_X_BREAK_LOOP : CMD_BREAK_LOOP);
      if (end >= 0) SetJumps(c, {end}); else ClearCompiled(c);
    } else if (code == CMD_X_CONTINUE_LOOP) {
      if (end >= 0 && !c.JumpTargets().empty()) {
        c.MutableJumpTargets().resize(2);
        c.MutableJumpTargets()[1] = end;
      } else {
        SetCode(c, CMD_CONTINUE_LOOP);
        ClearCompiled(c);
      }
    } else if (code == CMD_LOOP) {
      if (end < 0) continue;
      ends.pop_back();
      SetCode(list[static_cast<size_t>(end)], CMD_X_LOOP_BACK);
      SetJumps(list[static_cast<size_t>(end)], {Line(n)});
    } else if (IsCountedLoop(code)) {
      // Without its end a counted loop keeps its plain form, which finds the
      // end (or the script's end) itself.
      if (end < 0) {
        SetCode(c, CMD_LOOP_COUNT);
        ClearCompiled(c);
        continue;
      }
      const bool never = ArgAt(c, 1) == 0;
      SetCode(c, never ? CMD_X_SKIP_LOOP : CMD_LOOP_COUNT);
      if (never) SetJumps(c, {end}); else ClearCompiled(c);
      ends.pop_back();
      SetCode(list[static_cast<size_t>(end)], CMD_X_COUNT_LOOP_END);
      SetJumps(list[static_cast<size_t>(end)], {Line(n)});
    }
  }
}

// ---- label jumps ----

// One loop-stack operation of a jump: leave the innermost loop, or enter one.
struct LoopOp {
  bool pop;
  int32_t indent;
  int32_t count;
};

// Where the labels and loops of one list are, found once per list, so that a
// jump looks its label up instead of going through the list from its start:
// the same targets and loop operations as that walk, which stops at the
// first matching label in list order (before or after the jump).
//   bench_compiled BM_CompileLongScriptWithLabels (one list of 10,000 /
//   100,000 commands, a label every 10 and a forward jump every 50, one core,
//   medians of 5, load 8 to 13 on the 8 cores): 4.1 / 430 ms -> 1.2 / 17 ms;
//   a headless game with that 100,000-command common event starts in 0.18 s
//   of wall time, was 0.81 s.
class LabelMap {
 public:
  explicit LabelMap(const List& list) {
    for (size_t l = 0; l < list.size(); ++l) {
      const Data_EventCommand& c = list[l];
      const int32_t code = c.Code();
      if (code == CMD_LABEL && !c.Strings().empty()) {
        firstLabel_.emplace(c.Strings()[0], l);
      } else if (IsLoopStart(code) || IsLoopEnd(code)) {
        // The loops open after this one, innermost last, as a chain of
        // indices: a start opens itself, an end closes the innermost.
        const int32_t before = loopLines_.empty() ? -1 : openAfter_.back();
        loopLines_.push_back(l);
        openAfter_.push_back(IsLoopStart(code) ? static_cast<int32_t>(loopLines_.size() - 1)
                             : before >= 0      ? OpenBefore(static_cast<size_t>(before))
                                                : -1);
      }
    }
  }

  // The label's line and the loop operations that bring the stacks from the
  // jump to the label; -1 when there is no such label.
  int32_t Find(const List& list, size_t jumpLine, std::vector<LoopOp>& ops) const {
    const auto found = firstLabel_.find(FirstString(list[jumpLine]));
    if (found == firstLabel_.end()) return -1;
    const size_t target = found->second;
    const bool forward = target > jumpLine;
    const size_t from = std::upper_bound(loopLines_.begin(), loopLines_.end(), forward ? jumpLine : target) - loopLines_.begin();
    const size_t to = std::lower_bound(loopLines_.begin(), loopLines_.end(), forward ? target : jumpLine) - loopLines_.begin();
    for (size_t k = from; k < to; ++k) {
      const bool start = IsLoopStart(list[loopLines_[k]].Code());
      if (forward) {
        // Loops passed on the way in are entered, loop ends left.
        ops.push_back(start ? Enter(list, k) : LoopOp{true, 0, 0});
      } else if (start) {
        ops.push_back(LoopOp{true, 0, 0});
      } else if (const int32_t open = OpenBefore(k); open >= 0) {
        // Going back over a loop end re-enters the loop it closed.
        ops.push_back(Enter(list, static_cast<size_t>(open)));
      }
    }
    // Going back, the operations are met from the jump toward the label.
    if (!forward) std::reverse(ops.begin(), ops.end());
    return Line(target);
  }

 private:
  int32_t OpenBefore(size_t k) const { return k > 0 ? openAfter_[k - 1] : -1; }
  LoopOp Enter(const List& list, size_t k) const {
    const Data_EventCommand& c = list[loopLines_[k]];
    return LoopOp{false, Indent(c), c.Code() == CMD_LOOP ? LOOP_ENDLESS_COUNT : 0};
  }

  std::unordered_map<std::string, size_t> firstLabel_;
  std::vector<size_t> loopLines_;    // every loop start and loop end, in list order
  std::vector<int32_t> openAfter_;   // per loop line: the innermost open loop after it (an index of loopLines_), -1 none
};

void CompileLabelJump(List& list, size_t i, std::optional<LabelMap>& labels) {
  Data_EventCommand& c = list[i];
  ClearCompiled(c);
  // Text codes in a label are known only when the jump runs.
  if (FirstString(c).find('\\') != std::string::npos) return;
  if (!labels) labels.emplace(list);
  std::vector<LoopOp> ops;
  const int32_t target = labels->Find(list, i, ops);
  if (target < 0) return;
  auto& j = c.MutableJumpTargets();
  j = {1, target, static_cast<int32_t>(ops.size())};
  for (const LoopOp& op : ops) {
    j.push_back(op.pop ? -1 : op.indent);
    j.push_back(op.pop ? -1 : op.count);
  }
}

// ---- case markers ----

int32_t NextOfSameIndent(const List& list, size_t i) {
  for (size_t l = i + 1; l < list.size(); ++l)
    if (list[l].indent == list[i].indent) return Line(l);
  return -1;
}

void CompileCaseMarker(List& list, size_t i) {
  Data_EventCommand& c = list[i];
  if (!c.JumpTargets().empty()) return;
  const int32_t next = NextOfSameIndent(list, i);
  if (next < 0) return;
  SetJumps(c, {1, next});
  if (c.Code() == CMD_CASE_ALT) SetCode(c, CMD_X_CASE);
}

// ---- cells ----

// The fixed cell of a variable ID, or null.
int32_t* CellOf(int32_t id, int32_t commonEventId) {
  if (id < kLiteralLimit || id >= kFirstDatabaseId) return nullptr;
  return GameVariables.GetCellPointer(id, commonEventId);
}

// An operand: the argument itself when it is a literal, else its cell.
int32_t* OperandCell(Data_EventCommand& c, size_t arg, bool literal, int32_t commonEventId) {
  if (literal || c.args[arg] < kLiteralLimit) return &c.args[arg];
  return CellOf(c.args[arg], commonEventId);
}

// ---- number conditions ----

struct Branch {
  std::vector<size_t> markers;  // the case and else markers of the command's own indent, in order
  int32_t end = -1;             // the branch end
};

// False when the branch is not a plain run of markers up to its end.
bool ReadBranch(const List& list, size_t i, Branch& b) {
  const int32_t own = Indent(list[i]);
  for (size_t l = i + 1; l < list.size(); ++l) {
    const Data_EventCommand& c = list[l];
    if (Indent(c) > own) continue;
    if (Indent(c) < own) return false;
    const int32_t code = c.Code();
    if (code == CMD_BRANCH_END) {
      b.end = Line(l);
      return true;
    }
    if (code != CMD_CASE && code != CMD_CASE_ALT && code != CMD_X_CASE) return false;
    b.markers.push_back(l);
  }
  return false;
}

// Cases 1 to n in order, then at most one else marker: the only layout whose
// jumps the compiled form can take.
bool MarkersFit(const List& list, const Branch& b, int32_t n) {
  if (b.markers.size() < static_cast<size_t>(n) || b.markers.size() > static_cast<size_t>(n) + 1) return false;
  for (int32_t k = 0; k < n; ++k) {
    const Data_EventCommand& m = list[b.markers[static_cast<size_t>(k)]];
    if (m.Code() != CMD_CASE || ArgAt(m, 1) != k + 1) return false;
  }
  return b.markers.size() == static_cast<size_t>(n) || list[b.markers.back()].Code() != CMD_CASE;
}

bool ResolveComparisons(Data_EventCommand& c, int32_t n, int32_t commonEventId) {
  auto& cells = c.MutableResolvedCells();
  auto& j = c.MutableJumpTargets();
  cells.assign(static_cast<size_t>(2 * n), nullptr);
  for (int32_t k = 0; k < n; ++k) {
    const size_t left = static_cast<size_t>(2 + 3 * k), right = left + 1, flags = left + 2;
    const int32_t op = c.args[flags] & 0x0F;
    // Operators above 6 never hold; such a command keeps its plain form.
    if (op > 6) return false;
    cells[static_cast<size_t>(2 * k)] = CellOf(c.args[left], commonEventId);
    cells[static_cast<size_t>(2 * k + 1)] = OperandCell(c, right, (c.args[flags] & 0x10) != 0, commonEventId);
    if (!cells[static_cast<size_t>(2 * k)] || !cells[static_cast<size_t>(2 * k + 1)]) return false;
    j[static_cast<size_t>(2 + k)] = op;
  }
  return true;
}

void CompileCondition(List& list, size_t i, int32_t commonEventId) {
  Data_EventCommand& c = list[i];
  SetCode(c, CMD_CONDITION_NUMBER);
  ClearCompiled(c);
  const int32_t n = ArgAt(c, 1) & 0x0F;
  Branch b;
  if (!ReadBranch(list, i, b)) return;
  bool ok = n >= 1 && n <= 4 && c.args.size() >= static_cast<size_t>(2 + 3 * n) && MarkersFit(list, b, n);
  if (ok) {
    c.MutableJumpTargets().assign(12, 0);
    c.MutableJumpTargets()[1] = n;
    ok = ResolveComparisons(c, n, commonEventId);
  }
  // The markers of a plain condition test the branch slot themselves.
  if (!ok) {
    ClearCompiled(c);
    for (size_t m : b.markers) {
      if (list[m].Code() == CMD_X_CASE) SetCode(list[m], CMD_CASE_ALT);
      ClearCompiled(list[m]);
    }
    return;
  }
  auto& j = c.MutableJumpTargets();
  for (int32_t k = 0; k < n; ++k) j[static_cast<size_t>(6 + k)] = Line(b.markers[static_cast<size_t>(k)]);
  j[10] = b.markers.size() > static_cast<size_t>(n) ? Line(b.markers.back()) : b.end;
  j[0] = 1;
  for (size_t m : b.markers) {
    if (list[m].Code() == CMD_X_CASE) SetCode(list[m], CMD_CASE_ALT);
    SetJumps(list[m], {2, b.end});
  }
  if (n == 1) SetCode(c, CMD_X_COMPARE + j[2]);
}

// ---- variable operations ----

constexpr int32_t kAssignShift = 8, kCalcShift = 12;

bool IsCompiledCalcCode(int32_t code) {
  const int64_t d = int64_t{code} - CMD_X_CALC;
  return d >= 0 && d <= 43 && d % 10 <= 3;
}

bool OperandFits(int32_t id) { return id < kLiteralLimit || (id < kFirstDatabaseId && IsNumberVariable(id)); }

// A division compiles only by literals whose combination is not 0.
bool DivisionFits(int32_t calc, int32_t a, int32_t b, bool literals) {
  if (!literals) return false;
  if (calc == 0) return int64_t{a} + b != 0;
  if (calc == 1) return int64_t{a} - b != 0;
  return false;
}

void CompileSetVariable(Data_EventCommand& c, int32_t commonEventId) {
  SetCode(c, CMD_SET_VARIABLE);
  ClearCompiled(c);
  if (c.args.size() < 5) return;
  const int32_t target = c.args[1], first = c.args[2], second = c.args[3], control = c.args[4];
  if (target == kVariableDatabaseTarget || (control & 0xFF) != 0 || (control & (1 << 16)) != 0) return;
  if (!OperandFits(first) || !OperandFits(second)) return;
  int32_t* cells[3] = {CellOf(target, commonEventId), OperandCell(c, 2, false, commonEventId),
                       OperandCell(c, 3, false, commonEventId)};
  if (!cells[0] || !cells[1] || !cells[2]) return;
  const int32_t a = (control >> kAssignShift) & 15, calc = (control >> kCalcShift) & 15;
  const bool literals = first < kLiteralLimit && second < kLiteralLimit;
  auto& j = c.MutableJumpTargets();
  j.assign(8, 0);
  j[0] = (calc == 0 || calc == 1) && second == 0 ? 2 : 1;
  j[1] = a;
  j[2] = calc;
  c.MutableResolvedCells() = {cells[0], cells[1], cells[2]};
  if (calc <= 2 && (a <= 3 || (a == 4 && DivisionFits(calc, first, second, literals)))) SetCode(c, CMD_X_CALC + 10 * a + calc);
}

// ---- database cells ----

// Bits of the database command's control word (argument 4).
constexpr int32_t kDbTypeByName = 1 << 16, kDbRowByName = 1 << 17, kDbItemByName = 1 << 18;
constexpr int32_t kDbNameLiteral = -3;

Data_Database* DatabaseOfNumber(int32_t number) {
  switch (number) {
    case 0: return &VariableDatabase;
    case 1: return &SystemDatabase;
    case 2: return &UserDatabase;
    default: return nullptr;
  }
}

bool IsLiteralIndex(int32_t v) { return v >= 0 && v < kLiteralLimit; }

// Type, row and item names become numbers while the command is compiled (rows
// only in the system and user databases, whose rows never move). False when a
// name the command asks for is missing.
bool ResolveDatabaseNames(Data_EventCommand& c, int32_t number, const Data_Database& db) {
  // The plain command looks names up only when it carries all four texts.
  if (c.Strings().size() < 4) return true;
  int32_t& flags = c.args[4];
  if (flags & kDbTypeByName) {
    const int32_t type = FindDatabaseTypeByName(number, c.Strings()[1]);
    if (type >= 0) {
      c.args[1] = type;
      if (c.args[2] != kDbNameLiteral && c.args[3] != kDbNameLiteral) flags &= ~kDbTypeByName;
    }
  }
  if (!IsLiteralIndex(c.args[1]) || c.args[1] >= db.GetTypeCount()) return true;
  const int32_t type = c.args[1];
  if ((flags & kDbRowByName) && number != 0) {
    const int32_t row = FindDatabaseRecordByName(number, type, c.Strings()[2]);
    if (row < 0) return false;
    c.args[2] = row;
    if (c.args[3] != kDbNameLiteral) flags &= ~kDbRowByName;
  }
  if (flags & kDbItemByName) {
    const int32_t item = FindDatabaseItemByName(number, type, c.Strings()[3]);
    if (item < 0) return false;
    c.args[3] = item;
    if (c.args[2] != kDbNameLiteral) flags &= ~kDbItemByName;
  }
  return true;
}

// The number slot of a number item of an existing type, or -1.
int32_t NumberSlot(const Data_Database& db, int32_t type, int32_t item) {
  if (type >= db.GetTypeCount() || item >= db.GetItemCount(type)) return -1;
  const int32_t code = db.types[static_cast<size_t>(type)].itemCodes[static_cast<size_t>(item)];
  return code >= 1000 && code < 2000 ? code - 1000 : -1;
}

void CompileDatabase(Data_EventCommand& c, int32_t commonEventId) {
  SetCode(c, CMD_DATABASE);
  ClearCompiled(c);
  if (c.args.size() < 6) return;
  const int32_t number = (c.args[4] >> 8) & 0xF;
  Data_Database* db = DatabaseOfNumber(number);
  if (!db || !ResolveDatabaseNames(c, number, *db)) return;
  const int32_t flags = c.args[4], type = c.args[1], row = c.args[2], item = c.args[3], variable = c.args[5];
  const int32_t op = (flags >> 4) & 0xF, direction = (flags >> 12) & 0xF;
  // Anything still asked for by name, a variable ID read through a variable
  // (low nibble), or a form other than a plain write or read stays plain.
  if ((flags & 0xF) != 0 || (flags & (kDbTypeByName | kDbRowByName | kDbItemByName)) != 0) return;
  if (direction > 1 || op > 7 || !IsLiteralIndex(type) || !IsLiteralIndex(item) || row < 0) return;
  // A read needs a cell to read into: a literal would be the command's own argument.
  if (!OperandFits(variable) || (direction == 1 && variable < kLiteralLimit)) return;
  const int32_t slot = NumberSlot(*db, type, item);
  if (slot < 0) return;
  int32_t* rowCell = OperandCell(c, 2, false, commonEventId);
  int32_t* variableCell = OperandCell(c, 5, false, commonEventId);
  if (!rowCell || !variableCell) return;
  const bool rowKnown = row < kLiteralLimit && row < db->GetRecordCount(type) && number != 0;
  // The database goes by its number and the item by its index: the handler
  // finds the cell through them each time, so rows that move, types that
  // grow and databases that are replaced never leave it a stale address.
  SetJumps(c, {1, slot, op, direction, rowKnown ? 1 : 0, number, item});
  c.MutableResolvedCells() = {rowCell, variableCell};
  SetCode(c, CMD_X_DATABASE + direction);
}

// ---- pass 4 ----

void CompileCommand(List& list, size_t i, int32_t commonEventId, bool testPlay, std::optional<LabelMap>& labels) {
  Data_EventCommand& c = list[i];
  const int32_t code = c.Code();
  if (code == CMD_DEBUG_TEXT) {
    if (!testPlay && !StartsWith(FirstString(c), "MessageBox:")) SetCode(c, CMD_COMMENT);
  } else if (code == CMD_JUMP_TO_LABEL) {
    CompileLabelJump(list, i, labels);
  } else if (code == CMD_CASE || code == CMD_CASE_ALT) {
    CompileCaseMarker(list, i);
  } else if (code == CMD_CONDITION_NUMBER || (code >= CMD_X_COMPARE && code <= CMD_X_COMPARE_LAST)) {
    CompileCondition(list, i, commonEventId);
  } else if (code == CMD_SET_VARIABLE || IsCompiledCalcCode(code)) {
    CompileSetVariable(c, commonEventId);
  } else if (code == CMD_DATABASE || code == CMD_X_DATABASE || code == CMD_X_DATABASE_LAST) {
    CompileDatabase(c, commonEventId);
  }
}

// True when test play finds a "ValWatch:" directive: the watch needs every
// write to go through the variable store, so nothing is compiled.
bool WatchDirectiveFound() {
  for (int32_t e = 0; e < CommonEventList.Count(); ++e)
    for (const Data_EventCommand& c : CommonEventList[static_cast<size_t>(e)].commands)
      if (c.Code() == CMD_DEBUG_TEXT && StartsWith(FirstString(c), "ValWatch:")) return true;
  return false;
}

bool CompilationSwitchedOff() {
  const char* v = std::getenv("VESK_COMPILE");
  return v && std::strcmp(v, "0") == 0;
}

}  // namespace

void CompileCommandList(EventCommandList& list, int32_t commonEventId, bool testPlay) {
  FoldCommentRuns(list, testPlay);
  LinkContinues(list);
  LinkEndsAndBreaks(list);
  // Made at the first label jump: the passes before have set every loop code.
  std::optional<LabelMap> labels;
  for (size_t i = 0; i < list.size(); ++i) CompileCommand(list, i, commonEventId, testPlay, labels);
}

void CompileCommonEvents() {
  if (CompilationSwitchedOff()) return;
  const bool testPlay = TestPlayMode != 0;
  // Checked before anything changes, so the list stays as it was and no
  // running script sees a command freed or half rewritten.
  if (testPlay && WatchDirectiveFound()) {
    SetWindowTitle(TranslateText("* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
    PumpWindowMessages();
    WaitMs(400);
    return;
  }
  for (int32_t e = 0; e < CommonEventList.Count(); ++e) {
    // Long lists take a while; the window stays responsive.
    if (e % 40 == 0) PumpWindowMessages();
    CompileCommandList(CommonEventList[static_cast<size_t>(e)].commands, e, testPlay);
  }
}
