#include "presentation/text_codes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <thread>

#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "gamedata/text_helpers.h"
#include "gamedata/variable_ids.h"
#include "interpreter/variables.h"
#include "messages/messages.h"
#include "platform/int32_range.h"
#include "platform/utf8.h"
#include "presentation/text_tokens.h"

TextCodeHooks InstalledTextCodeHooks;
uint64_t TextCodeBytesMoved = 0;


namespace {

// Static initialisation runs on the thread that runs main(), the game thread.
const std::thread::id kGameThread = std::this_thread::get_id();

// ---------------------------------------------------------------------------
// Escape forms: the characters after the backslash, tried in this order for
// each first character. `extra` forms need one more character after theirs.

struct EscapeForm {
  std::string_view chars;
  int32_t kind;
  bool extra = false;
};

constexpr EscapeForm kForms[] = {
    {"\\", TEXT_SCAN_BACKSLASH},
    {"!", 117}, {".", 116}, {"<", 113}, {">", 112}, {"E", 105}, {"N", 106}, {"^", 120},
    {"-[", 107},
    {"A+", 132}, {"A-", 133},
    {"ax[", 135}, {"ay[", 136},
    {"bx[", 146},
    {"cself[", TEXT_SCAN_COMMON_SELF}, {"c[", 101}, {"cE[", 141}, {"cS[", 144}, {"cdb[", TEXT_SCAN_VARIABLE_DB},
    {"f[", 103}, {"font[", 102}, {"f+[", 147},
    {"i[", 126}, {"img[", 127}, {"iS[", 137}, {"imgS[", 142}, {"isize[", 145},
    {"m[", 104}, {"mx[", 130}, {"my[", 131},
    {"pic[", TEXT_SCAN_PICTURE, true},
    {"r[", 108},
    {"s[", TEXT_SCAN_STRING}, {"sdb[", TEXT_SCAN_SYSTEM_DB}, {"self[", TEXT_SCAN_SELF}, {"sh+", 148}, {"sh-", 149},
    {"sp[", 114}, {"space[", 122}, {"sys[", TEXT_SCAN_SYSTEM}, {"sysS[", TEXT_SCAN_SYSTEM_STRING},
    {"udb[", TEXT_SCAN_USER_DB},
    {"v[", TEXT_SCAN_VARIABLE, true},
    {"v1[", 11}, {"v2[", 12}, {"v3[", 13}, {"v4[", 14}, {"v5[", 15}, {"v6[", 16}, {"v7[", 17}, {"v8[", 18}, {"v9[", 19},
    {"wE[", 143},
};

// The form of a backslash kind (empty for kinds without one).
std::string_view FormOf(int32_t kind) {
  for (const EscapeForm& f : kForms)
    if (f.kind == kind) return f.chars;
  return {};
}

bool IsValueKind(int32_t kind) {
  return (kind >= TEXT_SCAN_VARIABLE && kind <= 19) || kind == TEXT_SCAN_STRING || kind == TEXT_SCAN_SELF ||
         kind == TEXT_SCAN_COMMON_SELF || kind == TEXT_SCAN_SYSTEM || kind == TEXT_SCAN_SYSTEM_STRING ||
         (kind >= TEXT_SCAN_USER_DB && kind <= TEXT_SCAN_SYSTEM_DB);
}

// Bytes of the UTF-8 character whose lead byte is `c` (at least 1).
size_t Utf8Length(unsigned char c) {
  const int n = utf8::LeadByteLength(c);
  return n > 0 ? static_cast<size_t>(n) : 1;  // a continuation byte or 0xFE/0xFF: step over it alone
}

// ---------------------------------------------------------------------------
// Reading numbers and brackets.

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A decimal integer at `pos`: optional leading white space and sign, then
// digits up to the first other character; no digits give 0; values beyond
// the int32 range saturate.
int32_t ReadDecimal(std::string_view text, size_t pos) {
  size_t i = pos;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    if (v <= INT32_MAX) v = v * 10 + (text[i] - '0');
  }
  if (!any) return 0;
  if (negative) v = -v;
  return SaturateInt32(v);
}

// A variable ID formed from the escape's numbers. The sums can leave the
// int32 range for absurd numbers; they wrap as 32-bit arithmetic would, so
// the ID names some variable the store checks like any other.
int32_t MakeId(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

std::string FormatInt(const char* format, int32_t n) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

// The report for a missing "]" of a kind; null for kinds without one.
const char* MissingBracketMessage(int32_t kind) {
  if (kind >= 11 && kind <= 19) return TranslateText("エラー：\\v?の「]」が見つかりません");
  switch (kind) {
    case TEXT_SCAN_VARIABLE: return TranslateText("エラー：\\v[の「]」が見つかりません");
    case TEXT_SCAN_STRING: return TranslateText("エラー：\\sの「]」が見つかりません");
    case TEXT_SCAN_SELF: return TranslateText("エラー：\\selfの「]」が見つかりません");
    case TEXT_SCAN_COMMON_SELF: return TranslateText("エラー：\\cselfの「]」が見つかりません");
    case TEXT_SCAN_SYSTEM: return TranslateText("エラー：\\sysの「]」が見つかりません");
    case TEXT_SCAN_SYSTEM_STRING: return TranslateText("エラー：\\sysSの「]」が見つかりません");
    case TEXT_SCAN_USER_DB:
    case TEXT_SCAN_VARIABLE_DB:
    case TEXT_SCAN_SYSTEM_DB: return TranslateText("エラー：\\?dbの「]」が見つかりません");
    case 101: return TranslateText("エラー：\\cの「]」が見つかりません");
    case 102: return TranslateText("エラー：\\fontの「]」が見つかりません");
    case 103: return TranslateText("エラー：\\fの「]」が見つかりません");
    case 104: return TranslateText("エラー：\\mの「]」が見つかりません");
    case 107: return TranslateText("エラー：\\-の「]」が見つかりません");
    case 114: return TranslateText("エラー：\\spの「]」が見つかりません");
    case 122: return TranslateText("エラー：\\spaceの「]」が見つかりません");
    case 126:
    case 137: return TranslateText("エラー：\\iの「]」が見つかりません");
    case 130: return TranslateText("エラー：\\mxの「]」が見つかりません");
    case 131: return TranslateText("エラー：\\myの「]」が見つかりません");
    case 135: return TranslateText("エラー：\\axの「]」が見つかりません");
    case 136: return TranslateText("エラー：\\ayの「]」が見つかりません");
    case 141: return TranslateText("エラー：\\cE[の「]」が見つかりません");
    case 143: return TranslateText("エラー：\\wE[の「]」が見つかりません");
    case 144: return TranslateText("エラー：\\cS[の「]」が見つかりません");
    case 145: return TranslateText("エラー：\\isize[の「]」が見つかりません");
    case 146: return TranslateText("エラー：\\bx[の「]」が見つかりません");
    case 147: return TranslateText("エラー：\\f+[の「]」が見つかりません");
    case TEXT_SCAN_PICTURE: return TranslateText("エラー：\\pic[の「]」が見つかりません");
    default: return nullptr;
  }
}

// The range an escape with a number replaces: from its backslash through its
// "]", or, when the "]" is missing (reported here), its first two characters.
// The number is read after the form's "[" in both cases.
struct NumberEscape {
  size_t end;
  int32_t n;
};

NumberEscape ReadNumberEscape(const std::string& text, size_t p, int32_t kind) {
  const size_t formLength = 1 + FormOf(kind).size();
  NumberEscape e;
  const size_t close = text.find(']', p);
  if (close == std::string::npos) {
    ReportAtLocation(MissingBracketMessage(kind));
    e.end = p + 2;
  } else {
    e.end = close + 1;
  }
  e.n = ReadDecimal(text, p + formLength);
  return e;
}

// ---------------------------------------------------------------------------
// Display escapes.

// The token code and stored value of a display escape with number n, after
// its range reports.
int DisplayToken(int32_t kind, int32_t n, int& value) {
  switch (kind) {
    case 101:
      if (n > 9999)
        ReportAtLocation(TranslateText("エラー：\\cの[]内は9999以下までしか受け付けません"),
                         FormatInt(TranslateText("指定色 > %d"), n));
      value = std::clamp(n, 0, 9999);
      return TEXT_CODE_COLOR;
    case 102: {
      // The font type is the one number the range report does not limit: the
      // token carries n + 14 modulo 256 and the drawer reads that byte as a
      // signed number minus 14, limited to 0..3 (so 200 draws font 0, not 3).
      // Bytes below 14 (among them a NUL, a marker, a line feed and a
      // carriage return) all read as font 0, so they are written as font 0.
      if (n < 0 || n > 3) ShowErrorOverlay(1, TranslateText("エラー：\\fontの[ ]内の値が0～3の範囲を超えています"), "", "");
      const int byte = static_cast<int>((static_cast<uint32_t>(n) + TEXT_TOKEN_DIGIT_OFFSET) & 0xFFu);
      value = byte < TEXT_TOKEN_DIGIT_OFFSET ? 0 : byte - TEXT_TOKEN_DIGIT_OFFSET;
      return TEXT_CODE_FONT_TYPE;
    }
    case 103: value = std::clamp(n, 2, 999); return TEXT_CODE_FONT_SIZE;
    case 104: {
      // At most the screen width, and never more than two digits can carry.
      const int32_t limit = std::clamp(ScreenPixelWidth, 1, TEXT_TOKEN_TWO_DIGIT_MAX);
      value = std::clamp(n, 1, limit);
      return TEXT_CODE_LINE_HEIGHT;
    }
    case 107:
      if ((n < -100 || n > 100) && TestPlayMode == 1)
        ReportAtLocation(TranslateText("エラー：\\-の数値が-100～100の範囲を超えています"), std::to_string(n));
      value = std::clamp(n, -100, 100) + TEXT_TOKEN_NARROW_OFFSET;
      return TEXT_CODE_NARROW;
    case 114:
      value = n > 60000 ? 60000 : n <= 0 ? TEXT_TOKEN_SPEED_NONE : n;
      return TEXT_CODE_SPEED;
    case 122: value = std::clamp(n, -1000, 1000) + TEXT_TOKEN_SPACING_OFFSET; return TEXT_CODE_LINE_SPACING;
    case 126: value = std::clamp(n, 0, 9999); return TEXT_CODE_ICON;
    case 137: value = std::clamp(n, 0, 9999); return TEXT_CODE_ICON_SHARP;
    case 141: value = std::clamp(n, -1, 9999) + 1; return TEXT_CODE_EDGE_COLOR;
    case 144: value = std::clamp(n, -1, 9999) + 1; return TEXT_CODE_SHADOW_COLOR;
    case 143: value = std::clamp(n, 1, 5); return TEXT_CODE_EDGE_WIDTH;
    case 145: value = std::clamp(n, 0, 999); return TEXT_CODE_ICON_SIZE;
    case 130:
    case 131:
    case 135:
    case 136:
    case 146:
    case 147: {
      value = std::clamp(n, -5000, 5000) + TEXT_TOKEN_MOVE_OFFSET;
      switch (kind) {
        case 130: return TEXT_CODE_MOVE_X;
        case 131: return TEXT_CODE_MOVE_Y;
        case 135: return TEXT_CODE_POS_X;
        case 136: return TEXT_CODE_POS_Y;
        case 146: return TEXT_CODE_LINE_START_X;
        default: return TEXT_CODE_FONT_SIZE_ADD;
      }
    }
    default: return 0;
  }
}

// The code of an argument-less escape kind and the characters it replaces;
// 0 for other kinds.
int PlainToken(int32_t kind, size_t& length) {
  struct Row {
    int32_t kind;
    int code;
    size_t length;
  };
  static constexpr Row kRows[] = {
      {TEXT_SCAN_BACKSLASH, TEXT_CODE_BACKSLASH, 2}, {TEXT_SCAN_UNKNOWN, TEXT_CODE_BACKSLASH, 1},
      {105, TEXT_CODE_EDGE_ON, 2},         {106, TEXT_CODE_EDGE_OFF, 2},
      {108, TEXT_CODE_RUBY, 3},            {112, TEXT_CODE_INSTANT_BEGIN, 2},
      {113, TEXT_CODE_INSTANT_END, 2},     {116, TEXT_CODE_PAUSE, 2},
      {117, TEXT_CODE_WAIT_KEY, 2},        {120, TEXT_CODE_AUTO_CLOSE, 2},
      {123, TEXT_CODE_ALIGN_LEFT, 3},      {124, TEXT_CODE_ALIGN_CENTER, 3},
      {125, TEXT_CODE_ALIGN_RIGHT, 3},     {127, TEXT_CODE_IMAGE, 5},
      {132, TEXT_CODE_ANTIALIAS_ON, 3},    {133, TEXT_CODE_ANTIALIAS_OFF, 3},
      {142, TEXT_CODE_IMAGE_SHARP, 6},     {148, TEXT_CODE_SHADOW_ON, 4},
      {149, TEXT_CODE_SHADOW_OFF, 4},
  };
  for (const Row& r : kRows)
    if (r.kind == kind) {
      length = r.length;
      return r.code;
    }
  return 0;
}

// True when the characters the scan saw at `p` are still there. Replacements
// only change text at and after the escape being handled, so this holds for
// every escape the scan records; it guards the handlers should two recorded
// escapes ever overlap.
bool EscapeStillAt(const std::string& text, size_t p, int32_t kind) {
  if (p >= text.size()) return false;
  if (kind == TEXT_SCAN_CARRIAGE_RETURN) return text[p] == '\r';
  if (kind >= 123 && kind <= 125) return text[p] == '<';
  if (text[p] != '\\') return false;
  if (kind == TEXT_SCAN_UNKNOWN) return true;
  const std::string_view form = FormOf(kind);
  return text.compare(p + 1, form.size(), form) == 0;
}

// ---------------------------------------------------------------------------
// Value escapes.

// Picture texts come from the picture list (start-up points
// InstalledTextCodeHooks.pictureText at GetPictureText); unset, \pic[n] gives the
// empty text.
std::string PictureTextForTextCodes(int32_t id) {
  if (InstalledTextCodeHooks.pictureText) return InstalledTextCodeHooks.pictureText(id);
  return std::string();
}

struct ExpandContext {
  int32_t mapEventId;
  int32_t commonEventId;
  int32_t mapId;
};

// What one escape becomes: the characters from its backslash up to `end`
// give way to `with`; nothing when `replaces` is false.
struct Replacement {
  bool replaces = false;
  size_t end = 0;
  std::string with;
};

// The text of a string variable or database cell, refused before it is
// copied when it is longer than the room the expansion has left.
std::string StringValueWithin(int32_t id, size_t room) {
  std::string_view stored;
  if (GameVariables.StoredText(id, stored) && stored.size() > room) throw ExpansionTooLong();
  return GameVariables.GetString(id, nullptr);
}

// The replacement of the value escape at `p`; true when it inserts a database
// string cell or a record name (another pass is then needed).
bool ExpandValue(const std::string& text, size_t p, int32_t kind, const ExpandContext& c, size_t room,
                 Replacement& r) {
  if (kind >= TEXT_SCAN_USER_DB && kind <= TEXT_SCAN_SYSTEM_DB) {
    const size_t close = text.find(']', p);
    if (close == std::string::npos) {
      // Left as typed.
      ReportAtLocation(MissingBracketMessage(kind));
      return false;
    }
    // Fields are separated by the first two colons inside the brackets.
    const size_t first = text.find(':', p);
    const bool hasFirst = first < close;
    const size_t second = hasFirst ? text.find(':', first + 1) : std::string::npos;
    const bool hasSecond = hasFirst && second < close;
    const int32_t t = ReadDecimal(text, p + 5);
    const int64_t base = kind == TEXT_SCAN_USER_DB ? 1000 : kind == TEXT_SCAN_VARIABLE_DB ? 1100 : 1300;
    Data_Database& db =
        kind == TEXT_SCAN_USER_DB ? UserDatabase : kind == TEXT_SCAN_VARIABLE_DB ? VariableDatabase : SystemDatabase;
    std::string value;
    bool again = false;
    if (hasSecond) {
      const int32_t d = ReadDecimal(text, first + 1), f = ReadDecimal(text, second + 1);
      const int32_t id = MakeId((base + t) * 1000000 + static_cast<int64_t>(d) * 100 + f);
      value = StringValueWithin(id, room);
      if (value == "<<ERROR>>") {
        value = std::to_string(GameVariables.GetNumber(id, nullptr));
      } else {
        again = true;
      }
    } else if (hasFirst) {
      value = db.GetRecordName(t, ReadDecimal(text, first + 1), 0);
      again = true;
    } else {
      value = db.GetTypeName(t);
    }
    r = {true, close + 1, std::move(value)};
    return again;
  }

  const NumberEscape e = ReadNumberEscape(text, p, kind);
  const int64_t n = e.n;
  std::string value;
  if (kind >= TEXT_SCAN_VARIABLE && kind <= 19) {
    const int64_t array = kind - TEXT_SCAN_VARIABLE;
    value = std::to_string(GameVariables.GetNumber(MakeId(VARID_NORMAL_BASE + array * VARID_RESERVE_STRIDE + n), nullptr));
  } else if (kind == TEXT_SCAN_STRING) {
    value = StringValueWithin(MakeId(VARID_STRING_BASE + n), room);
  } else if (kind == TEXT_SCAN_SELF) {
    const int32_t id = MakeId(VARID_MAP_SELF_BASE + static_cast<int64_t>(c.mapEventId) * 10 + n);
    GameVariables.mapOverride = c.mapId;
    value = std::to_string(GameVariables.GetNumber(id, nullptr));
  } else if (kind == TEXT_SCAN_COMMON_SELF) {
    const int32_t id = MakeId(VARID_COMMON_SELF_BASE + static_cast<int64_t>(c.commonEventId) * 100 + n);
    value = n >= 5 && n <= 9 ? StringValueWithin(id, room) : std::to_string(GameVariables.GetNumber(id, nullptr));
  } else if (kind == TEXT_SCAN_SYSTEM) {
    value = FormatIntRotating(GameVariables.GetNumber(MakeId(VARID_SYSTEM_BASE + n), nullptr));
  } else if (kind == TEXT_SCAN_SYSTEM_STRING) {
    value = StringValueWithin(MakeId(VARID_SYSTEM_STRING_BASE + n), room);
  } else if (kind == TEXT_SCAN_PICTURE) {
    value = PictureTextForTextCodes(e.n);
  }
  r = {true, e.end, std::move(value)};
  return false;
}

// The replacement of the display escape, backslash or carriage return at `p`.
Replacement ExpandDisplay(const std::string& text, size_t p, int32_t kind) {
  if (kind == TEXT_SCAN_CARRIAGE_RETURN) return {true, p + 1, {}};
  size_t length = 0;
  if (const int code = PlainToken(kind, length)) return {true, p + length, MakeTextToken(code)};
  const NumberEscape e = ReadNumberEscape(text, p, kind);
  int value = 0;
  const int code = DisplayToken(kind, e.n, value);
  if (code == 0) return {};
  return {true, e.end, MakeTextToken(code, value)};
}

// Where the characters that the escape at `p` reads end: its form, its
// fixed length, or up to its "]" (the whole rest when it has none).
size_t ReadEnd(const std::string& text, size_t p, int32_t kind) {
  if (kind == TEXT_SCAN_CARRIAGE_RETURN || kind == TEXT_SCAN_UNKNOWN) return p + 1;
  size_t end = p + 1 + FormOf(kind).size();
  size_t length = 0;
  if (PlainToken(kind, length)) return std::max(end, p + length);
  const size_t close = text.find(']', p);
  return close == std::string::npos ? text.size() : std::max(end, close + 1);
}

// The replacements of one pass, made together. The pass goes from the last
// escape to the first and each replacement changes the text from its escape
// on; made one by one, every replacement moved the whole rest of the text
// (8 MiB of CR LF lines took 7.9 s, now 24 ms, and 32 MiB 0.15 s;
// bench_rich_text, BM_ExpandCrLfText).
// An escape that reads characters a waiting replacement changes (one nested
// in another) has them made first.
class PendingReplacements {
 public:
  PendingReplacements(std::string& text, size_t longestAdded) : text_(text), longestAdded_(longestAdded) {}
  // The text before this position is as every waiting replacement leaves it.
  size_t Front() const { return waiting_.empty() ? text_.size() : waiting_.back().at; }
  // Takes a replacement at `at` that ends at or before Front().
  // Replacements may repeat a long value many times (\s[1] a thousand
  // times over a text of megabytes): past the most the caller lets the pass
  // add the expansion stops, instead of growing gigabytes (and stalling for
  // a minute) first.
  void Add(size_t at, const Replacement& r) {
    if (r.with.size() > Room()) throw ExpansionTooLong();
    added_ += r.with.size();
    waiting_.push_back({at, r.end - at, with_.size(), r.with.size()});
    with_ += r.with;
  }
  void MakeAll();
  // What the pass may still add.
  size_t Room() const { return longestAdded_ - added_; }

 private:
  struct Waiting {
    size_t at, length, withFrom, withSize;
  };
  std::string& text_;
  const size_t longestAdded_;
  std::vector<Waiting> waiting_;  // descending positions
  std::string with_;              // the new characters of all of them
  size_t added_ = 0;              // the new characters of this pass, made or waiting
};

void PendingReplacements::MakeAll() {
  if (waiting_.empty()) return;
  size_t size = text_.size();
  for (const Waiting& w : waiting_) size = size - w.length + w.withSize;
  std::string out;
  out.reserve(size);
  size_t read = 0;
  for (auto w = waiting_.rbegin(); w != waiting_.rend(); ++w) {
    out.append(text_, read, w->at - read);
    out.append(with_, w->withFrom, w->withSize);
    read = w->at + w->length;
  }
  out.append(text_, read, std::string::npos);
  TextCodeBytesMoved += out.size();
  text_.swap(out);
  waiting_.clear();
  with_.clear();
}

}  // namespace

TextScanResult ScanTextCodes(const std::string& text, bool valuesOnly) {
  TextScanResult r;
  auto record = [&](int32_t kind, size_t at) {
    if (valuesOnly && !IsValueKind(kind)) return;
    r.kinds.push_back(kind);
    r.positions.push_back(static_cast<int32_t>(at));
  };
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == static_cast<unsigned char>(TEXT_TOKEN_MARKER)) {
      i += TextTokenSpan(text, i);
      continue;
    }
    if (c == '\r') {
      record(TEXT_SCAN_CARRIAGE_RETURN, i);
      ++i;
      continue;
    }
    if (c == '<') {
      if (i + 2 < size && text[i + 2] == '>' && (text[i + 1] == 'L' || text[i + 1] == 'C' || text[i + 1] == 'R')) {
        record(text[i + 1] == 'L' ? 123 : text[i + 1] == 'C' ? 124 : 125, i);
        i += 3;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= size) {
        record(TEXT_SCAN_UNKNOWN, i);
        ++i;
        continue;
      }
      const char next = text[i + 1];
      bool known = false;  // the next character begins some form
      const EscapeForm* found = nullptr;
      for (const EscapeForm& f : kForms) {
        if (f.chars[0] != next) continue;
        known = true;
        const size_t need = f.chars.size() + (f.extra ? 1 : 0);
        if (size - (i + 1) < need || text.compare(i + 1, f.chars.size(), f.chars) != 0) continue;
        found = &f;
        break;
      }
      if (found) {
        record(found->kind, i);
        // "\\" hides its second backslash; "\<" its "<", so that "\<L>" is
        // the instant-end code followed by "L>", not two codes sharing a "<".
        if (found->kind == TEXT_SCAN_BACKSLASH || found->kind == 113) {
          i += 2;
          continue;
        }
      } else if (!known) {
        record(TEXT_SCAN_UNKNOWN, i);
      }
      ++i;
      continue;
    }
    i += std::min(Utf8Length(c), size - i);
  }
  return r;
}

// Three memchr passes: find_first_of looked each byte up in the set (72 ms
// for 32 MiB, where this takes 3 ms; a loaded machine).
bool TextExpandsToItself(std::string_view text) {
  for (const char start : {'\\', '\r', '<'})
    if (std::memchr(text.data(), start, text.size())) return false;
  return true;
}

std::string ExpandTextCodes(std::string text, int32_t mapEventId, int32_t commonEventId, int32_t mapId, bool valuesOnly,
                            bool wrap, const std::string* prefix, const std::string* suffix, bool firstLine,
                            size_t longestAdded) {
  if (std::this_thread::get_id() != kGameThread) {
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) {
      std::fprintf(stderr, "ExpandTextCodes called off the game thread: text left unexpanded\n");
    }
    return text;
  }

  if (firstLine && !text.empty() && text[0] == '@') {
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) {
      text.clear();
    } else {
      int32_t value = 0;
      if (lf - 1 > 9) {
        ShowErrorOverlay(1, TranslateText("＠後に数字だけでなく、文字が入っている可能性があります"), "", "");
      } else {
        value = ReadDecimal(std::string_view(text).substr(1, lf - 1), 0);
      }
      GameVariables.SetNumber(VARID_SYSTEM_BASE + 0, value, nullptr);
      text.erase(0, lf + 1);
    }
  }

  if (wrap) {
    if (prefix) text.insert(0, *prefix);
    if (suffix) text += *suffix;
  }

  // A text with nothing to expand is not scanned byte by byte.
  if (TextExpandsToItself(text)) return text;
  longestAdded = std::min(longestAdded, LONGEST_EXPANSION);
  const ExpandContext context{mapEventId, commonEventId, mapId};
  int passes = 1;
  for (int pass = 0; pass < passes; ++pass) {
    const TextScanResult scan = ScanTextCodes(text, valuesOnly);
    PendingReplacements pending(text, longestAdded);
    for (size_t k = scan.kinds.size(); k-- > 0;) {
      const int32_t kind = scan.kinds[k];
      const size_t p = static_cast<size_t>(scan.positions[k]);
      if (p >= text.size() || ReadEnd(text, p, kind) > pending.Front()) pending.MakeAll();
      if (!EscapeStillAt(text, p, kind)) continue;
      Replacement r;
      if (IsValueKind(kind) || kind == TEXT_SCAN_PICTURE) {
        if (ExpandValue(text, p, kind, context, pending.Room(), r)) passes = 2;
      } else {
        r = ExpandDisplay(text, p, kind);
      }
      if (r.replaces) pending.Add(p, r);
    }
    pending.MakeAll();
  }
  return text;
}
