// Rows of a database type as a CSV text file: UTF-8 with a byte-order mark,
// CR LF line ends, a header line of item names, one line per row. Quotes in
// texts are doubled so that every text comes back whole; text tokens are
// copied whole and never act as quotes, commas or line ends.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_folder_access.h"
#include "gamedata/text_codec.h"
#include "gamedata/text_helpers.h"
#include "messages/messages.h"
#include "platform/atomic_file.h"
#include "platform/utf8.h"
#include "gamedata/basic_data.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kTokenMark = 0x01;
constexpr int32_t kNumberKind = 1;
constexpr int32_t kStringKind = 2;

// The last index of the text token that starts at `at` (its mark, a length
// byte l and l - 1 more bytes), cut at the text's end.
size_t TokenEnd(std::string_view text, size_t at) {
  size_t end = at + 1;
  if (end < text.size()) end = at + std::max<size_t>(1, static_cast<unsigned char>(text[end]));
  return std::min(end, text.size() - 1);
}

// Quotes are doubled; a token's bytes go out as they are, since the reader
// takes tokens whole.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kTokenMark) {
      const size_t end = TokenEnd(text, i);
      out.append(text.substr(i, end - i + 1));
      i = end;
      continue;
    }
    if (text[i] == '"') out += '"';
    out += text[i];
  }
  out += '"';
  return out;
}

// Leading blanks, a sign, decimal digits; no digits give 0. Values beyond
// int32 saturate.
int32_t ParseCellNumber(const std::string& cell) {
  size_t i = 0;
  while (i < cell.size() && (cell[i] == ' ' || (cell[i] >= '\t' && cell[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) negative = cell[i++] == '-';
  int64_t v = 0;
  for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
    v = v * 10 + (cell[i] - '0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

enum class CellState { Start, Quoted, Unquoted, AfterQuote };

class CsvParser {
 public:
  CsvParser(Data_Database& db, int32_t t, int32_t first, int32_t count, bool store, bool utf8)
      : db_(db), t_(t), first_(first), count_(count), store_(store), utf8_(utf8), row_(first) {
    for (int32_t i = 0; i < db.GetItemCount(t); ++i) kinds_.push_back(db.GetItemKind(t, i));
  }

  int32_t Parse(std::string_view text) {
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
      const char c = text[i];
      if (c == kTokenMark) {
        i = TakeToken(text, i);
        continue;
      }
      if (Step(c, i + 1 < text.size() ? text[i + 1] : '\0', i)) return row_ - first_;
    }
    if (state_ == CellState::Start && column_ == 0) return row_ - first_;
    if (state_ == CellState::Unquoted || state_ == CellState::Quoted) StoreCell();
    return row_ - first_ + 1;
  }

 private:
  // A token: the mark, a length byte l and l - 1 more bytes, cut at the text's end.
  size_t TakeToken(std::string_view text, size_t at) {
    const size_t end = TokenEnd(text, at);
    if (state_ == CellState::AfterQuote) return end;
    if (state_ == CellState::Start) state_ = CellState::Unquoted;
    cell_.append(text.substr(at, end - at + 1));
    return end;
  }

  // One character; true when the row count is reached.
  bool Step(char c, char next, size_t& i) {
    switch (c) {
      case '"':
        if (state_ == CellState::Start) {
          state_ = CellState::Quoted;
        } else if (state_ == CellState::Quoted) {
          if (next == '"') {
            cell_ += '"';
            ++i;
          } else {
            StoreCell();
            state_ = CellState::AfterQuote;
          }
        }
        return false;
      case ',':
        if (state_ == CellState::Quoted) {
          cell_ += ',';
          return false;
        }
        if (state_ != CellState::AfterQuote) StoreCell();
        ++column_;
        state_ = CellState::Start;
        return false;
      case '\n':
        if (state_ == CellState::Quoted) {
          cell_ += "\r\n";
          return false;
        }
        if (state_ == CellState::Unquoted) StoreCell();
        return EndRow();
      case '\r':
        return false;
      default:
        if (state_ == CellState::AfterQuote) return false;
        if (state_ == CellState::Start) state_ = CellState::Unquoted;
        cell_ += c;
        return false;
    }
  }

  bool EndRow() {
    ++row_;
    column_ = 0;
    state_ = CellState::Start;
    cell_.clear();
    return row_ - first_ >= count_;
  }

  void StoreCell() {
    std::string cell;
    cell.swap(cell_);
    if (!store_ || column_ >= static_cast<int32_t>(kinds_.size())) return;
    const int32_t kind = kinds_[static_cast<size_t>(column_)];
    if (kind == kNumberKind) {
      db_.SetNumber(t_, row_, column_, ParseCellNumber(cell));
    } else if (kind == kStringKind) {
      db_.SetString(t_, row_, column_, utf8_ ? cell : ConvertLocaleToUtf8(CurrentLocaleName(), cell));
    }
  }

  Data_Database& db_;
  int32_t t_, first_, count_;
  bool store_, utf8_;
  std::vector<int32_t> kinds_;
  int32_t row_;
  int32_t column_ = 0;
  CellState state_ = CellState::Start;
  std::string cell_;
};

}  // namespace

std::string Data_Database::BuildCsvText(int32_t t, int32_t first, int32_t count) {
  std::string out = kByteOrderMark;
  const int32_t items = GetItemCount(t);
  for (int32_t i = 0; i < items; ++i) out += Quoted(GetItemName(t, i)) + ",";
  out += "\r\n";
  for (int64_t r = first; r < static_cast<int64_t>(first) + count; ++r) {
    for (int32_t i = 0; i < items; ++i) {
      const int32_t kind = GetItemKind(t, i);
      if (kind == kNumberKind) out += FormatIntRotating(GetNumber(t, static_cast<int32_t>(r), i)) + ",";
      else if (kind == kStringKind) out += Quoted(GetString(t, static_cast<int32_t>(r), i)) + ",";
    }
    out += "\r\n";
  }
  return out;
}

bool Data_Database::ExportCsvFile(const std::string& path, int32_t t, int32_t first, int32_t count) {
  const std::string text = BuildCsvText(t, first, count);
  return WriteGameFolderFile(path, text.data(), text.size()) == AtomicWriteResult::Written;
}

int32_t Data_Database::ParseCsvText(std::string_view text, int32_t t, int32_t first, int32_t count, bool store) {
  bool utf8 = false;
  if (text.substr(0, 3) == kByteOrderMark) {
    text.remove_prefix(3);
    utf8 = true;
  } else {
    // Up to the first NUL, as the parse reads.
    utf8 = utf8::IsWellFormed(text.substr(0, text.find('\0')));
  }
  // The header, too, ends at the text's first NUL.
  const size_t header = text.substr(0, text.find('\0')).find('\n');
  if (header == std::string_view::npos) return 1;
  text.remove_prefix(header + 1);
  return CsvParser(*this, t, first, count, store, utf8).Parse(text);
}

bool Data_Database::ReadCsvFile(const std::string& path, std::vector<uint8_t>& bytes) {
  if (ReadWholeGameFile(path, bytes)) return true;
  ShowErrorOverlay(0, TranslateText("読み込みエラー"),
                   FormatMessageText(TranslateText("データファイル %s がありません"), {path}), ErrorLocation());
  return false;
}

int32_t Data_Database::ParseCsvBytes(const std::vector<uint8_t>& bytes, int32_t t, int32_t first, int32_t count,
                                     bool store) {
  return ParseCsvText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), t, first, count,
                      store);
}

int32_t Data_Database::ImportCsvFile(const std::string& path, int32_t t, int32_t first, int32_t count, bool store) {
  std::vector<uint8_t> bytes;
  return ReadCsvFile(path, bytes) ? ParseCsvBytes(bytes, t, first, count, store) : 0;
}
