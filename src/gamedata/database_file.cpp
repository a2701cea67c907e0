// Reading the database files: ".dat" type data with rows and ".project" type
// definitions.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/database.h"
#include "gamedata/record_reader.h"

namespace {

// Smallest stored sizes, used to check counts against the remaining bytes.
constexpr size_t kMinTypeBytes = 8;         // item count, row count
constexpr size_t kMinDefinitionBytes = 16;  // name, item-name count, data-name count, memo

bool ReadStrings(RecordReader& r, std::vector<std::string>& out, int32_t n) {
  out.clear();
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    r.PrefetchAhead();
    if (!r.AppendString(out)) {
      out.resize(static_cast<size_t>(n));
      return false;
    }
  }
  return true;
}

// Short texts straight from the file are copied as whole blocks of this size
// (a fixed-size copy, no call): the arena leaves room after the row's block,
// and the next text or allocation overwrites the excess.
constexpr size_t kWholeText = 16;

// Where each stored text of a row starts in the file and how many
// characters it has, kept between the two passes over the row's texts.
struct StoredTextSpans {
  std::vector<size_t> starts;
  std::vector<uint32_t> lengths;
  explicit StoredTextSpans(size_t n) : starts(n), lengths(n) {}
};

// The n texts of a row as stored, into one block of the arena lent to `out`
// (a table of cells, then the characters).
bool ReadStoredTexts(RecordReader& r, ChunkArena& arena, TextCells& out, StoredTextSpans& spans) {
  const size_t n = spans.starts.size();
  // First every stored length is checked and each text measured up to its
  // first NUL, straight from the file, so that the copies below do not wait
  // on one another.
  size_t at = r.pos, characters = 0;
  if (r.failed || at > r.size) return r.Fail();
  for (size_t k = 0; k < n; ++k) {
    if (r.size - at < 4) return r.Fail();
    const uint32_t stored = RecordReader::LoadU32(r.data + at);
    if (stored > r.size - at - 4) return r.Fail();
    const char* text = reinterpret_cast<const char*>(r.data + at + 4);
    const size_t length = stored <= kWholeText && r.size - at - 4 >= kWholeText
                              ? RecordReader::ShortTextLength(text, stored)
                              : RecordReader::TextLength(text, stored);
    spans.starts[k] = at + 4;
    spans.lengths[k] = static_cast<uint32_t>(length);
    characters += length;
    at += 4 + stored;
  }
  const size_t bytes = TextCells::BlockBytes(n, characters);
  char* block = static_cast<char*>(arena.AllocateWithSlack(bytes, alignof(TextCells::Cell), kWholeText));
  auto* cells = reinterpret_cast<TextCells::Cell*>(block);
  size_t used = n * sizeof(TextCells::Cell);
  for (size_t k = 0; k < n; ++k) {
    const size_t length = spans.lengths[k];
    const uint8_t* text = r.data + spans.starts[k];
    if (length <= kWholeText && r.size - spans.starts[k] >= kWholeText)
      std::memcpy(block + used, text, kWholeText);
    else if (length > 0)
      std::memcpy(block + used, text, length);
    cells[k] = {static_cast<uint32_t>(used), static_cast<uint32_t>(length)};
    used += length;
  }
  r.pos = at;
  out.Borrow(block, n, bytes);
  return true;
}

// The same for texts of the game's code page, converted where they must be.
bool ReadConvertedTexts(RecordReader& r, ChunkArena& arena, TextCells& out, std::vector<std::string>& converted,
                        std::vector<std::string_view>& views) {
  const size_t n = converted.size();
  size_t characters = 0;
  for (size_t k = 0; k < n; ++k) {
    r.PrefetchAhead();
    const char* p;
    size_t len;
    if (!r.StoredText(p, len)) return false;
    views[k] = std::string_view(p, len);
    // Texts the conversion keeps are taken from the file as they stand.
    if (!r.KeepsAsStored(views[k])) {
      converted[k] = r.convert(std::string(views[k]));
      views[k] = converted[k];
    }
    characters += views[k].size();
  }
  const size_t bytes = TextCells::BlockBytes(n, characters);
  char* block = static_cast<char*>(arena.Allocate(bytes, alignof(TextCells::Cell)));
  TextCells::FillBlock(block, views.data(), n);
  out.Borrow(block, n, bytes);
  return true;
}

}  // namespace

bool Data_DatabaseRecord::Read(RecordReader& r, int32_t numberCount, int32_t stringCount) {
  numbers.resize(static_cast<size_t>(numberCount));
  if (!r.I32s(numbers.data(), numbers.size())) return false;
  if (!r.CheckCount(stringCount, 4)) return false;
  std::vector<std::string> texts(static_cast<size_t>(stringCount));
  bool ok = true;
  for (size_t k = 0; k < texts.size() && ok; ++k) ok = r.String(texts[k]);
  strings.Build(texts.data(), texts.size());
  return ok;
}

bool Data_DatabaseType::Read(RecordReader& r, int32_t& cellFreeRows) {
  int32_t a, n;
  if (!r.I32(a)) return false;
  if (a >= 0) {
    n = a;
  } else {
    layoutMarker = a;
    if (a <= -2 && !r.I32(namingMode)) return false;
    if (!r.I32(n)) return false;
  }
  if (!r.CheckCount(n, 4)) return false;
  itemCodes.resize(static_cast<size_t>(n));
  if (!r.I32s(itemCodes.data(), itemCodes.size())) return false;
  const int32_t numberCount = NumberCount();
  const int32_t stringCount = StringCount();
  int32_t rowCount;
  // A row takes four bytes per number or string item, so its count is bounded
  // by the bytes that remain. Rows of a type without such items store nothing:
  // as many are taken as the row edits can make, or one per remaining byte,
  // out of the allowance all the types of the file share.
  const size_t cellBytes = static_cast<size_t>(numberCount + stringCount) * 4;
  if (!r.I32(rowCount)) return false;
  if (cellBytes > 0) {
    if (!r.CheckCount(rowCount, cellBytes)) return false;
  } else if (rowCount < 0 || static_cast<size_t>(rowCount) > std::max<size_t>(r.Remaining(), DB_ROW_LIMIT) ||
             rowCount > cellFreeRows) {
    return r.Fail();
  } else {
    cellFreeRows -= rowCount;
  }
  rows.clear();
  // The rows and their cells go into the row list's chunks, sized once from
  // the checked count: the numbers of all rows in one block, then each row's
  // texts in one block of their own (a table of cells and the characters).
  const size_t numbers = static_cast<size_t>(numberCount);
  const size_t strings = static_cast<size_t>(stringCount);
  const size_t count = static_cast<size_t>(rowCount);
  rows.reserve(count);
  ChunkArena& arena = rows.CellArena();
  // Texts are mostly short: 16 bytes each are reserved (more simply grows the arena).
  arena.Reserve(count * (numbers * sizeof(int32_t) + TextCells::BlockBytes(strings, strings * 16)) +
                alignof(TextCells::Cell) + 16);
  int32_t* numberCells = numbers > 0 ? arena.AllocateArray<int32_t>(count * numbers) : nullptr;
  // The converted texts of one row, before they are copied into its block.
  const bool converts = r.ConvertsText();
  std::vector<std::string_view> views(converts ? strings : 0);
  std::vector<std::string> converted(converts ? strings : 0);
  StoredTextSpans spans(converts ? 0 : strings);
  for (size_t i = 0; i < count; ++i) {
    r.PrefetchAhead();
    Data_DatabaseRecord& row = rows.emplace_back(Data_DatabaseRecord::Unfilled{});
    if (numbers > 0) {
      int32_t* cells = numberCells + i * numbers;
      if (!r.I32s(cells, numbers)) return false;
      row.numbers.Borrow(cells, numbers);
      row.numbers.SetSizeOfFilled(numbers);
    }
    if (strings > 0) {
      if (converts) {
        if (!ReadConvertedTexts(r, arena, row.strings, converted, views)) return false;
      } else if (!ReadStoredTexts(r, arena, row.strings, spans)) {
        return false;
      }
    }
  }
  return true;
}

bool Data_DatabaseTypeDef::Read(RecordReader& r, bool extended) {
  int32_t n, m, k;
  if (!r.String(typeName)) return false;
  if (!r.Count(n, 4) || !ReadStrings(r, itemNames, n)) return false;
  if (!r.Count(m, 4) || !ReadStrings(r, dataNames, m)) return false;
  if (!r.String(memo)) return false;
  itemStrings.assign(static_cast<size_t>(n), std::string());
  optionTexts.assign(static_cast<size_t>(n), {});
  optionValues.assign(static_cast<size_t>(n), {});
  itemDefaults.assign(static_cast<size_t>(n), 0);
  if (!extended) return true;

  // Settings: 100 bytes are kept; more stored bytes are stepped over.
  if (!r.Count(k, 1)) return false;
  const int32_t kept = std::min(k, 100);
  if (!r.Need(static_cast<size_t>(k))) return false;
  std::copy(r.data + r.pos, r.data + r.pos + kept, settings.begin());
  r.pos += static_cast<size_t>(k);

  // The per-item lists hold at least one entry per item; a longer stored list
  // is kept whole.
  if (!r.Count(k, 4)) return false;
  if (k > n) itemStrings.resize(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i)
    if (!r.String(itemStrings[i])) return false;

  if (!r.Count(k, 4)) return false;
  if (k > n) optionTexts.resize(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i) {
    int32_t c;
    if (!r.Count(c, 4) || !ReadStrings(r, optionTexts[i], c)) return false;
  }

  if (!r.Count(k, 4)) return false;
  if (k > n) optionValues.resize(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i) {
    int32_t c;
    if (!r.Count(c, 4)) return false;
    optionValues[i].resize(static_cast<size_t>(c));
    if (!r.I32s(optionValues[i].data(), optionValues[i].size())) return false;
  }

  if (!r.Count(k, 4)) return false;
  if (k > n) itemDefaults.resize(static_cast<size_t>(k));
  return r.I32s(itemDefaults.data(), static_cast<size_t>(k));
}

int Data_Database::ReadDataBody(RecordReader& r, uint8_t& formatByte, Data_Database* replaced) {
  uint8_t version;
  if (!r.U8(version)) return 3;
  if (version < DB_FORMAT_C0 || version > DB_FORMAT_C2) return 1;
  formatByte = version;
  int32_t typeCount;
  if (!r.Count(typeCount, kMinTypeBytes)) return 3;
  types.resize(static_cast<size_t>(typeCount));
  int32_t cellFreeRows = DB_CELL_FREE_ROW_LIMIT;
  for (size_t t = 0; t < types.size(); ++t) {
    if (replaced && t < replaced->types.size()) replaced->types[t].rows.clear();
    if (!types[t].Read(r, cellFreeRows)) return 3;
  }
  uint8_t trailing;
  if (!r.U8(trailing)) return 3;
  if (trailing < DB_FORMAT_C0 || trailing > DB_FORMAT_C2) return 2;
  return 0;
}

bool Data_Database::ReadDefinitions(RecordReader& r, bool extended, Data_Database* replaced) {
  int32_t count;
  if (!r.Count(count, kMinDefinitionBytes)) return false;
  definitions.resize(static_cast<size_t>(count));
  for (size_t t = 0; t < definitions.size(); ++t) {
    if (replaced && t < replaced->definitions.size()) {
      Data_DatabaseTypeDef freed = std::move(replaced->definitions[t]);
    }
    if (!definitions[t].Read(r, extended)) return false;
  }
  return true;
}
