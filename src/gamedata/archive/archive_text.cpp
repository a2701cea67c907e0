/*
 * Converts names between UTF-8 and an archive's code page through iconv, and folds case and
 * measures length directly on the stored bytes. Those last two step by the code page's unit size,
 * so that two- and four-byte text is not misread byte by byte. A conversion builds its result in a
 * local buffer and sets `out` only on success.
 */
#include "gamedata/archive/archive_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "gamedata/archive/archive_format.h"

namespace {

const char* ArchiveIconvName(uint32_t codePage) {
  switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1252: return "CP1252";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 32764: return "ASCII";
    case 32765: return "ISO-8859-15";
    case 32766: return "UTF-32LE";
    case 32767: return "UTF-32BE";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}

bool Convert(const std::string& in, const char* from, const char* to, std::string* out) {
  // iconv descriptors carry shift state, so each conversion gets its own.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  result.resize(in.size() * 4 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  bool ok = true;
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
      // The buffer is full, but iconv has already moved src and dst past what it converted. dst is
      // rebuilt from its offset, as resize may move the data, and the loop resumes there. Other
      // errors end the conversion.
      if (errno == E2BIG) {
        size_t used = size_t(dst - result.data());
        result.resize(result.size() * 2);
        dst = result.data() + used;
        dstLeft = result.size() - used;
        continue;
      }
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return false;
  result.resize(size_t(dst - result.data()));
  *out = std::move(result);
  return true;
}

bool IsLeadByte(uint32_t codePage, uint8_t b) {
  switch (codePage) {
    // In 932 the bytes 0xA0 to 0xDF do not start a pair, hence two ranges.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

}  // namespace

bool ConvertUtf8ToArchiveText(const std::string& utf8, uint32_t codePage, std::string* out) {
  const char* name = ArchiveIconvName(codePage);
  if (!name) return false;
  // UTF-8 is copied as it stands, without a check that it is well formed.
  if (codePage == 65001 || utf8.empty()) {
    *out = utf8;
    return true;
  }
  return Convert(utf8, "UTF-8", name, out);
}

bool ConvertArchiveTextToUtf8(const std::string& text, uint32_t codePage, std::string* out) {
  const char* name = ArchiveIconvName(codePage);
  if (!name) return false;
  if (codePage == 65001 || text.empty()) {
    *out = text;
    return true;
  }
  return Convert(text, name, "UTF-8", out);
}

void UpperCaseArchiveText(std::string* text, uint32_t codePage) {
  const int unit = GetCodeUnitSize(codePage) > 0 ? GetCodeUnitSize(codePage) : 1;
  std::string& t = *text;
  if (unit == 1) {
    for (size_t i = 0; i < t.size(); ++i) {
      uint8_t b = uint8_t(t[i]);
      // In 932 the bytes 83 61 are one character; without the skip, 61 would be taken for 'a' and
      // become 41.
      if (IsLeadByte(codePage, b)) {
        ++i;   // the trail byte is part of the character
      } else if (b >= 'a' && b <= 'z') {
        t[i] = char(b - 32);
      }
    }
    return;
  }
  const bool bigEndian = codePage == 1201 || codePage == 32767;
  for (size_t i = 0; i + unit <= t.size(); i += unit) {
    uint32_t v = 0;
    for (int k = 0; k < unit; ++k) {
      int shift = bigEndian ? 8 * (unit - 1 - k) : 8 * k;
      v |= uint32_t(uint8_t(t[i + k])) << shift;
    }
    if (v >= 'a' && v <= 'z') {
      // A letter's value fits the lowest byte, which big-endian stores last: 00 61 becomes 00 41,
      // changed at i + 1.
      size_t low = bigEndian ? i + unit - 1 : i;
      t[low] = char(uint8_t(t[low]) - 32);
    }
  }
}

size_t ArchiveTextLength(const uint8_t* bytes, size_t capacity, uint32_t codePage) {
  const size_t unit = GetCodeUnitSize(codePage) > 0 ? size_t(GetCodeUnitSize(codePage)) : 1;
  // Stepping by whole units matters: in UTF-16LE, 41 00 42 00 00 00 gives 4, where a bytewise scan
  // would stop at 1.
  for (size_t i = 0; i + unit <= capacity; i += unit) {
    bool zero = true;
    for (size_t k = 0; k < unit; ++k) zero = zero && bytes[i + k] == 0;
    if (zero) return i;
  }
  return capacity;
}
