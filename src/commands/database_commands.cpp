// The database commands: write or read a cell, a name or a count (250),
// export or import rows as CSV (251), insert, remove or copy rows of the
// variable database (252).
//
// Rows move under inserts, removes and resizes, so nothing here keeps a
// pointer into a database across a call: every access, the compiled one
// included, goes by type, row and item.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command_numbers.h"
#include "commands/command_registry.h"
#include "commands/command_report.h"
#include "commands/command_text.h"
#include "commands/compiled_commands.h"
#include "commands/file_command_paths.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/variable_ids.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"

namespace {

// Literals of the data and item arguments.
constexpr int32_t kCountLiteral = -1;
constexpr int32_t kResetLiteral = -2;
constexpr int32_t kNameLiteral = -3;

// Database numbers of the flags.
constexpr int32_t kVariableDb = 0, kSystemDb = 1, kUserDb = 2;
// The system database's first types keep ten spare sound rows that scripts do not count.
constexpr int32_t kSpareSoundRows = 10;
constexpr int32_t kFirstTypeWithSpareRows = 1, kLastTypeWithSpareRows = 3;

// What a cell ID can address: types 0..99, rows 0..9,999, items 0..99.
constexpr int64_t kCellTypeLimit = 100, kCellRowLimit = 10000, kCellItemLimit = 100;

// ---- the command's flags -----------------------------------------------------------------------

struct DbFlags {
  int32_t direction, op, database, mode;
  bool typeByName, dataByName, itemByName;

  explicit DbFlags(int32_t f)
      : direction(f & 0xF),
        op((f >> 4) & 0xF),
        database((f >> 8) & 0xF),
        mode((f >> 12) & 0xF),
        typeByName((f >> 16) & 1),
        dataByName((f >> 17) & 1),
        itemByName((f >> 18) & 1) {}
};

// Type, data (row) and item the command names.
struct DbAddress {
  int32_t type = 0, data = 0, item = 0;
};

Data_Database* DatabaseByNumber(int32_t number) {
  switch (number) {
    case kVariableDb:
      return &VariableDatabase;
    case kSystemDb:
      return &SystemDatabase;
    case kUserDb:
      return &UserDatabase;
    default:
      return nullptr;
  }
}

int32_t CellBase(int32_t number) {
  if (number == kSystemDb) return VARID_SYSTEM_DB_BASE;
  if (number == kUserDb) return VARID_USER_DB_BASE;
  return VARID_VARIABLE_DB_BASE;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// ---- reports -----------------------------------------------------------------------------------

// The reports' two forms: the number as its own line (write mode), or the location second.
enum class NegativeForm { kValueLine, kLocationLine };

// Reports every negative part; true when any was reported.
bool ReportNegatives(const DbAddress& a, bool checkItem, NegativeForm form) {
  bool any = false;
  if (a.type < 0) {
    const char* text = TranslateText("DB操作：タイプ番号がマイナスです！");
    if (form == NegativeForm::kValueLine) ReportCommandError(text, Decimal(a.type), ErrorLocation());
    else ReportCommandError(text, ErrorLocation(), std::string());
    any = true;
  }
  if (a.data < 0) {
    ReportCommandError(FormatReportLine(TranslateText("DB操作：データ番号がマイナスです！ => データ %d"), a.data), ErrorLocation(),
           std::string());
    any = true;
  }
  if (checkItem && a.item < 0) {
    const char* text = TranslateText("DB操作：内容番号がマイナスです！");
    if (form == NegativeForm::kValueLine) ReportCommandError(text, Decimal(a.item), ErrorLocation());
    else ReportCommandError(text, ErrorLocation(), std::string());
    any = true;
  }
  return any;
}

// The access reports of the database layer for a part its cell ID cannot hold.
void ReportTypeOutOfRange(const Data_Database& db, int32_t type) {
  DatabaseMissCount = 1;
  ReportCommandError(FormatReportLine(TranslateText("【%s】エラー：存在しないタイプ番号 %d を読みに行っています"), db.KindName(), type),
         ErrorLocation(), std::string());
}

// The cell ID of a non-negative address, or false (after the report of the
// part out of range). Computed in 64 bits: a type above 99, a row above 9,999
// or an item above 99 would otherwise reach another cell or leave the range.
bool CellIdOf(int32_t number, const DbAddress& a, int32_t& id) {
  const Data_Database& db = *DatabaseByNumber(number);
  if (a.type >= kCellTypeLimit) {
    ReportTypeOutOfRange(db, a.type);
    return false;
  }
  if (a.data >= kCellRowLimit) {
    DatabaseMissCount = 1;
    ReportCommandError(FormatReportLine(TranslateText("【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています"),
                            db.KindName(), a.type, a.data),
           ErrorLocation(), std::string());
    return false;
  }
  if (a.item >= kCellItemLimit) {
    DatabaseMissCount = 1;
    ReportCommandError(TranslateText("エラー：存在しない内容番号を読みに行っています"),
           FormatReportLine(TranslateText("【%s】タイプ %d データ番号%d 項目%d(Max%d種)"), db.KindName(), a.type,
                            a.data, a.item, db.GetItemCount(a.type)),
           ErrorLocation());
    return false;
  }
  id = static_cast<int32_t>(CellBase(number) + int64_t{a.type} * 1000000 + int64_t{a.data} * 100 + a.item);
  return true;
}

// ---- name lookups ------------------------------------------------------------------------------

// The row a name stands for in a type's row-name index, or false when the name
// is not indexed. A row removed after the index was built keeps its name with
// row -1: the name is known and the -1 goes on to the command.
bool IndexedRowOfName(int32_t db, int32_t type, const std::string& name, int32_t& row) {
  if (db < 0 || db > 2 || type < 0) return false;
  const auto& perType = DatabaseNameIndex[db].rows;
  if (type >= static_cast<int32_t>(perType.size())) return false;
  const auto found = perType[static_cast<size_t>(type)].find(name);
  if (found == perType[static_cast<size_t>(type)].end()) return false;
  row = found->second;
  return true;
}

// Replaces the type, data and item given by name; false (reported) when a name is missing.
bool LookUpNames(Game_Interpreter& it, const DbFlags& f, bool withItem, DbAddress& a) {
  if (!(f.typeByName || f.dataByName || (withItem && f.itemByName)) || it.StringArgCount() < 4) return true;
  const int32_t db = f.database;
  if (f.typeByName) {
    a.type = FindDatabaseTypeByName(db, it.StringArg(1));
    if (a.type < 0) {
      ReportCommandError(TranslateText("【DB操作】 以下のタイプ名は存在しません"), it.StringArg(1), ErrorLocation());
      return false;
    }
  }
  // A negative type counts as beyond the per-type tables.
  if (f.dataByName) {
    if (!IndexedRowOfName(db, a.type, it.StringArg(2), a.data)) {
      ReportCommandError(FormatReportLine(TranslateText("【DB操作】 タイプ%d  には以下のデータ名は存在しません"), a.type),
             it.StringArg(2), ErrorLocation());
      return false;
    }
  }
  if (withItem && f.itemByName) {
    a.item = a.type < 0 ? -1 : FindDatabaseItemByName(db, a.type, it.StringArg(3));
    if (a.item < 0) {
      ReportCommandError(FormatReportLine(TranslateText("【DB操作】 タイプ%d データ%d には以下の項目名は存在しません"), a.type,
                              a.data),
             it.StringArg(3), ErrorLocation());
      return false;
    }
  }
  return true;
}

// ---- operators ---------------------------------------------------------------------------------

// target op operand; false for an operator without a numeric meaning.
bool ApplyNumber(int32_t op, int32_t target, int32_t operand, int32_t& result) {
  const int64_t t = target, o = operand;
  const int64_t divisor = o == 0 ? 1 : o;
  switch (op) {
    case 0: result = operand; return true;
    case 1: result = WrapInt32(t + o); return true;
    case 2: result = WrapInt32(t - o); return true;
    case 3: result = WrapInt32(t * o); return true;
    case 4: result = WrapInt32(t / divisor); return true;  // INT_MIN / -1 wraps to INT_MIN
    case 5: result = static_cast<int32_t>(t % divisor); return true;
    case 6: result = std::max(target, operand); return true;
    case 7: result = std::min(target, operand); return true;
    default: return false;
  }
}

void ReportDatabaseStringTooLong() {
  ReportCommandError(FormatReportLine(TranslateText("DB操作：文字列が長すぎます。1つの文字列は %d バイトまでです。"),
                                      static_cast<int>(LONGEST_STORED_STRING)),
                     ErrorLocation(), "");
}

// Whether operator 0 (set) or 1 (append to a text of `currentLength` bytes)
// makes a text a command stores; a longer one is reported. False for the
// other operators.
bool StringFits(int32_t op, size_t currentLength, size_t operandLength) {
  if (op != 0 && op != 1) return false;
  if ((op == 1 ? currentLength : 0) + operandLength <= LONGEST_STORED_STRING) return true;
  ReportDatabaseStringTooLong();
  return false;
}

// Operator 0 sets, 1 appends; false for the others.
// A text longer than a command stores is refused and the cell kept, so a cell
// appended to itself every frame is reported long before memory runs out.
bool ApplyString(int32_t op, const std::string& current, const std::string& operand, std::string& result) {
  if (!StringFits(op, current.size(), operand.size())) return false;
  result = op == 0 ? operand : current + operand;
  return true;
}

// The text of a command expanded, adding no more than `room` bytes: more is
// reported as too long (false) for a set or an append, which the result
// would be.
bool ExpandWithin(Game_Interpreter& it, std::string text, int32_t op, size_t room, std::string& expanded) {
  try {
    expanded = ExpandCommandText(it, std::move(text), false, room);
  } catch (const ExpansionTooLong&) {
    if (op != 0 && op != 1) throw;
    ReportDatabaseStringTooLong();
    return false;
  }
  return true;
}

size_t RoomAfter(int32_t op, size_t currentLength) {
  return op == 1 ? LONGEST_STORED_STRING - std::min(currentLength, LONGEST_STORED_STRING) : LONGEST_STORED_STRING;
}

// ---- CMD_DATABASE: write -----------------------------------------------------------------------

// The -2 forms always act on the variable database.
void ResetRows(const DbAddress& a) {
  Data_Database& db = VariableDatabase;
  if (a.data == kResetLiteral) {
    // A type without a loaded row count (negative ones included) is left alone.
    if (a.type < 0 || a.type >= static_cast<int32_t>(VariableDatabaseLayout.size()) || a.type >= db.GetTypeCount())
      return;
    db.ResizeType(a.type, VariableDatabaseLayout[static_cast<size_t>(a.type)].rowCount);
    for (int32_t r = 0; r < db.GetRecordCount(a.type); ++r) db.InitRecord(a.type, r);
  } else if (a.item == kResetLiteral) {
    db.InitRecord(a.type, a.data);
  }
}

bool IsStringCell(int32_t number, const DbAddress& a) {
  return DatabaseByNumber(number)->GetItemKind(a.type, a.item) == 2;
}

// The cell's value as it was before the write: read first, so the reads'
// own reports and row growth come before any check of the operand. A string
// cell that exists (and so reads without a report) is only measured where its
// row keeps it, and copied once its join is known to fit: a refused append of
// two 128 MiB texts copied both first (1.5 CPU-s a refusal written into a
// cell, 2.9 read into a variable; now 0.001 and 0.012; a loaded machine).
struct CellValue {
  bool isString;
  int32_t number;
  std::string text;
  bool kept;      // the text is not in `text`: it is read from the cell when needed
  size_t length;  // the text's length
};

// The cell's text for an append.
std::string CurrentText(Game_Interpreter& it, int32_t op, int32_t cell, const CellValue& current) {
  if (op != 1) return std::string();
  return current.kept ? it.GetString(cell) : current.text;
}

void WriteFromVariable(Game_Interpreter& it, const DbFlags& f, int32_t cell, const CellValue& current) {
  const bool stringCell = current.isString;
  const bool indirect = f.direction == 1;
  const int32_t source = indirect ? it.GetNumber(it.Arg(5)) : it.Arg(5);
  const bool numberSource = IsNumberVariable(source);
  if (!stringCell) {
    if (!numberSource) {
      if (indirect)
        ReportCommandError(TranslateText("DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"),
               FormatReportLine(TranslateText("代入先 %d"), cell), ErrorLocation());
      else ReportCommandError(TranslateText("DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました"), ErrorLocation(), "");
      return;
    }
    int32_t result;
    if (ApplyNumber(f.op, current.number, it.GetNumber(source), result)) it.SetNumber(cell, result);
    return;
  }
  if (numberSource) {
    if (indirect)
      ReportCommandError(TranslateText("DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました"), ErrorLocation(), "");
    else
      ReportCommandError(TranslateText("DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"), ErrorLocation(),
             Decimal(cell));
    return;
  }
  std::string_view stored;
  if (it.StoredText(source, stored) && !StringFits(f.op, current.length, stored.size())) return;
  std::string result;
  if (ApplyString(f.op, CurrentText(it, f.op, cell, current), it.GetString(source), result)) it.SetString(cell, result);
}

void WriteText(Game_Interpreter& it, const DbFlags& f, int32_t cell, const CellValue& current) {
  if (!current.isString) {
    ReportCommandError(TranslateText("DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"), ErrorLocation(), "");
    return;
  }
  std::string operand;
  if (!ExpandWithin(it, it.StringArg(0), f.op, RoomAfter(f.op, current.length), operand)) return;
  std::string result;
  if (ApplyString(f.op, CurrentText(it, f.op, cell, current), operand, result)) it.SetString(cell, result);
}

void WriteCell(Game_Interpreter& it, const DbFlags& f, const DbAddress& a) {
  if (it.Arg(2) == kResetLiteral || it.Arg(3) == kResetLiteral) {
    ResetRows(a);
    return;
  }
  if (ReportNegatives(a, true, NegativeForm::kValueLine)) return;
  int32_t cell;
  if (!CellIdOf(f.database, a, cell)) return;
  CellValue current{IsStringCell(f.database, a), 0, std::string(), false, 0};
  std::string_view stored;
  if (!current.isString) {
    current.number = it.GetNumber(cell);
  } else if (it.StoredText(cell, stored)) {
    current.kept = true;
    current.length = stored.size();
  } else {
    current.text = it.GetString(cell);
    current.length = current.text.size();
  }
  if (f.direction == 0 || f.direction == 1) WriteFromVariable(it, f, cell, current);
  else if (f.direction == 2) WriteText(it, f, cell, current);
}

// ---- CMD_DATABASE: read ------------------------------------------------------------------------

struct ReadTarget {
  Game_Interpreter& it;
  int32_t op;
  int32_t id;

  // A number combined into the target by the operator; a string target is reported.
  void TakeNumber(int32_t value) const {
    if (!IsNumberVariable(id)) {
      ReportCommandError(TranslateText("DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"), ErrorLocation(), "");
      return;
    }
    int32_t result;
    if (ApplyNumber(op, it.GetNumber(id), value, result)) it.SetNumber(id, result);
  }
  // A name set or appended; a numeric target is reported with the kind of name.
  void TakeName(const std::string& name, const char* numericTargetReport) const {
    if (IsNumberVariable(id)) {
      ReportCommandError(FormatReportLine(TranslateText(numericTargetReport), id), ErrorLocation(), "");
      return;
    }
    TakeText(name);
  }
  // The target's text is measured where it is kept, so that codes naming
  // long texts are refused before they are copied.
  void TakeText(std::string text) const {
    std::string_view kept;
    const size_t keptLength = op == 1 && it.StoredText(id, kept) ? kept.size() : 0;
    std::string expanded;
    if (!ExpandWithin(it, std::move(text), op, RoomAfter(op, keptLength), expanded)) return;
    std::string result;
    if (ApplyString(op, op == 1 ? it.GetString(id) : std::string(), expanded, result)) it.SetString(id, result);
  }
  // A cell set or appended to the target, measured where both are kept
  // before either is copied. Only a text that expands to itself is sure to
  // be as long once expanded.
  bool CellRefusedUncopied(int32_t cell) const {
    if (op != 0 && op != 1) return false;
    std::string_view text, kept;
    if (!it.StoredText(cell, text) || !TextExpandsToItself(text)) return false;
    if (op == 1 && !it.StoredText(id, kept)) return false;
    return !StringFits(op, kept.size(), text.size());
  }
};

// Every "\d[n]" becomes the decimal of n + offset. A marker without digits or
// without its "]" is dropped (its three bytes). The search goes on after what
// was put in, so the result is built in one pass over the name (a name of a
// million markers: 31 s replaced in place, now 40 ms).
std::string ReplaceItemNumberMarkers(const std::string& text, int32_t offset) {
  static const std::string kMarker = "\\d[";
  std::string out;
  size_t read = 0;
  for (size_t at; (at = text.find(kMarker, read)) != std::string::npos;) {
    out.append(text, read, at - read);
    size_t end = at + kMarker.size();
    int64_t n = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && n <= INT32_MAX) n = n * 10 + (text[end++] - '0');
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const bool whole = end > at + kMarker.size() && end < text.size() && text[end] == ']';
    if (!whole) {
      read = at + kMarker.size();
      continue;
    }
    out += Decimal(std::clamp<int64_t>(n + offset, INT32_MIN, INT32_MAX));
    read = end + 1;
  }
  out.append(text, read, std::string::npos);
  return out;
}

// The count of rows (or items); reported and false when the type does not exist.
bool CountOf(int32_t number, const DbAddress& a, bool items, int32_t& count) {
  const Data_Database& db = *DatabaseByNumber(number);
  if (a.type < 0 || a.type >= db.GetTypeCount()) {
    static const char* const kLabels[] = {"可変DB タイプ%d", "ｼｽﾃﾑDB タイプ%d", "ユーザDB タイプ%d"};
    ReportCommandError(TranslateText("DB読込 ERROR：読み込もうとしたタイプ番号が存在しません "),
           FormatReportLine(TranslateText(kLabels[number]), a.type), ErrorLocation());
    return false;
  }
  if (items) {
    count = db.GetItemCount(a.type);
  } else {
    count = db.GetRecordCount(a.type);
    if (number == kSystemDb && a.type >= kFirstTypeWithSpareRows && a.type <= kLastTypeWithSpareRows)
      count -= kSpareSoundRows;
  }
  return true;
}

void ReadCell(const ReadTarget& target, int32_t number, const DbAddress& a) {
  if (ReportNegatives(a, true, NegativeForm::kLocationLine)) return;
  int32_t cell;
  if (!CellIdOf(number, a, cell)) return;
  Game_Interpreter& it = target.it;
  const bool numberTarget = IsNumberVariable(target.id);
  if (IsStringCell(number, a)) {
    if (numberTarget) {
      ReportCommandError(FormatReportLine(
                 TranslateText("DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (%dを%dに)"), cell,
                 target.id),
             ErrorLocation(), "");
      return;
    }
    if (!target.CellRefusedUncopied(cell)) target.TakeText(it.GetString(cell));
    return;
  }
  if (!numberTarget) {
    ReportCommandError(TranslateText("DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました"),
           FormatReportLine(TranslateText("代入先 %d 代入元 %d"), target.id, cell), ErrorLocation());
    return;
  }
  target.TakeNumber(it.GetNumber(cell));
}

void ReadIntoVariable(Game_Interpreter& it, const DbFlags& f, const DbAddress& a) {
  const ReadTarget target{it, f.op, f.direction == 1 ? it.GetNumber(it.Arg(5)) : it.Arg(5)};
  const Data_Database& db = *DatabaseByNumber(f.database);
  const int32_t dataArg = it.Arg(2), itemArg = it.Arg(3);
  if (dataArg == kNameLiteral && itemArg == kNameLiteral) {
    if (f.typeByName) target.TakeNumber(a.type);
    else target.TakeName(db.GetTypeName(a.type), "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)");
  } else if (itemArg == kNameLiteral) {
    if (f.dataByName) target.TakeNumber(a.data);
    else target.TakeName(db.GetRecordName(a.type, a.data), "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を%dに)");
  } else if (dataArg == kNameLiteral) {
    if (f.itemByName) target.TakeNumber(a.item);
    else
      target.TakeName(ReplaceItemNumberMarkers(db.GetItemName(a.type, a.item), a.item),
                      "DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を%dに)");
  } else if (dataArg == kCountLiteral || itemArg == kCountLiteral) {
    int32_t count;
    if (CountOf(f.database, a, itemArg == kCountLiteral, count)) target.TakeNumber(count);
  } else {
    ReadCell(target, f.database, a);
  }
}

// ---- CMD_X_DATABASE: the compiled write and read ----------------------------------------------

// What the compilation left: J = [1, number slot, operator, direction (0 write,
// 1 read), 1 when the row existed, database number, item]; R = [row cell,
// variable cell]. The cell itself is found by type, row and item on every
// run, so inserts, removes, resizes and new databases never leave it stale.
constexpr size_t kCompiledJumps = 7, kCompiledCells = 2;

bool HasCompiledForm(const Data_EventCommand& c) {
  if (!c.HasExtras() || c.JumpTargets().size() < kCompiledJumps || c.ResolvedCells().size() < kCompiledCells)
    return false;
  return c.ResolvedCells()[0] && c.ResolvedCells()[1];
}

// target op= operand as the compiled form has it: a division by 0 leaves the
// target, a remainder by 0 gives 1.
void ApplyCompiled(int32_t op, int32_t& target, int32_t operand) {
  if (op == 4 && operand == 0) return;
  if (op == 5 && operand == 0) {
    target = 1;
    return;
  }
  int32_t result;
  if (ApplyNumber(op, target, operand, result)) target = result;
}

// The number slot the item has in the database as it is now, or -1 (a type
// rebuilt since the compilation no longer has that number item).
int32_t CurrentNumberSlot(const Data_Database& db, int32_t type, int32_t item) {
  if (type < 0 || type >= db.GetTypeCount() || item < 0 || item >= db.GetItemCount(type)) return -1;
  const int32_t code = db.types[static_cast<size_t>(type)].itemCodes[static_cast<size_t>(item)];
  return code >= 1000 && code < 2000 ? code - 1000 : -1;
}

int32_t ItemDefault(const Data_Database& db, int32_t type, int32_t item) {
  if (type >= static_cast<int32_t>(db.definitions.size())) return 0;
  const auto& defaults = db.definitions[static_cast<size_t>(type)].itemDefaults;
  return item < static_cast<int32_t>(defaults.size()) ? defaults[static_cast<size_t>(item)] : 0;
}

void RunCompiledDatabase(Game_Interpreter& it) {
  const Data_EventCommand& c = it.Command();
  if (!HasCompiledForm(c)) return;
  const auto& j = c.JumpTargets();
  Data_Database* db = DatabaseByNumber(j[5]);
  if (!db) return;
  const int32_t row = *c.ResolvedCells()[0];
  int32_t& variable = *c.ResolvedCells()[1];
  if (row < 0) {
    ReportCommandError(FormatReportLine(TranslateText("DB操作：データ番号がマイナスです！ => データ %d"), row), ErrorLocation(),
           std::string());
    return;
  }
  const int32_t type = it.Arg(1), item = j[6], op = j[2];
  const int32_t slot = CurrentNumberSlot(*db, type, item);
  if (slot < 0) return;
  const bool write = j[3] == 0;
  if (row >= db->GetRecordCount(type)) {
    if (!write) {
      ApplyCompiled(op, variable, ItemDefault(*db, type, item));
      return;
    }
    // Rows past the last one a cell ID can name are never made.
    if (row >= kCellRowLimit) {
      DatabaseMissCount = 1;
      ReportCommandError(FormatReportLine(TranslateText("【%s】エラー：タイプ %d に存在しないデータ番号 %d を読みに行っています"),
                              db->KindName(), type, row),
             ErrorLocation(), std::string());
      return;
    }
    db->ResizeType(type, row + 1);
  }
  auto& numbers = db->types[static_cast<size_t>(type)].rows[static_cast<size_t>(row)].numbers;
  if (static_cast<size_t>(slot) >= numbers.size()) numbers.resize(static_cast<size_t>(slot) + 1, 0);
  if (write) ApplyCompiled(op, numbers[static_cast<size_t>(slot)], variable);
  else ApplyCompiled(op, variable, numbers[static_cast<size_t>(slot)]);
}

bool ExecDatabaseCompiled(Game_Interpreter& it) {
  RunCompiledDatabase(it);
  return true;
}

bool ExecDatabase(Game_Interpreter& it) {
  // A command the compilation resolved runs its compiled form.
  if (HasCompiledForm(it.Command())) return ExecDatabaseCompiled(it);
  const DbFlags f(it.Arg(4));
  // Only the three databases have cells and name tables.
  if (!DatabaseByNumber(f.database)) return true;
  DbAddress a{it.ResolvedArg(1), it.ResolvedArg(2), it.ResolvedArg(3)};
  if (!LookUpNames(it, f, true, a)) return true;
  if (f.mode == 0) WriteCell(it, f, a);
  else if (f.mode == 1) ReadIntoVariable(it, f, a);
  return true;
}

// ---- CMD_DATABASE_CSV --------------------------------------------------------------------------

constexpr int32_t kCsvImport = 0, kCsvExport = 1;

// The file name, or empty after the report of a path outside the game folder.
// Besides the name's own form, links are followed: a folder or file inside
// the game folder that leads out of it is refused like a name that does.
std::string CsvFileName(Game_Interpreter& it) {
  std::string name = TokensToEscapeText(ExpandCommandText(it, it.StringArg(0)));
  if (StrictScriptFilePath(name)) return name;
  ReportCommandError(TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), name,
         ErrorLocation());
  return std::string();
}

void ExportCsv(Data_Database& db, const std::string& name, int32_t type, int32_t first, int32_t n) {
  const int64_t available = int64_t{db.GetRecordCount(type)} - first;
  const int32_t rows = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(n, available), 0, n));
  CreateRelativePathFolders(GetExeFolder(), name);
  db.ExportCsvFile(name, type, first, rows);
}

// The file is read once for both passes (a file of a gigabyte is held once);
// one that cannot be read is reported by each pass that runs, as before.
class CsvFileOnce {
 public:
  CsvFileOnce(Data_Database& db, const std::string& name) : db_(db), name_(name) {}
  int32_t Parse(int32_t type, int32_t first, int32_t count, bool store) {
    if (!read_ || !found_) {
      read_ = true;
      found_ = Data_Database::ReadCsvFile(name_, bytes_);
      if (!found_) return 0;
    }
    return db_.ParseCsvBytes(bytes_, type, first, count, store);
  }

 private:
  Data_Database& db_;
  const std::string& name_;
  std::vector<uint8_t> bytes_;
  bool read_ = false, found_ = false;
};

void ImportCsv(Data_Database& db, const std::string& name, int32_t type, int32_t first, int32_t n) {
  CsvFileOnce file(db, name);
  if (int64_t{first} + n >= db.GetRecordCount(type)) {
    const int32_t supplied = file.Parse(type, first, n, false);
    // Never past the row limit, and never shorter than the type already is.
    const int64_t end = std::min<int64_t>(int64_t{first} + supplied, DB_ROW_LIMIT);
    if (first < DB_ROW_LIMIT && end > db.GetRecordCount(type)) db.ResizeType(type, static_cast<int32_t>(end));
  }
  // Only rows that exist are stored: the file may have grown since it was counted.
  // Without room the storing pass only reads, so a missing file is still reported by it.
  const int64_t room = int64_t{db.GetRecordCount(type)} - first;
  if (room <= 0) file.Parse(type, first, n, false);
  else file.Parse(type, first, static_cast<int32_t>(std::min<int64_t>(n, room)), true);
}

bool ExecDatabaseCsv(Game_Interpreter& it) {
  const DbFlags f(it.Arg(4));
  DbAddress a{it.ResolvedArg(1), it.ResolvedArg(2), 0};
  Data_Database* db = DatabaseByNumber(f.database);
  if (!db) {
    ReportCommandError(TranslateText("DB操作：CSV読み書き　データベース指定がおかしいです"), ErrorLocation(), "");
    return true;
  }
  if (!LookUpNames(it, f, false, a)) return true;
  if (ReportNegatives(a, false, NegativeForm::kLocationLine)) return true;
  const int32_t n = it.ResolvedArg(5);
  if (n <= 0) return true;
  const std::string name = CsvFileName(it);
  if (name.empty()) return true;
  // The CSV reader and writer index the type's items directly.
  if (a.type >= db->GetTypeCount()) {
    ReportTypeOutOfRange(*db, a.type);
    return true;
  }
  if (f.mode == kCsvExport) ExportCsv(*db, name, a.type, a.data, n);
  else if (f.mode == kCsvImport) ImportCsv(*db, name, a.type, a.data, n);
  return true;
}

// ---- CMD_DATABASE_INSERT_REMOVE ----------------------------------------------------------------

constexpr int32_t kRowInsert = 0, kRowRemove = 1, kRowCopy = 2;

bool ExecDatabaseInsertRemove(Game_Interpreter& it) {
  const DbFlags f(it.Arg(4));
  DbAddress a{it.ResolvedArg(1), it.ResolvedArg(2), 0};
  if (f.database != kVariableDb) {
    ReportCommandError(TranslateText("DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません"), ErrorLocation(), "");
    return true;
  }
  if (!LookUpNames(it, f, false, a)) return true;
  if (ReportNegatives(a, false, NegativeForm::kLocationLine)) return true;
  Data_Database& db = VariableDatabase;
  const int64_t n = it.ResolvedArg(5);
  const int64_t rows = db.GetRecordCount(a.type);
  if (f.mode == kRowInsert) {
    if (n <= 0) return true;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(n, DB_ROW_LIMIT - rows));
    if (count > 0 && db.InsertRecords(a.type, a.data, count)) ShiftRecordNameIndex(kVariableDb, a.type, a.data, count);
  } else if (f.mode == kRowRemove) {
    if (n <= 0) return true;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(n, rows - a.data));
    if (count > 0 && db.RemoveRecords(a.type, a.data, count)) ShiftRecordNameIndex(kVariableDb, a.type, a.data, -count);
  } else if (f.mode == kRowCopy) {
    if (!db.CopyRecord(a.type, a.data, static_cast<int32_t>(std::max<int64_t>(n, 0))))
      ReportCommandError(TranslateText("DB操作：データのコピーに失敗しました"), ErrorLocation(), "");
  }
  return true;
}

}  // namespace

void RegisterDatabaseCellHandlers() {
  RegisterCommandHandler(CMD_DATABASE, &ExecDatabase);
  RegisterCommandHandler(CMD_X_DATABASE, &ExecDatabaseCompiled);
  RegisterCommandHandler(CMD_X_DATABASE_LAST, &ExecDatabaseCompiled);
}

void RegisterDatabaseHandlers() {
  RegisterDatabaseCellHandlers();
  RegisterCommandHandler(CMD_DATABASE_CSV, &ExecDatabaseCsv);
  RegisterCommandHandler(CMD_DATABASE_INSERT_REMOVE, &ExecDatabaseInsertRemove);
}
