#include "gamedata/code_page_table.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One decoded character: at most 7 UTF-8 bytes (a converter may give two
// code points for one code-page character).
struct Entry {
  uint8_t length = 0;  // 0: not a character
  std::array<char, 7> bytes{};
};

struct Table {
  std::array<Entry, 256> single;
  // Per lead byte, the 256 pairs it starts; empty for a byte that leads none.
  std::array<std::unique_ptr<std::array<Entry, 256>>, 256> pairs;
};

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

std::unique_ptr<Table> BuildTable(int codePage) {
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
  std::call_once(once[static_cast<size_t>(slot)], [&] { tables[static_cast<size_t>(slot)] = BuildTable(codePage); });
  return tables[static_cast<size_t>(slot)].get();
}

void Append(std::string& out, const Entry& e) { out.append(e.bytes.data(), e.length); }

}  // namespace

bool CodePageTableServes(int codePage) { return TableFor(codePage) != nullptr; }

std::string DecodeWithCodePageTable(int codePage, std::string_view text) {
  const Table* table = TableFor(codePage);
  std::string out;
  if (!table) return out;
  out.reserve(text.size() * 3 / 2 + 8);
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const Entry& single = table->single[p[i]];
    if (single.length) {
      Append(out, single);
      ++i;
      continue;
    }
    const auto& pairs = table->pairs[p[i]];
    if (pairs && i + 1 < n && (*pairs)[p[i + 1]].length) {
      Append(out, (*pairs)[p[i + 1]]);
      i += 2;
      continue;
    }
    out.push_back('?');  // as the converter path writes an undecodable byte
    ++i;
  }
  return out;
}
