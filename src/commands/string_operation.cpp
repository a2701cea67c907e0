// The string operation command: a source text (literal, variable, indirect
// variable or typed by the player), one operation on it (assign, append, cut
// lines and characters, search, replace, text files, folder lists, queries
// about the game, Base64, token stripping), and the result stored into the
// target variable.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_text.h"
#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/file_helpers.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_codec.h"
#include "gamedata/text_file_reading.h"
#include "gamedata/text_helpers.h"
#include "commands/command_registry.h"
#include "commands/command_report.h"
#include "commands/string_input_open.h"
#include "commands/string_queries.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/kit_font.h"
#include "presentation/text_codes.h"
#include "presentation/token_conversions.h"
#include "shellstate/game_system.h"

namespace {


constexpr int32_t kIndirectTargetBit = 1 << 4;
constexpr int32_t kOperationMask = 0x40F00;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr int kUtf8CodePage = 65001;
constexpr size_t kLongestString = LONGEST_STORED_STRING;

enum Operation : int32_t {
  kAssign = 0x000, kAppend = 0x100, kFirstLine = 0x200, kCutFirstLine = 0x300, kCutFirstChar = 0x400,
  kReadFile = 0x500, kWriteFile = 0x600, kListFolder = 0x700, kDelete = 0x800, kReplace = 0x900,
  kBefore = 0xA00, kAfter = 0xB00, kBase64 = 0xE00, kAppendToo = 0xF00, kStripTokens = 0x40000,
  kCutLastChar = 0x40100,
};

bool ReadsTarget(int32_t op) {
  switch (op) {
    case kAppend: case kWriteFile: case kDelete: case kBefore: case kAfter: case kAppendToo:
      return true;
    default:
      return false;
  }
}

// The command being run, with its target and source resolved.
struct StringOp {
  Game_Interpreter& it;
  int32_t flags = 0;
  int32_t op = 0;
  int sourceKind = 0;
  std::string current{};  // the target's text, for the operations that read it
  std::string source{};
  int32_t sourceId = 0;   // the variable a source of kind 1 or 2 names

  int32_t Target() { return (flags & kIndirectTargetBit) ? it.GetNumber(it.Arg(1)) : it.Arg(1); }
  bool HasEncodingArg() const { return it.ArgCount() >= 5; }
};

bool HasColonOrDots(const std::string& path) {
  return path.find(':') != std::string::npos || path.find("..") != std::string::npos;
}

// Files outside the game folder: reported in test play, refused always.
bool RefusedOutsideFolder(const std::string& path) {
  if (!HasColonOrDots(path)) return false;
  if (TestPlayMode != 0) {
    ReportCommandError(TranslateText("[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
           TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"),
           ErrorLocation());
  }
  return true;
}

void ReportTooLong() {
  ReportCommandError(FormatReportLine(TranslateText("【文字列操作】文字列が長すぎます。1つの文字列は %d バイトまでです。"),
                                      static_cast<int>(kLongestString)),
                     ErrorLocation(), "");
}

// The source is moved through the expansion into the target: a text of a
// quarter gigabyte read from a file is not copied on its way. The expansion
// may add no more than the target has room for, so that codes naming long
// texts are refused before the join is made.
void Store(StringOp& s) {
  std::string expanded;
  try {
    expanded = ExpandCommandText(s.it, std::move(s.source), false, kLongestString - std::min(s.current.size(), kLongestString));
  } catch (const ExpansionTooLong&) {
    ReportTooLong();
    return;
  }
  std::string().swap(s.source);
  if (s.current.size() + expanded.size() > kLongestString) {
    ReportTooLong();
    return;
  }
  std::string result = std::move(s.current);
  if (result.empty()) {
    result = std::move(expanded);
  } else {
    result.reserve(result.size() + expanded.size());
    result += expanded;
  }
  std::string().swap(expanded);
  const int32_t target = s.Target();
  if (IsNumberVariable(target)) {
    s.it.SetNumber(target, TextToNumber(result));
  } else {
    s.it.SetString(target, result);
  }
}

// Text given back to the source variable by the cutting operations.
void WriteBack(StringOp& s, const std::string& text) {
  const int32_t named = s.it.Arg(3);
  if (s.sourceKind == 1) {
    s.it.SetString(named, text);
  } else if (s.sourceKind == 2) {
    const bool indirect = s.op == kCutFirstLine ? IsNumberVariable(named) : s.it.GetString(named) == "<<ERROR>>";
    s.it.SetString(indirect ? s.it.GetNumber(named) : named, text);
  }
}

void RemoveCarriageReturns(std::string& text) { text.erase(std::remove(text.begin(), text.end(), '\r'), text.end()); }

// Bytes of the character at `at`: a whole inline token counts as one.
int CharacterLength(const std::string& text, size_t at) {
  if (text[at] == '\x01' && at + 1 < text.size()) return static_cast<int8_t>(text[at + 1]) + 1;
  return CharByteLength(kUtf8CodePage, text.c_str() + at);
}

void CutLines(StringOp& s) {
  RemoveCarriageReturns(s.source);
  const int p = FindTokenInText(s.source, "\n", 0);
  if (s.op == kCutFirstLine) WriteBack(s, p < 0 ? std::string() : s.source.substr(static_cast<size_t>(p) + 1));
  if (p >= 0) s.source.resize(static_cast<size_t>(p));
  Store(s);
}

void CutFirstCharacter(StringOp& s) {
  int n = s.source.empty() ? 0 : CharacterLength(s.source, 0);
  if (n < 0) {
    ReportCommandError(TranslateText("【文字列操作】処理に失敗しました。ファイル読み込み時の文字コードが違う可能性があります(内部処理はUTF-8)"),
           s.source, ErrorLocation());
    return;
  }
  n = std::min<int>(n, static_cast<int>(s.source.size()));
  if (!s.source.empty()) n = std::max(n, 1);
  WriteBack(s, s.source.substr(static_cast<size_t>(n)));
  s.source.resize(static_cast<size_t>(n));
  Store(s);
}

void CutLastCharacter(StringOp& s) {
  size_t start = 0;
  for (size_t at = 0; at < s.source.size();) {
    start = at;
    // A byte that begins no character is stepped over alone.
    at += static_cast<size_t>(std::max(1, CharacterLength(s.source, at)));
  }
  WriteBack(s, s.source.substr(0, start));
  s.source = s.source.substr(start);
  Store(s);
}

void DeleteOccurrences(StringOp& s) {
  s.current = RemoveTokenOccurrences(s.current, s.source);
  s.source.clear();
  Store(s);
}

// The target is read where the store keeps it: a replacement too long is
// refused before anything is copied or made.
void ReplaceOccurrences(StringOp& s) {
  const std::string replacement = ExpandCommandText(s.it, s.it.StringArg(1));
  std::string copied;
  const std::string* text = nullptr;
  if (s.sourceKind == 3) {
    copied = std::move(s.current);  // what the player's input left of the target
  } else {
    const int32_t target = s.Target();
    text = s.it.StoredString(target);
    if (!text) copied = s.it.GetString(target);
  }
  if (!text) text = &copied;
  if (!ReplaceTokenOccurrences(*text, s.source, replacement, kLongestString, s.current)) {
    ReportTooLong();
    return;
  }
  s.source.clear();
  Store(s);
}

void BeforeOrAfter(StringOp& s) {
  RemoveCarriageReturns(s.source);
  const int p = FindTokenInText(s.current, s.source, 0);
  if (p < 0) {
    s.current = "<<NotFound>>";
  } else if (s.op == kBefore) {
    s.current.resize(static_cast<size_t>(p));
  } else {
    s.current = s.current.substr(static_cast<size_t>(p) + s.source.size());
  }
  s.source.clear();
  Store(s);
}

// The whole file through the game-file layer, or nothing when it cannot be
// read; a file larger than the memory left counts as one that cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  try {
    return ReadWholeGameFile(path, bytes);
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(bytes);
    return false;
  }
}

void ReadTextFile(StringOp& s) {
  s.source = TokensToEscapeText(s.source);
  if (RefusedOutsideFolder(s.source)) return;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(s.source, bytes)) {
    s.source = "<NoFile>";
    Store(s);
    return;
  }
  const TextFileEncoding encoding = TextFileEncodingOfArgument(s.HasEncodingArg() ? s.it.Arg(4) : 0);
  try {
    s.source = DecodeTextFile(bytes, encoding, GameInfo.IsUtf8() != 0, CurrentLocaleName());
  } catch (const std::bad_alloc&) {
    s.source = "<NoFile>";
  }
  // The file's bytes go before the text is stored.
  std::vector<uint8_t>().swap(bytes);
  Store(s);
}

void ReadQueryOrFile(StringOp& s) {
  if (std::optional<std::string> answer = AnswerStringQuery(s.it, s.source)) {
    s.source = *answer;
    Store(s);
    return;
  }
  ReadTextFile(s);
}

void Base64OfFile(StringOp& s) {
  s.source = TokensToEscapeText(s.source);
  if (RefusedOutsideFolder(s.source)) return;
  std::vector<uint8_t> bytes;
  try {
    s.source = ReadFileBytes(s.source, bytes) ? EncodeBase64(bytes.data(), bytes.size()) : "<NoFile>";
  } catch (const std::bad_alloc&) {
    s.source = "<NoFile>";  // the text of a file that fits may not
  }
  Store(s);
}

bool IsDataFolderDataFile(const std::string& path) {
  std::string upper = path;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const bool inDataFolder = upper.find("BASICDATA\\") != std::string::npos || upper.find("BASICDATA/") != std::string::npos;
  return inDataFolder && (upper.find(".DAT") != std::string::npos || upper.find(".PROJECT") != std::string::npos);
}

void WriteTextFileOfTarget(StringOp& s) {
  if (TestPlayMode != 0 && s.source.empty()) {
    ReportCommandError(TranslateText("[文字列操作] テスト専用エラー:書き込み先が空欄です。ファイル出力しませんでした。"), ErrorLocation(), "");
    return;
  }
  if (RefusedOutsideFolder(s.source)) return;
  const std::string path = TokensToEscapeText(s.source);
  if (!IsSafeRelativePath(path, true)) {
    ReportCommandError(TranslateText("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), s.source,
           ErrorLocation());
    return;
  }
  CreateRelativePathFolders(ExeFolder, path);
  if (IsDataFolderDataFile(path)) {
    ReportCommandError(TranslateText("【文字列操作】Basicdataと名の付くフォルダ内に.datや.projectファイルを出力することはできません。"),
           path, ErrorLocation());
    return;
  }
  std::string text = TokensToEscapeText(s.current);
  if (GameInfo.IsUtf8() == 0) text = ConvertUtf8ToLocale(CurrentLocaleName(), text);
  if (s.HasEncodingArg() && s.it.Arg(4) == 1 && text.rfind(kByteOrderMark, 0) != 0) text.insert(0, kByteOrderMark);
  // Written as a text-mode file is on the system the games come from: CR LF line ends.
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  if (WriteGameFolderFile(path, bytes.data(), bytes.size()) != AtomicWriteResult::Written) {
    ReportCommandError(TranslateText("【テキスト出力】 ファイルを出力できませんでした。"),
           TranslateText("フォルダが存在しないか、アクセス制限されている可能性があります"), path);
  }
}

void ListFolder(StringOp& s) {
  s.source = TokensToEscapeText(s.source);
  if (!IsSafeRelativePath(s.source, true)) {
    if (TestPlayMode != 0) {
      ReportCommandError(TranslateText("[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"), s.source,
             ErrorLocation());
    }
    return;
  }
  struct stat status;
  if (!s.source.empty() && !StatGameFolderEntry(s.source, &status)) {
    ReportCommandError(TranslateText("【文字列操作】指定されたフォルダが存在しません。"), s.source, ErrorLocation());
    return;
  }
  if (!s.source.empty() && s.source[0] == '/') {
    if (TestPlayMode != 0) {
      ReportCommandError(TranslateText("[文字列操作] ﾃｽﾄ専用ｴﾗｰ:フォルダのファイルリスト取得では"),
             TranslateText("先頭に「/」を入れても機能しません。"), ErrorLocation());
    }
    Store(s);
    return;
  }
  std::string folder = ExeFolder + "/" + s.source;
  std::replace(folder.begin(), folder.end(), '\x01', '\\');
  std::vector<std::string> names;
  if (!ListGameFolder(folder, &names)) {
    s.source = "<<ERROR>>";
    Store(s);
    return;
  }
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += "\n";
    list += name;
  }
  s.source = list;
  Store(s);
}

// What a join may add to its target where the store keeps it; the longest
// string for every other operation and target.
size_t JoinRoom(StringOp& s) {
  if (s.op != kAppend && s.op != kAppendToo) return kLongestString;
  std::string_view target;
  return s.it.StoredText(s.Target(), target) ? kLongestString - std::min(target.size(), kLongestString)
                                             : kLongestString;
}

std::string SourceText(StringOp& s) {
  Game_Interpreter& it = s.it;
  switch (s.sourceKind) {
    case 0: return ExpandCommandText(it, it.StringArg(0), false, JoinRoom(s));
    case 1: case 2: return it.GetString(s.sourceId);
    default: return {};
  }
}

int32_t SourceVariable(StringOp& s) {
  Game_Interpreter& it = s.it;
  if (s.sourceKind == 2 && IsNumberVariable(it.Arg(3))) return it.GetNumber(it.Arg(3));
  return it.Arg(3);
}

// A join of two variables measured where the store keeps them, before either
// is copied: a refused doubling of a 256 MiB text copied both first (6.1
// CPU-s a refusal on a loaded machine, now 0.04). Only a source that expands
// to itself is sure to be as long once expanded.
bool JoinSurelyTooLong(StringOp& s) {
  if ((s.op != kAppend && s.op != kAppendToo) || (s.sourceKind != 1 && s.sourceKind != 2)) return false;
  std::string_view target, source;
  return s.it.StoredText(s.Target(), target) && s.it.StoredText(s.sourceId, source) &&
         target.size() + source.size() > kLongestString && TextExpandsToItself(source);
}

bool ExecStringOperation(Game_Interpreter& it) {
  StringOp s{it};
  s.flags = it.Arg(2);
  s.op = s.flags & kOperationMask;
  s.sourceKind = s.flags & 15;
  if (s.sourceKind == 1 || s.sourceKind == 2) s.sourceId = SourceVariable(s);
  if (JoinSurelyTooLong(s)) {
    ReportTooLong();
    return true;
  }
  if (s.sourceKind == 3) {
    if (ReadsTarget(s.op) || s.op == kReplace) s.current = it.GetString(s.Target());
    if (GameSystem.textEntryOpen != 0) return false;
    OpenStringInput(it, s.Target(), s.flags, s.current);
    s.current.clear();
  } else {
    // The source first: codes that name texts too long to join to the
    // target are refused before the target is copied.
    try {
      s.source = SourceText(s);
    } catch (const ExpansionTooLong&) {
      ReportTooLong();
      return true;
    }
    if (ReadsTarget(s.op)) s.current = it.GetString(s.Target());
  }
  switch (s.op) {
    case kFirstLine: case kCutFirstLine: CutLines(s); break;
    case kCutFirstChar: CutFirstCharacter(s); break;
    case kCutLastChar: CutLastCharacter(s); break;
    case kReadFile: ReadQueryOrFile(s); break;
    case kWriteFile: WriteTextFileOfTarget(s); break;
    case kListFolder: ListFolder(s); break;
    case kDelete: DeleteOccurrences(s); break;
    case kReplace: ReplaceOccurrences(s); break;
    case kBefore: case kAfter: BeforeOrAfter(s); break;
    case kBase64: Base64OfFile(s); break;
    case kStripTokens:
      s.current.clear();
      s.source = StripTextTokens(s.source);
      Store(s);
      break;
    case kAppend: case kAppendToo: Store(s); break;
    default:  // assign, and every other code
      s.current.clear();
      Store(s);
      break;
  }
  return true;
}

}  // namespace

void RegisterStringOperationHandlers() { RegisterCommandHandler(CMD_STRING_OPERATION, &ExecStringOperation); }
