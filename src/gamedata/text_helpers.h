// Searching, replacing and measuring runtime texts, which may carry inline
// text tokens: 0x01, a length byte L, then L - 1 bytes beginning with the
// token's code (L + 1 bytes in all).
#pragma once

#include <string>
#include <string_view>

constexpr int TEXT_CODE_BACKSLASH = 1;
constexpr int TEXT_CODE_RUBY = 9;
constexpr int TEXT_CODE_IMAGE = 23;
constexpr int TEXT_CODE_IMAGE_SHARP = 34;

// Every occurrence replaced; the search resumes after each inserted replacement.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);
std::u16string ReplaceAllW(std::u16string_view text, std::u16string_view search, std::u16string_view replacement);

// Index of the first occurrence at or after start, -1 when none. Short
// patterns (1 to 3 bytes) never match inside a token unless they begin with 0x01.
int FindTokenInText(std::string_view text, std::string_view pattern, int start);

// The text with the first occurrence (as FindTokenInText finds it) removed
// again and again until none is left: a removal that joins its two sides into
// a new occurrence removes that one too.
std::string RemoveTokenOccurrences(std::string_view text, std::string_view pattern);

// Every occurrence replaced, each search resuming after the replacement just
// inserted, into `out` (whose memory is used again; it must not hold `text`).
// False, and `out` untouched, when the result would be longer than
// `longest`: it is then never made.
bool ReplaceTokenOccurrences(std::string_view text, std::string_view pattern, std::string_view replacement,
                             size_t longest, std::string& out);

// The text without tokens: a backslash token gives '\', a ruby token keeps its
// base text, image tokens drop their file text up to ']'.
std::string StripTextTokens(std::string_view text);

// Display width in half-width columns: a character of one byte and the
// half-width forms U+FF66..U+FFDF take one, every other character two. A
// malformed sequence counts as the one U+FFFD the UTF-8 reader makes of it, by
// the bytes it takes.
int CountTextColumns(std::string_view utf8);

// Decimal text of n.
std::string FormatIntRotating(int n);
