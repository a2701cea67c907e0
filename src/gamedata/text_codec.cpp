#include "gamedata/text_codec.h"
#include "gamedata/text_codec_for_tests.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "gamedata/code_page_table.h"
#include "platform/utf8.h"

namespace {

const char* LocaleLanguageOfUser() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "";
}

std::string IconvName(int codePage) {
  if (codePage == 0) codePage = SystemDefaultCodePage();
  if (codePage == 65001) return "UTF-8";
  switch (codePage) {
    case 932: case 936: case 949: case 950: case 1252:
      return "CP" + std::to_string(codePage);
    default:
      break;
  }
  // Other Windows code pages: iconv knows most of them as CPnnn.
  return "CP" + std::to_string(codePage);
}

// One converter per direction and code page, per thread (iconv_t is not
// shareable between threads).
iconv_t Converter(const std::string& to, const std::string& from) {
  struct Cache {
    std::map<std::pair<std::string, std::string>, iconv_t> open;
    ~Cache() {
      for (auto& [key, cd] : open)
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Cache cacheHolder;
  auto& cache = cacheHolder.open;
  auto key = std::make_pair(to, from);
  auto it = cache.find(key);
  if (it != cache.end()) {
    iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1) && from != "CP1252" && from != "UTF-8")
    cd = iconv_open(to.c_str(), "CP1252");  // unknown code page: read as Western
  if (cd == reinterpret_cast<iconv_t>(-1) && to != "CP1252" && to != "UTF-8")
    cd = iconv_open("CP1252", from.c_str());
  cache.emplace(key, cd);
  return cd;
}

std::string Iconv(const std::string& to, const std::string& from, std::string_view in) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = Converter(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // Invalid or incomplete input: one '?' for the offending byte, go on.
    // (A converter may report a bad sequence after taking it whole, as the
    // system's UHC decoder does with A2 E8: never step past the end then.)
    if (dstLeft < 8) {
      size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    if (to == "UTF-16LE") {
      *dst++ = '?';
      *dst++ = 0;
      dstLeft -= 2;
    } else {
      *dst++ = '?';
      --dstLeft;
    }
    // A UTF-16 source advances by whole units.
    size_t step = 1;
    if (from == "UTF-16LE") {
      step = srcLeft >= 2 ? 2 : srcLeft;
    } else if (from == "UTF-8") {
      // A character the target lacks: skip all of it, not byte by byte. A
      // malformed sequence is skipped as the reader would replace it.
      const auto* at = reinterpret_cast<const uint8_t*>(src);
      step = static_cast<size_t>(utf8::Decode(at, at + srcLeft).length);
    }
    step = std::min(step, srcLeft);
    src += step;
    srcLeft -= step;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.resize(out.size() - dstLeft);
  return out;
}

// Code pages whose bytes 0x00-0x7F stand for the same ASCII characters.
bool IsAsciiTransparent(int codePage) {
  switch (codePage) {
    case 932: case 936: case 949: case 950: case 1252: case 65001:
      return true;
    default:
      return false;
  }
}

bool IsAscii(std::string_view text) {
  // A word at a time: game texts are checked once each.
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + i, 8);
    any |= v;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) == 0;
}

}  // namespace

int CodePageOfLocaleName(std::string_view localeName) {
  size_t dot = localeName.find('.');
  if (dot == std::string_view::npos) return 0;
  int cp = 0;
  bool any = false;
  for (size_t i = dot + 1; i < localeName.size(); ++i) {
    char c = localeName[i];
    if (c < '0' || c > '9') break;
    if (cp < 100000) cp = cp * 10 + (c - '0');
    any = true;
  }
  return any ? cp : 0;
}

int SystemDefaultCodePage() {
  std::string_view name = LocaleLanguageOfUser();
  auto starts = [&](std::string_view p) { return name.substr(0, p.size()) == p; };
  if (starts("ja")) return 932;
  if (starts("ko")) return 949;
  if (starts("zh_TW") || starts("zh_HK")) return 950;
  if (starts("zh")) return 936;
  return 1252;
}

std::u16string ConvertUtf8ToWide(std::string_view s) { return utf8::ToUtf16(s); }

std::string ConvertWideToUtf8(std::u16string_view w) {
  std::string out;
  out.reserve(w.size() * 3);
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t cp = w[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string ConvertCodePageToUtf8(int codePage, std::string_view text) {
  // Game texts are mostly plain ASCII, which these code pages keep as it is:
  // such a text needs no converter.
  const int resolved = codePage == 0 ? SystemDefaultCodePage() : codePage;
  if (IsAsciiTransparent(resolved) && IsAscii(text)) return std::string(text);
  if (resolved != 65001 && CodePageTableServes(resolved)) return DecodeWithCodePageTable(resolved, text);
  return Iconv("UTF-8", IconvName(codePage), text);
}

std::string ConvertCodePageToUtf8ByConverter(int codePage, std::string_view text) {
  return Iconv("UTF-8", IconvName(codePage), text);
}

std::string ConvertUtf8ToCodePage(int codePage, std::string_view utf8) {
  return Iconv(IconvName(codePage), "UTF-8", utf8);
}

bool LocaleKeepsAscii(std::string_view localeName) {
  const int codePage = CodePageOfLocaleName(localeName);
  return IsAsciiTransparent(codePage == 0 ? SystemDefaultCodePage() : codePage);
}

std::string ConvertLocaleToUtf8(std::string_view localeName, std::string_view text) {
  return ConvertCodePageToUtf8(CodePageOfLocaleName(localeName), text);
}

namespace {

std::string DecodeWithTableKeepingAscii(const void* context, const char* text, size_t n) {
  const auto& table = *static_cast<const CodePageTable*>(context);
  // A table that keeps ASCII decodes an ASCII text to itself: no need to ask first.
  if (!CodePageTableKeepsAscii(table) && IsAscii(std::string_view(text, n))) return std::string(text, n);
  return DecodeWithCodePageTable(table, text, n);
}

}  // namespace

LocaleTextDecoder TextDecoderOfLocale(std::string_view localeName) {
  // The cases in which ConvertCodePageToUtf8 decodes through the table.
  const int codePage = CodePageOfLocaleName(localeName);
  const int resolved = codePage == 0 ? SystemDefaultCodePage() : codePage;
  LocaleTextDecoder decoder;
  if (!IsAsciiTransparent(resolved) || resolved == 65001) return decoder;
  if (const CodePageTable* table = CodePageTableOf(resolved)) {
    decoder.decode = DecodeWithTableKeepingAscii;
    decoder.context = table;
  }
  return decoder;
}

std::string ConvertUtf8ToLocale(std::string_view localeName, std::string_view utf8) {
  return ConvertUtf8ToCodePage(CodePageOfLocaleName(localeName), utf8);
}

std::string ConvertWideToLocale(std::string_view localeName, std::u16string_view wide) {
  if (wide.size() >= 2 && (wide[0] == 0xFEFF || wide[0] == 0xFFFE)) wide.remove_prefix(1);
  return ConvertUtf8ToLocale(localeName, ConvertWideToUtf8(wide));
}

std::u16string ConvertLocaleToWide(std::string_view localeName, std::string_view text) {
  return ConvertUtf8ToWide(ConvertLocaleToUtf8(localeName, text));
}

std::string ConvertLocaleToUtf8KeepingTokens(std::string_view localeName, std::string_view text) {
  if (text.find('\x01') == std::string_view::npos) return ConvertLocaleToUtf8(localeName, text);
  std::string out;
  size_t i = 0;
  size_t runStart = 0;
  while (i < text.size()) {
    if (text[i] != '\x01') { ++i; continue; }
    out += ConvertLocaleToUtf8(localeName, text.substr(runStart, i - runStart));
    size_t len = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (len >= 16) return ConvertLocaleToUtf8(localeName, text);
    size_t tokenEnd = i + len + 1;  // the token is L + 1 bytes from its 0x01
    if (tokenEnd > text.size()) tokenEnd = text.size();
    out.append(text.substr(i, tokenEnd - i));
    i = tokenEnd;
    runStart = i;
  }
  out += ConvertLocaleToUtf8(localeName, text.substr(runStart));
  return out;
}

bool IsValidUtf8(const char* text) { return text && utf8::IsWellFormed(text); }
