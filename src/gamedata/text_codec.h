// Conversions between UTF-8 (the runtime's own text form), UTF-16 and the
// code page of a locale name such as "jpn_jpn.932" (game texts that are not
// UTF-8). Results are returned by value; the conversions never fail: bytes the
// code page cannot express come out as '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The number after the first '.' of a locale name; 0 (the system default)
// when there is none.
int CodePageOfLocaleName(std::string_view localeName);

// The code page that stands for "the system default" here: taken from the
// language of the user's locale (LC_ALL, LC_CTYPE, LANG): ja 932, ko 949,
// zh_TW and zh_HK 950, other zh 936, anything else 1252.
int SystemDefaultCodePage();

// Malformed UTF-8 gives U+FFFD by the rule of the platform's UTF-8 reader.
std::u16string ConvertUtf8ToWide(std::string_view utf8);
std::string ConvertWideToUtf8(std::u16string_view wide);

std::string ConvertLocaleToUtf8(std::string_view localeName, std::string_view text);
// True when the locale's code page keeps ASCII text as it is (a conversion of
// a text of bytes below 0x80 then gives the same bytes).
bool LocaleKeepsAscii(std::string_view localeName);
// ConvertLocaleToUtf8 for one locale, resolved once for the many texts of a
// data file: `decode` gives the same UTF-8 for text[0, n), straight from the
// bytes. Null when the locale's texts take the general conversion.
struct LocaleTextDecoder {
  std::string (*decode)(const void* context, const char* text, size_t n) = nullptr;
  const void* context = nullptr;
};
LocaleTextDecoder TextDecoderOfLocale(std::string_view localeName);
std::string ConvertUtf8ToLocale(std::string_view localeName, std::string_view utf8);
// A leading byte-order mark of a text of at least two units is skipped.
std::string ConvertWideToLocale(std::string_view localeName, std::u16string_view wide);
std::u16string ConvertLocaleToWide(std::string_view localeName, std::string_view text);

// Converts the runs between inline text tokens (0x01, length byte L, L - 1
// bytes) and copies the tokens unchanged. A token length of 16 or more makes
// the whole text convert plainly.
std::string ConvertLocaleToUtf8KeepingTokens(std::string_view localeName, std::string_view text);

// Code-page conversions by number (0 = the system default, 65001 = UTF-8).
std::string ConvertCodePageToUtf8(int codePage, std::string_view text);
std::string ConvertUtf8ToCodePage(int codePage, std::string_view utf8);

// The text up to its first NUL is well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF are refused). Null is false, empty is
// true.
bool IsValidUtf8(const char* text);
