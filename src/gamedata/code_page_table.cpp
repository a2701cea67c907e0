#include "gamedata/code_page_table.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One decoded character: at most 7 UTF-8 bytes (a converter may give two
// code points for one code-page character). The length comes last, so that a
// decoder may copy all eight bytes of an entry at once.
struct Entry {
  std::array<char, 7> bytes{};
  uint8_t length = 0;  // 0: not a character
};
static_assert(sizeof(Entry) == 8);

// What an undecodable byte becomes, as the converter path writes it.
constexpr Entry kUndecodable{{'?'}, 1};

}  // namespace

struct CodePageTable {
  std::array<Entry, 256> single;
  // Per lead byte, the 256 pairs it starts; empty for a byte that leads none.
  std::array<std::unique_ptr<std::array<Entry, 256>>, 256> pairs;
  // The same rows for every byte, an empty row for a byte that leads none, so
  // that a decoder looks a pair up without asking first.
  std::array<const Entry*, 256> rows{};
  // Bytes below 0x80 decode to themselves: runs of them are copied as they are.
  bool asciiKept = false;
};

namespace {

using Table = CodePageTable;

// Converts `in` whole, or gives false: no partial results, no replacements.
bool ConvertStrictly(iconv_t cd, const char* in, size_t size, Entry& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  size_t srcLeft = size;
  char* dst = out.bytes.data();
  size_t dstLeft = out.bytes.size();
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) return false;
  if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
  out.length = static_cast<uint8_t>(out.bytes.size() - dstLeft);
  return out.length > 0;
}

std::unique_ptr<Table> BuildCodePageTable(int codePage) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto table = std::make_unique<Table>();
  for (int b = 0; b < 256; ++b) {
    const char one = static_cast<char>(b);
    if (ConvertStrictly(cd, &one, 1, table->single[static_cast<size_t>(b)])) continue;
    auto pairs = std::make_unique<std::array<Entry, 256>>();
    bool any = false;
    for (int t = 0; t < 256; ++t) {
      const char two[2] = {one, static_cast<char>(t)};
      any |= ConvertStrictly(cd, two, 2, (*pairs)[static_cast<size_t>(t)]);
    }
    if (any) table->pairs[static_cast<size_t>(b)] = std::move(pairs);
  }
  iconv_close(cd);
  static const std::array<Entry, 256> kNoPairs{};
  for (size_t b = 0; b < 256; ++b) table->rows[b] = table->pairs[b] ? table->pairs[b]->data() : kNoPairs.data();
  table->asciiKept = true;
  for (int b = 0; b < 0x80; ++b) {
    const Entry& e = table->single[static_cast<size_t>(b)];
    if (e.length != 1 || e.bytes[0] != static_cast<char>(b)) table->asciiKept = false;
  }
  return table;
}

int SlotOf(int codePage) {
  switch (codePage) {
    case 932: return 0;
    case 936: return 1;
    case 949: return 2;
    case 950: return 3;
    case 1252: return 4;
    default: return -1;
  }
}

// Made at first use, once per process; the download worker never decodes
// (conversions stay on the main thread), the once-flag only keeps it safe.
const Table* TableFor(int codePage) {
  static std::array<std::once_flag, 5> once;
  static std::array<std::unique_ptr<Table>, 5> tables;
  const int slot = SlotOf(codePage);
  if (slot < 0) return nullptr;
  std::call_once(once[static_cast<size_t>(slot)], [&] { tables[static_cast<size_t>(slot)] = BuildCodePageTable(codePage); });
  return tables[static_cast<size_t>(slot)].get();
}

// The longest UTF-8 a code-page byte can give (a pair of bytes gives at most
// seven), and what a decoder may write past its end.
constexpr size_t kMostBytesPerByte = 7;
constexpr size_t kWriteSlack = 8;

// Decodes p[0, n) to `out`, which has room for n * kMostBytesPerByte +
// kWriteSlack bytes; the number of bytes written. Made once for tables that
// keep ASCII and once for those that do not, so that the choice is not made
// again at every byte.
template <bool kAsciiKept>
size_t DecodeIntoAs(const Table& table, const uint8_t* p, size_t n, char* out) {
  char* o = out;
  size_t i = 0;
  // Every byte but the last has a byte after it, so a lead byte looks its
  // pair up without asking whether the text goes on.
  while (i + 1 < n) {
    const uint8_t b = p[i];
    if (kAsciiKept && b < 0x80) {
      // ASCII is copied as it is, up to eight bytes at a time: the bytes
      // before the first one that is not ASCII.
      if (i + 8 <= n) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        const uint64_t high = v & 0x8080808080808080ull;
        const size_t run = high ? static_cast<size_t>(std::countr_zero(high) >> 3) : 8;
        std::memcpy(o, &v, 8);
        o += run;
        i += run;
      } else {
        *o++ = static_cast<char>(b);
        ++i;
      }
      continue;
    }
    const Entry* e = &table.single[b];
    size_t taken = 1;
    if (e->length == 0) {
      const Entry* pair = &table.rows[b][p[i + 1]];
      if (pair->length) {
        e = pair;
        taken = 2;
      } else {
        e = &kUndecodable;
      }
    }
    std::memcpy(o, e, 8);
    o += e->length;
    i += taken;
  }
  if (i < n) {
    // The last byte stands alone (ASCII decodes to itself in the table).
    const Entry* e = &table.single[p[i]];
    if (e->length == 0) e = &kUndecodable;
    std::memcpy(o, e, 8);
    o += e->length;
  }
  return static_cast<size_t>(o - out);
}

size_t DecodeInto(const Table& table, const uint8_t* p, size_t n, char* out) {
  return table.asciiKept ? DecodeIntoAs<true>(table, p, n, out) : DecodeIntoAs<false>(table, p, n, out);
}

}  // namespace

bool CodePageTableServes(int codePage) { return TableFor(codePage) != nullptr; }

const CodePageTable* CodePageTableOf(int codePage) { return TableFor(codePage); }

bool CodePageTableKeepsAscii(const CodePageTable& table) { return table.asciiKept; }

std::string DecodeWithCodePageTable(const CodePageTable& table, const char* text, size_t n) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  // Game texts are short: they are decoded on the stack and copied once.
  constexpr size_t kStackText = 256;
  if (n <= kStackText) {
    char buffer[kStackText * kMostBytesPerByte + kWriteSlack];
    return std::string(buffer, DecodeInto(table, p, n, buffer));
  }
  std::string decoded(n * kMostBytesPerByte + kWriteSlack, '\0');
  decoded.resize(DecodeInto(table, p, n, decoded.data()));
  return decoded;
}

std::string DecodeWithCodePageTable(int codePage, std::string_view text) {
  const Table* table = TableFor(codePage);
  return table ? DecodeWithCodePageTable(*table, text.data(), text.size()) : std::string();
}
