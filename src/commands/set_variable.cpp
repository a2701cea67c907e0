#include "commands/set_variable.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include "commands/command_numbers.h"
#include "commands/command_registry.h"
#include "commands/command_report.h"
#include "commands/command_text.h"
#include "commands/set_variable_queries.h"
#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "interpreter/debug_text.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "mapworld/game_map.h"
#include "mapworld/tile_numbers.h"
#include "messages/messages.h"
#include "presentation/picture_ranges.h"
#include "shellstate/game_input.h"
#include "shellstate/game_random.h"
#include "shellstate/game_system.h"
#include "sound/game_sound.h"

namespace {

constexpr int64_t kTwoBillion = 2000000000;
constexpr int32_t kMillionLimit = 999999;
// The constant the angle, sine and cosine use, as the editor's games expect it.
constexpr double kPi = 3.1415926535;
const char* const kErrorValueText = "<<ERROR>>";

std::string WithNumber(const char* key, int64_t value) {
  std::string text = TranslateText(key);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

// An indirect-ID report: the filled message, the location and an empty line.
void ReportIndirect(const char* key, int32_t value) { ReportAtLocation(WithNumber(key, value)); }

// The standard decimal conversion: leading blanks, an optional sign, digits;
// 0 when there are none. A number beyond the int32 range saturates.
int32_t DecimalValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{1} << 32) break;  // saturated below
  }
  if (negative) value = -value;
  return SaturateInt32(value);
}

// The value of a number variable, or of a string variable converted.
int32_t ReadValue(Game_Interpreter& in, int32_t id) {
  if (IsNumberVariable(id)) return in.GetNumber(id);
  return DecimalValue(in.GetString(id));
}

// Quotient and remainder with 0 taken as 1, in 64 bits so that INT_MIN / -1
// is defined.
int64_t Quotient(int64_t a, int64_t b) { return a / (b == 0 ? 1 : b); }
int64_t Remainder(int64_t a, int64_t b) { return a % (b == 0 ? 1 : b); }

// Quotients and magnitudes do not saturate: 2,100,000,000 ÷ 1 stays
// 2,100,000,000. Their one result beyond int32, 2^31 from INT_MIN ÷ -1 and
// |INT_MIN|, is held at the two-billion limit instead of wrapping.
int32_t HeldBeyondInt32(int64_t v) {
  return v > std::numeric_limits<int32_t>::max() ? ClampToTwoBillion(v) : static_cast<int32_t>(v);
}
int32_t IntQuotient(int32_t a, int32_t b) { return HeldBeyondInt32(Quotient(a, b)); }
int32_t IntMagnitude(int32_t x) { return HeldBeyondInt32(x < 0 ? -int64_t{x} : int64_t{x}); }

// The product of two 64-bit values, saturated at the int64 range.
int64_t SaturatingProduct(int64_t a, int64_t b) {
  int64_t p;
  if (__builtin_mul_overflow(a, b, &p))
    return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return p;
}

// A double truncated toward zero to 64 bits; NaN gives 0, values beyond the
// range saturate.
int64_t TruncToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// A random value between the two operands, both included.
int64_t RandomBetween(int64_t a, int64_t b) {
  const uint64_t span = static_cast<uint64_t>(a > b ? a - b : b - a) + 1;
  return std::min(a, b) + static_cast<int64_t>(static_cast<uint64_t>(GameRandom(0)) % span);
}

// Tenths of a degree 0..3599 from the positive x axis toward the positive y axis.
int32_t Angle(double x, double y) {
  const int64_t t = TruncToInt64(std::atan2(y, x) * 1800.0 / kPi);
  return static_cast<int32_t>((3600 + t) % 3600);
}
int32_t Sine(double tenths) { return static_cast<int32_t>(TruncToInt64(std::sin(tenths * kPi / 1800.0) * 1000.0)); }
int32_t Cosine(double tenths) { return static_cast<int32_t>(TruncToInt64(std::cos(tenths * kPi / 1800.0) * 1000.0)); }

// ---- compiled forms: pre-resolved cells, 32-bit arithmetic that wraps ----

int32_t CompiledRightSide(int calc, int32_t a, int32_t b) {
  switch (calc) {
    case 0: return WrapInt32(int64_t{a} + b);
    case 1: return WrapInt32(int64_t{a} - b);
    case 2: return WrapInt32(int64_t{a} * b);
    case 3: return b == 0 ? a : WrapInt32(int64_t{a} / b);
    case 4: return b == 0 ? 0 : static_cast<int32_t>(int64_t{a} % b);
    case 5: return a & b;
    case 6: return WrapInt32(RandomBetween(a, b));
    default: return 0;
  }
}

void CompiledAssign(int op, int32_t& t, int32_t d, int32_t angleX, int32_t angleY) {
  switch (op) {
    case 0: t = d; break;
    case 1: t = WrapInt32(int64_t{t} + d); break;
    case 2: t = WrapInt32(int64_t{t} - d); break;
    case 3: t = WrapInt32(int64_t{t} * d); break;
    case 4: if (d != 0) t = WrapInt32(int64_t{t} / d); break;
    case 5: t = d == 0 ? 0 : static_cast<int32_t>(int64_t{t} % d); break;
    case 6: t = std::max(t, d); break;
    case 7: t = std::min(t, d); break;
    case 8: t = WrapInt32(d < 0 ? -int64_t{d} : int64_t{d}); break;
    case 9: t = Angle(angleX, angleY); break;
    case 10: t = Sine(d); break;
    case 11: t = Cosine(d); break;
    default: break;
  }
}

// True when the command carried a compiled form and it ran.
bool RunCompiledForm(const Data_EventCommand& c) {
  if (!c.HasExtras()) return false;
  const auto& jumps = c.JumpTargets();
  const auto& cells = c.ResolvedCells();
  if (jumps.empty()) return false;
  const int form = jumps[0];
  if (form == 1 && jumps.size() >= 3 && cells.size() >= 3) {
    int32_t* target = cells[0];
    if (!target || !cells[1] || !cells[2]) return true;
    const int32_t a = *cells[1], b = *cells[2];
    CompiledAssign(jumps[1], *target, CompiledRightSide(jumps[2], a, b), a, b);
    return true;
  }
  if (form == 2 && jumps.size() >= 2 && cells.size() >= 2) {
    int32_t* target = cells[0];
    if (!target || !cells[1]) return true;
    const int32_t s = *cells[1];
    CompiledAssign(jumps[1], *target, s, s, 0);
    return true;
  }
  return false;
}

// ---- the general form ----

void ReportSetVariableStringTooLong() {
  ReportAtLocation(FormatReportLine(TranslateText("エラー：[変数操作] 文字列が長すぎます。1つの文字列は %d バイトまでです。"),
                                    static_cast<int>(LONGEST_STORED_STRING)));
}

// A join measured where the store keeps its texts, before any is copied: a
// refused doubling of a 256 MiB text copied it twice first (8.8 CPU-s a
// refusal on a loaded machine, now 0.08). Only parts that expand to
// themselves are sure to be as long once expanded.
bool StringJoinSurelyTooLong(Game_Interpreter& in, int32_t target, bool appends, int32_t first, int32_t second) {
  size_t length = 0;
  std::string_view kept;
  if (appends) {
    if (!in.StoredText(target, kept)) return false;
    length += kept.size();
  }
  for (const int32_t id : {first, second}) {
    if (id == 0) continue;
    if (!in.StoredText(id, kept) || !TextExpandsToItself(kept)) return false;
    if (kept != kErrorValueText) length += kept.size();
  }
  return length > LONGEST_STORED_STRING;
}

// Joins texts into a single string target. False when the command must end.
bool AssignString(Game_Interpreter& in, int32_t target, int32_t options) {
  const int op = (options >> SETVAR_ASSIGN_SHIFT) & 15;
  const int calc = (options >> SETVAR_CALC_SHIFT) & 15;
  int32_t first = in.Arg(2), second = in.Arg(3);
  if (options & SETVAR_INDIRECT_1) first = in.GetNumber(first);
  if (options & SETVAR_INDIRECT_2) second = in.GetNumber(second);
  if (first != 0 && (IsNumberVariable(first) || (options & SETVAR_LITERAL_1))) {
    ReportAtLocation(TranslateText("エラー：[変数操作] 格納先の内容が文字列なのに数値を格納しようとしました"),
                     TranslateText("格納したい場合は、「右辺の左」にだけ、数値を格納して下さい"));
    return false;
  }
  if (StringJoinSurelyTooLong(in, target, op == 1, first, calc == 0 ? second : 0)) {
    ReportSetVariableStringTooLong();
    return false;
  }
  std::string text = op == 1 ? in.GetString(target) : std::string();
  std::string joined;
  if (first != 0) {
    std::string s = in.GetString(first);
    if (s != kErrorValueText) joined = std::move(s);
  }
  if (calc == 0 && second != 0) {
    std::string s = in.GetString(second);
    if (s != kErrorValueText) joined += s;
  }
  // As the string operation's own join: a text appended to itself every
  // frame is refused at the longest string, long before memory runs out;
  // codes that name long texts are refused before they are copied.
  std::string expanded;
  try {
    expanded = ExpandCommandText(in, std::move(joined), false,
                             LONGEST_STORED_STRING - std::min(text.size(), LONGEST_STORED_STRING));
  } catch (const ExpansionTooLong&) {
    ReportSetVariableStringTooLong();
    return false;
  }
  if (text.size() + expanded.size() > LONGEST_STORED_STRING) {
    ReportSetVariableStringTooLong();
    return false;
  }
  if (text.empty()) {
    text = std::move(expanded);
  } else {
    text.reserve(text.size() + expanded.size());
    text += expanded;
  }
  in.SetString(target, text);
  return true;
}

// The integer right side.
int64_t IntegerRightSide(int calc, int32_t a, int32_t b) {
  switch (calc) {
    case 0: return ClampToTwoBillion(int64_t{a} + b);
    case 1: return ClampToTwoBillion(int64_t{a} - b);
    case 2: return ClampToTwoBillion(int64_t{a} * b);
    case 3: return IntQuotient(a, b);
    case 4: return Remainder(a, b);
    case 5: return a & b;
    case 6: return RandomBetween(a, b);
    default: return 0;  // no calculation of that code
  }
}

// The integer result; `store` false for codes that store nothing.
int32_t IntegerResult(int op, int32_t y, int32_t x, int32_t a, int32_t b, bool& store) {
  store = true;
  switch (op) {
    case 0: return x;
    case 1: return ClampToTwoBillion(int64_t{y} + x);
    case 2: return ClampToTwoBillion(int64_t{y} - x);
    case 3: return ClampToTwoBillion(int64_t{y} * x);
    case 4: return IntQuotient(y, x);
    case 5: return static_cast<int32_t>(Remainder(y, x));
    case 6: return std::max(y, x);
    case 7: return std::min(y, x);
    case 8: return IntMagnitude(x);
    case 9: return Angle(a, b);
    case 10: return Sine(x);
    case 11: return Cosine(x);
    default: store = false; return 0;
  }
}

int32_t RealResult(int op, int calc, int32_t y32, int32_t a32, int32_t b32, bool& store) {
  const double a = a32, b = b32, y = y32;
  double x;
  switch (calc) {
    case 0: x = a + b; break;
    case 1: x = a - b; break;
    case 2: {
      const int64_t p = int64_t{a32} * b32;
      x = (p > kTwoBillion || p < -kTwoBillion) ? static_cast<double>(ClampToTwoBillion(p)) : a * b;
      break;
    }
    case 3: x = a / (b32 == 0 ? 1.0 : b); break;
    case 4: x = static_cast<double>(Remainder(a32, b32)); break;
    case 5: x = static_cast<double>(a32 & b32); break;
    default: x = 0.0; break;
  }
  store = true;
  double r;
  switch (op) {
    case 0: r = x; break;
    case 1: r = y + x; break;
    case 2: r = y - x; break;
    case 3: {
      const int64_t p = SaturatingProduct(y32, TruncToInt64(x));
      r = (p > kTwoBillion || p < -kTwoBillion) ? static_cast<double>(ClampToTwoBillion(p)) : y * x;
      break;
    }
    case 4: r = y / (x == 0.0 ? 1.0 : x); break;
    case 5: r = static_cast<double>(Remainder(y32, TruncToInt64(x))); break;
    case 6: r = std::max(y, x); break;
    case 7: r = std::min(y, x); break;
    case 8: r = x < 0 ? -static_cast<double>(ClampToTwoBillion(TruncToInt64(x))) : x; break;
    case 9: r = Angle(a, b); break;
    case 10: r = Sine(x); break;
    case 11: r = Cosine(x); break;
    default: store = false; return 0;
  }
  // Every real result is saturated, whatever the operator.
  return ClampToTwoBillion(TruncToInt64(r));
}

// One number target. False when a report ended the command.
bool AssignNumber(Game_Interpreter& in, int32_t targetArg, int32_t target, int32_t options) {
  const bool literal1 = options & SETVAR_LITERAL_1, literal2 = options & SETVAR_LITERAL_2;
  int32_t y = in.GetNumber(targetArg);
  const int32_t arg2 = in.Arg(2), arg3 = in.Arg(3);
  int32_t a = literal1 ? arg2 : ReadValue(in, arg2);
  int32_t b = literal2 ? arg3 : ReadValue(in, arg3);
  if (options & SETVAR_INDIRECT_1) {
    if (a < 1000000) {
      ReportIndirect("変数操作エラー：右辺１に999999以下の場所を読み込もうとしました > %d", a);
      return false;
    }
    a = ReadValue(in, a);
  }
  if (options & SETVAR_INDIRECT_2) {
    if (b < 1000000) {
      ReportIndirect("変数操作エラー：右辺２に999999以下の場所を読み込もうとしました > %d", b);
      return false;
    }
    b = ReadValue(in, b);
  }
  if (options & SETVAR_INDIRECT_TARGET) {
    const int32_t pointer = y;
    if (pointer < 1000000) {
      ReportIndirect("変数操作エラーD：999999以下の場所に格納しようとしました > %d", pointer);
      return false;
    }
    y = in.GetNumber(pointer);
    target = pointer;
  }
  GameMap.refreshRequest = 1;

  const int op = (options >> SETVAR_ASSIGN_SHIFT) & 15;
  const int calc = (options >> SETVAR_CALC_SHIFT) & 15;
  bool store = true;
  int32_t result;
  if (options & SETVAR_REAL) {
    result = RealResult(op, calc, y, a, b, store);
  } else {
    const int32_t x = static_cast<int32_t>(IntegerRightSide(calc, a, b));
    result = IntegerResult(op, y, x, a, b, store);
  }
  if (!store) return true;
  if (op != 9) result = ClampToMillion(options & SETVAR_CLAMP_MILLION, result);
  in.SetNumber(target, result);
  return true;
}

// ---- the variable-plus queries ----

int32_t MegabytesOfProcess() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      int64_t kb = 0;
      status >> kb;
      return static_cast<int32_t>(kb / 1024);
    }
    std::getline(status, key);
  }
  return 0;
}

int32_t MegabytesFree() {
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(int64_t{pages} * size / (1024 * 1024), std::numeric_limits<int32_t>::max()));
}

int32_t MouseButton(uint8_t held, uint8_t pressed) { return pressed ? 2 : (held ? 1 : 0); }

// The game-state query (group 3 of the variable-plus command): the map
// answers the kinds it owns; a kind no one answers reads 0.
void GameStateQuery(Game_Interpreter& in, int32_t kind, int32_t& v) {
  const Game_Input& input = GameInput;
  switch (kind) {
    case 0:
      v = GameSystem.transfer.pending ? GameSystem.transfer.target[0] : GameMap.mapId;
      return;
    case 1: v = GameSound.ListedRow(SOUND_KIND_BGM); return;
    case 2: v = GameSound.ListedRow(SOUND_KIND_BGS); return;
    case 3: v = GameSound.PositionMs(SOUND_KIND_BGM); return;
    case 4: v = GameSound.PositionMs(SOUND_KIND_BGS); return;
    case 5: v = GameSound.LengthMs(SOUND_KIND_BGM); return;
    case 6: v = GameSound.LengthMs(SOUND_KIND_BGS); return;
    case 7: v = MouseButton(input.mouseLeft, input.mouseLeftPressed); return;
    case 8: v = MouseButton(input.mouseRight, input.mouseRightPressed); return;
    case 9: v = MouseButton(input.mouseMiddle, input.mouseMiddlePressed); return;
    case 10: v = input.mouseWheel; return;
    case 11: v = input.mouseMoveX; return;
    case 12: v = input.mouseMoveY; return;
    case 14: v = in.mapEventId; return;
    case 17: v = in.commonEventId; return;
    case 18:
    case 19: {
      const Game_Interpreter* deepest = &MainInterpreter();
      while (deepest->Child()) deepest = deepest->Child();
      if (!deepest->IsRunning()) {
        v = -1;
      } else if (kind == 19) {
        v = deepest->line;
      } else {
        v = deepest->commonEventId >= 0 ? 500000 + deepest->commonEventId : deepest->mapEventId;
      }
      return;
    }
    case 20: v = input.mouseX; return;
    case 21: v = input.mouseY; return;
    case 22: v = MegabytesOfProcess(); return;
    case 23: v = MegabytesFree(); return;
    case 24: {
      static constexpr int32_t kCodes[7] = {1, 1, 6, 5, 4, 2, 3};
      const int index = GameInfo.Byte(GIB_Language);
      v = index >= 0 && index < 7 ? kCodes[index] : 0;
      return;
    }
    default:
      if (!QueryMapState(kind, v)) v = 0;
      return;
  }
}

// ---- runs through IDs that name nothing ----

// IDs that name no variable: writing one does nothing, without a report,
// whoever asks, and reading one changes nothing (those below the map self
// variables read as their own number, the others as 0). Once a run's first
// target in such a span has been done, its other targets there repeat it to
// no effect.
struct SilentIdSpan {
  int32_t first, last;
};
constexpr SilentIdSpan kSilentIdSpans[] = {
    {std::numeric_limits<int32_t>::min(), VARID_MAP_SELF_BASE - 1},
    {VARID_STRING_END + 1, VARID_RANDOM_BASE - 1},
    {VARID_COMMON_SELF_END + 1, VARID_USER_DB_BASE - 1},
};

// The last ID of the silent span that holds `id`, or -1.
int64_t SilentRunSpanEnd(int64_t id) {
  for (const SilentIdSpan& span : kSilentIdSpans)
    if (id >= span.first && id <= span.last) return span.last;
  return -1;
}

// The end of a span to pass over, brought before the next watched ID after
// `id`: a watched write is logged even where it changes nothing.
int64_t BeforeNextWatched(int64_t id, int64_t end) {
  if (!DebugWindowOpen) return end;
  const auto next = WatchedVariables.upper_bound(static_cast<int32_t>(id));
  return next != WatchedVariables.end() && *next <= end ? int64_t{*next} - 1 : end;
}

// The last ID of the database type block (a million IDs: rows by items)
// that holds `id` when no ID of that block names a number variable, else -1.
// A database ID's kind follows from its type and item alone, so the hundred
// items of the block's first row speak for all its rows.
constexpr int32_t kDatabaseTypeIds = 1000000;
int64_t NumberlessTypeBlockEnd(int32_t id) {
  if (id < VARID_USER_DB_BASE) return -1;
  const int32_t blockStart = id - id % kDatabaseTypeIds;
  for (int32_t item = 0; item < 100; ++item)
    if (IsNumberVariable(blockStart + item)) return -1;
  return int64_t{blockStart} + kDatabaseTypeIds - 1;
}

// Whether working out the right side again changes nothing and gives the
// same value while no target is written: each operand a literal, a normal or
// reserve variable (read in place, a missing one as 0 without a report) or an
// ID that names nothing, read directly, and no random right side.
bool RightSideRereadable(Game_Interpreter& in, int32_t options) {
  if (options & (SETVAR_INDIRECT_1 | SETVAR_INDIRECT_2)) return false;
  if (((options >> SETVAR_CALC_SHIFT) & 15) == 6) return false;
  const auto plain = [](bool literal, int32_t id) {
    return literal || SilentRunSpanEnd(id) >= 0 || (id >= VARID_NORMAL_BASE && id <= VARID_NORMAL_END);
  };
  return plain(options & SETVAR_LITERAL_1, in.Arg(2)) && plain(options & SETVAR_LITERAL_2, in.Arg(3));
}

}  // namespace

int32_t ClampToTwoBillion(int64_t value) { return static_cast<int32_t>(std::clamp(value, -kTwoBillion, kTwoBillion)); }

int32_t ClampToMillion(bool flag, int32_t value) {
  return flag ? std::clamp(value, -kMillionLimit, kMillionLimit) : value;
}

bool ExecSetVariable(Game_Interpreter& in) {
  if (RunCompiledForm(in.Command())) return true;
  const int32_t options = in.Arg(4);
  const int32_t first = in.Arg(1);
  const bool databaseTarget = first == SETVAR_DATABASE_TARGET;
  const bool run = !databaseTarget && (options & SETVAR_RUN);
  const int64_t last = run && in.Arg(5) >= 0 ? in.Arg(5) : 0;
  // A run whose last offset is below 0 reaches its first target only, but
  // that target is still one of a run: a string there is passed over.
  const bool single = !run || in.Arg(5) == 0;

  int32_t databaseCell = 0;
  if (databaseTarget) {
    const int64_t type = in.ResolvedArg(5), row = in.ResolvedArg(6), item = in.ResolvedArg(7);
    databaseCell = WrapInt32(int64_t{SETVAR_DATABASE_TARGET} + type * 1000000 + row * 100 + item);
  }
  int32_t blockLookedAt = -1;
  for (int64_t k = 0; k <= last; ++k) {
    const int64_t id = databaseTarget ? databaseCell : int64_t{first} + k;
    if (id > std::numeric_limits<int32_t>::max()) break;  // a run past the last ID ends there
    const int32_t targetArg = static_cast<int32_t>(id);
    int32_t target = targetArg;
    if (options & SETVAR_INDIRECT_TARGET) target = in.GetNumber(targetArg);
    if (!IsNumberVariable(target)) {
      if (single) {
        AssignString(in, target, options);
        return true;
      }
      // Nothing at all is done for such a target; a run over the three
      // database spans took 2 s (7 ns a target) without a frame drawn. Each
      // type block is looked at once.
      if (!(options & SETVAR_INDIRECT_TARGET) && target / kDatabaseTypeIds != blockLookedAt) {
        blockLookedAt = target / kDatabaseTypeIds;
        const int64_t blockEnd = NumberlessTypeBlockEnd(target);
        if (blockEnd >= 0) k = std::min(last, blockEnd - first);
      }
      continue;
    }
    if (!AssignNumber(in, targetArg, target, options)) return true;
    // A run of a billion IDs that name nothing would keep the game from
    // drawing a frame for about 18 s (18 ns a target; one from -473 million to
    // 127 million took 11.8 s); what its first target there did is all the
    // span does, so the run goes on after it.
    if (!single && !(options & SETVAR_INDIRECT_TARGET) && RightSideRereadable(in, options)) {
      const int64_t spanEnd = SilentRunSpanEnd(id);
      if (spanEnd >= 0) k = std::min(last, BeforeNextWatched(id, spanEnd) - first);
    }
  }
  return true;
}

bool ExecSetVariablePlus(Game_Interpreter& in) {
  const int32_t options = in.Arg(2);
  int32_t target = in.Arg(1);
  int32_t y = in.GetNumber(target);
  if (options & SETVARPLUS_INDIRECT_TARGET) {
    target = y < 1000000 ? y + 2000000 : y;
    y = in.GetNumber(target);
  }
  const int group = (options >> SETVARPLUS_GROUP_SHIFT) & 15;
  int32_t v = 0;
  if (group == 1) {
    // Fields 18..22 are the sprite's; the others the character's own. The
    // argument is read once: a random-number variable names one character.
    Game_Character* character = FindCharacter(in.CharacterArgument(in.Arg(3)));
    if (!SpriteCharacterField(character, in.Arg(4), v)) v = QueryCharacterField(character, in.Arg(4));
  } else if (group == 2) {
    const int32_t x = in.ResolvedArg(3), y = in.ResolvedArg(4);
    const bool halfTiles = (options & SETVARPLUS_HALF_TILES) != 0;
    const int32_t kind = (options >> SETVARPLUS_POSITION_SHIFT) & 0xFF;
    WarnPositionOutsideMap(x, y, halfTiles);
    if (TileInfoPositionQuery(kind, x, y, halfTiles, v)) {
      // The piece number in the numbering the game's data uses.
      if (kind == 16 && v != -1) v = RemapTileNumber(v, -1);
    } else {
      v = QueryMapPosition(kind, x, y, halfTiles);
    }
  }
  if (group == 3) GameStateQuery(in, in.Arg(3), v);
  if (group == 4) v = GetPictureProperty(in.ResolvedArg(3), in.Arg(4));
  GameMap.refreshRequest = 1;
  if (group < 1 || group > 4) return true;  // stores nothing
  const int op = (options >> SETVAR_ASSIGN_SHIFT) & 15;
  int32_t result;
  switch (op) {
    case 0: result = v; break;
    case 1: result = ClampToTwoBillion(int64_t{y} + v); break;
    case 2: result = ClampToTwoBillion(int64_t{y} - v); break;
    case 3: result = ClampToTwoBillion(int64_t{y} * v); break;
    case 4: result = IntQuotient(y, v); break;
    case 5: result = static_cast<int32_t>(Remainder(y, v)); break;
    case 6: result = std::max(y, v); break;
    case 7: result = std::min(y, v); break;
    case 8: result = IntMagnitude(v); break;
    default: return true;  // stores nothing
  }
  in.SetNumber(target, ClampToMillion(options & SETVARPLUS_CLAMP_MILLION, result));
  return true;
}

void RegisterSetVariableHandlers() {
  RegisterCommandHandler(CMD_SET_VARIABLE, &ExecSetVariable);
  RegisterCommandHandler(CMD_SET_VARIABLE_PLUS, &ExecSetVariablePlus);
}
