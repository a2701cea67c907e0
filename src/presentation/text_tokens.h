// The text token form: how display control codes sit inside runtime texts.
//
// Every text that is shown, searched or saved carries display codes as inline
// tokens, never as escape text. A token is
//
//   byte 0   0x01, the token marker
//   byte 1   L, the token's total length in bytes minus 1 (the next character
//            of the text starts L + 1 bytes after the marker)
//   byte 2   the token code, 1 to 41
//   byte 3.. the argument bytes, then for some codes a closing 0x01 (counted in L)
//
// Arguments are stored as non-negative values v in one of these encodings:
//   one digit     v + 14
//   two digits    v / 64 + 14, v % 64 + 14 (the first byte carries the whole
//                 quotient: 156 + 14 for v = 10000)
//   three digits  v / 4096 + 14, (v / 64) % 64 + 14, v % 64 + 14
//   raw           one byte, computed by the code's own rule
// The writers keep every argument byte away from 0x00, 0x01 and 13, so a
// reader that steps token by token never mistakes an argument for a marker.
//
// The older stored form (marker, code, arguments; no length byte) is only
// ever met in old data files and saves; UpgradeOldTextTokens rewrites it.
//
// This header is the one description of the form: the expansion writes it,
// the rich-text drawer, pictures, save data and the conversions read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The first four codes are also needed by the text helpers of the game data,
// which sit below this layer and declare them there; the values are checked
// below so the two can never disagree.
#include "gamedata/text_helpers.h"

constexpr char TEXT_TOKEN_MARKER = '\x01';
constexpr int TEXT_TOKEN_DIGIT_OFFSET = 14;

// Token codes. Codes 8, 10, 13 and 28 are never written.
//   code name                      escape       L  argument (stored value)                      closing 0x01
// TEXT_CODE_BACKSLASH        = 1   "\\"         2  none                                          no
constexpr int TEXT_CODE_COLOR = 2;            // \c[n]     6  three digits, 0..9999              yes
constexpr int TEXT_CODE_FONT_SIZE = 3;        // \f[n]     5  two digits, 2..999                 yes
constexpr int TEXT_CODE_LINE_HEIGHT = 4;      // \m[n]     5  two digits, 1..drawWidth           yes
constexpr int TEXT_CODE_EDGE_ON = 5;          // \E        2  none                               no
constexpr int TEXT_CODE_EDGE_OFF = 6;         // \N        2  none                               no
constexpr int TEXT_CODE_NARROW = 7;           // \-[n]     3  raw byte n + 120, n in -100..100   no
// TEXT_CODE_RUBY             = 9   \r[          2  none; base text, ",", annotation, "]" follow  no
constexpr int TEXT_CODE_INSTANT_END = 11;     // \<        2  none                               no
constexpr int TEXT_CODE_SPEED = 12;           // \sp[n]    6  three digits, 1..60000, 65535 = 0  yes
constexpr int TEXT_CODE_PAUSE = 14;           // \.        2  none                               no
constexpr int TEXT_CODE_WAIT_KEY = 15;        // \!        2  none                               no
constexpr int TEXT_CODE_AUTO_CLOSE = 16;      // \^        2  none                               no
constexpr int TEXT_CODE_FONT_TYPE = 17;       // \font[n]  4  one digit, 0..3                    yes
constexpr int TEXT_CODE_LINE_SPACING = 18;    // \space[n] 4  two digits, n + 1000, n in +-1000  no
constexpr int TEXT_CODE_ALIGN_LEFT = 19;      // <L>       2  none                               no
constexpr int TEXT_CODE_ALIGN_CENTER = 20;    // <C>       2  none                               no
constexpr int TEXT_CODE_ALIGN_RIGHT = 21;     // <R>       2  none                               no
constexpr int TEXT_CODE_ICON = 22;            // \i[n]     5  three digits, 0..9999              no
// TEXT_CODE_IMAGE            = 23  \img[        2  none; file name, options, "]" follow      no
constexpr int TEXT_CODE_MOVE_X = 24;          // \mx[n]    5  two digits, n + 5000, n in +-5000  yes
constexpr int TEXT_CODE_MOVE_Y = 25;          // \my[n]    5  as MOVE_X                          yes
constexpr int TEXT_CODE_ANTIALIAS_ON = 26;    // \A+       2  none                               no
constexpr int TEXT_CODE_ANTIALIAS_OFF = 27;   // \A-       2  none                               no
constexpr int TEXT_CODE_POS_X = 29;           // \ax[n]    5  as MOVE_X                          yes
constexpr int TEXT_CODE_POS_Y = 30;           // \ay[n]    5  as MOVE_X                          yes
constexpr int TEXT_CODE_ICON_SHARP = 31;      // \iS[n]    5  three digits, 0..9999              no
constexpr int TEXT_CODE_INSTANT_BEGIN = 32;   // \>        2  none                               no
constexpr int TEXT_CODE_EDGE_COLOR = 33;      // \cE[n]    5  three digits, n + 1, n in -1..9999 no
// TEXT_CODE_IMAGE_SHARP      = 34  \imgS[       2  none; file name, options, "]" follow      no
constexpr int TEXT_CODE_EDGE_WIDTH = 35;      // \wE[n]    5  two digits, 1..5                   yes
constexpr int TEXT_CODE_SHADOW_COLOR = 36;    // \cS[n]    5  as EDGE_COLOR                      no
constexpr int TEXT_CODE_ICON_SIZE = 37;       // \isize[n] 5  three digits, 0..999               no
constexpr int TEXT_CODE_LINE_START_X = 38;    // \bx[n]    5  as MOVE_X                          yes
constexpr int TEXT_CODE_FONT_SIZE_ADD = 39;   // \f+[n]    5  as MOVE_X                          yes
constexpr int TEXT_CODE_SHADOW_ON = 40;       // \sh+      2  none                               no
constexpr int TEXT_CODE_SHADOW_OFF = 41;      // \sh-      2  none                               no
constexpr int TEXT_CODE_LAST = 41;

static_assert(TEXT_CODE_BACKSLASH == 1 && TEXT_CODE_RUBY == 9 && TEXT_CODE_IMAGE == 23 && TEXT_CODE_IMAGE_SHARP == 34,
              "token codes shared with the text helpers");

// How a code's argument bytes are encoded.
enum class TextTokenArgument : uint8_t { None, OneDigit, TwoDigits, ThreeDigits, Raw };

struct TextTokenLayout {
  uint8_t lengthByte;           // L; 0 for a code that is never written
  TextTokenArgument argument;
  bool closingMarker;           // a final 0x01 after the arguments
};

// Layout of every code, indexed by code (index 0 and the unused codes: L 0).
inline constexpr TextTokenLayout TEXT_TOKEN_LAYOUTS[TEXT_CODE_LAST + 1] = {
    {0, TextTokenArgument::None, false},         // 0
    {2, TextTokenArgument::None, false},         // 1 backslash
    {6, TextTokenArgument::ThreeDigits, true},   // 2 colour
    {5, TextTokenArgument::TwoDigits, true},     // 3 font size
    {5, TextTokenArgument::TwoDigits, true},     // 4 line height
    {2, TextTokenArgument::None, false},         // 5 edge on
    {2, TextTokenArgument::None, false},         // 6 edge off
    {3, TextTokenArgument::Raw, false},          // 7 narrow
    {0, TextTokenArgument::None, false},         // 8
    {2, TextTokenArgument::None, false},         // 9 ruby
    {0, TextTokenArgument::None, false},         // 10
    {2, TextTokenArgument::None, false},         // 11 instant end
    {6, TextTokenArgument::ThreeDigits, true},   // 12 speed
    {0, TextTokenArgument::None, false},         // 13
    {2, TextTokenArgument::None, false},         // 14 pause
    {2, TextTokenArgument::None, false},         // 15 wait key
    {2, TextTokenArgument::None, false},         // 16 auto close
    {4, TextTokenArgument::OneDigit, true},      // 17 font type
    {4, TextTokenArgument::TwoDigits, false},    // 18 line spacing
    {2, TextTokenArgument::None, false},         // 19 align left
    {2, TextTokenArgument::None, false},         // 20 align center
    {2, TextTokenArgument::None, false},         // 21 align right
    {5, TextTokenArgument::ThreeDigits, false},  // 22 icon
    {2, TextTokenArgument::None, false},         // 23 image
    {5, TextTokenArgument::TwoDigits, true},     // 24 move x
    {5, TextTokenArgument::TwoDigits, true},     // 25 move y
    {2, TextTokenArgument::None, false},         // 26 antialias on
    {2, TextTokenArgument::None, false},         // 27 antialias off
    {0, TextTokenArgument::None, false},         // 28
    {5, TextTokenArgument::TwoDigits, true},     // 29 pos x
    {5, TextTokenArgument::TwoDigits, true},     // 30 pos y
    {5, TextTokenArgument::ThreeDigits, false},  // 31 icon sharp
    {2, TextTokenArgument::None, false},         // 32 instant begin
    {5, TextTokenArgument::ThreeDigits, false},  // 33 edge colour
    {2, TextTokenArgument::None, false},         // 34 image sharp
    {5, TextTokenArgument::TwoDigits, true},     // 35 edge width
    {5, TextTokenArgument::ThreeDigits, false},  // 36 shadow colour
    {5, TextTokenArgument::ThreeDigits, false},  // 37 icon size
    {5, TextTokenArgument::TwoDigits, true},     // 38 line start x
    {5, TextTokenArgument::TwoDigits, true},     // 39 font size add
    {2, TextTokenArgument::None, false},         // 40 shadow on
    {2, TextTokenArgument::None, false},         // 41 shadow off
};

// Offsets and limits of the stored values.
constexpr int TEXT_TOKEN_NARROW_OFFSET = 120;      // narrow: raw byte n + 120
constexpr int TEXT_TOKEN_SPACING_OFFSET = 1000;    // line spacing: n + 1000
constexpr int TEXT_TOKEN_MOVE_OFFSET = 5000;       // move, position, line start, font size add: n + 5000
constexpr int TEXT_TOKEN_SPEED_NONE = 65535;       // speed of 0 or less
// The largest value two digits can hold without the first byte leaving 0..255.
constexpr int TEXT_TOKEN_TWO_DIGIT_MAX = (255 - TEXT_TOKEN_DIGIT_OFFSET) * 64 + 63;

// Bytes the token (or stray byte) at `i` occupies, counting from its 0x01: the
// length byte read as signed, plus 1. Never 0 and never past the end: a marker
// that is the last byte, or whose length byte is below 1, counts as one byte;
// a length pointing past the end is cut at the end. `i` must lie inside `text`.
inline size_t TextTokenSpan(std::string_view text, size_t i) {
  if (i + 1 >= text.size()) return 1;
  const int l = static_cast<int8_t>(static_cast<unsigned char>(text[i + 1]));
  if (l < 1) return 1;
  const size_t span = static_cast<size_t>(l) + 1;
  return span > text.size() - i ? text.size() - i : span;
}

// The code of the token at `i` (0 when the token is too short to hold one).
inline int TextTokenCode(std::string_view text, size_t i) {
  return i + 2 < text.size() && TextTokenSpan(text, i) >= 3 ? static_cast<unsigned char>(text[i + 2]) : 0;
}

// Argument encoders; `v` is the stored (non-negative) value.
inline void AppendTokenDigits1(std::string& out, int v) {
  out += static_cast<char>(static_cast<uint8_t>(v + TEXT_TOKEN_DIGIT_OFFSET));
}
inline void AppendTokenDigits2(std::string& out, int v) {
  out += static_cast<char>(static_cast<uint8_t>(v / 64 + TEXT_TOKEN_DIGIT_OFFSET));
  out += static_cast<char>(static_cast<uint8_t>(v % 64 + TEXT_TOKEN_DIGIT_OFFSET));
}
inline void AppendTokenDigits3(std::string& out, int v) {
  out += static_cast<char>(static_cast<uint8_t>(v / 4096 + TEXT_TOKEN_DIGIT_OFFSET));
  out += static_cast<char>(static_cast<uint8_t>((v / 64) % 64 + TEXT_TOKEN_DIGIT_OFFSET));
  out += static_cast<char>(static_cast<uint8_t>(v % 64 + TEXT_TOKEN_DIGIT_OFFSET));
}

// Argument decoders: `p` points at the first argument byte (the caller checks
// that the bytes exist, e.g. with TextTokenSpan).
inline int ReadTokenDigits1(const char* p) { return static_cast<unsigned char>(p[0]) - TEXT_TOKEN_DIGIT_OFFSET; }
inline int ReadTokenDigits2(const char* p) {
  return (static_cast<unsigned char>(p[0]) - TEXT_TOKEN_DIGIT_OFFSET) * 64 +
         (static_cast<unsigned char>(p[1]) - TEXT_TOKEN_DIGIT_OFFSET);
}
inline int ReadTokenDigits3(const char* p) {
  return (static_cast<unsigned char>(p[0]) - TEXT_TOKEN_DIGIT_OFFSET) * 4096 +
         (static_cast<unsigned char>(p[1]) - TEXT_TOKEN_DIGIT_OFFSET) * 64 +
         (static_cast<unsigned char>(p[2]) - TEXT_TOKEN_DIGIT_OFFSET);
}

// A whole token of `code` carrying stored value `v` (ignored for codes without
// an argument), laid out as TEXT_TOKEN_LAYOUTS says. Empty for an unused code.
inline std::string MakeTextToken(int code, int v = 0) {
  std::string t;
  if (code < 1 || code > TEXT_CODE_LAST || TEXT_TOKEN_LAYOUTS[code].lengthByte == 0) return t;
  const TextTokenLayout& layout = TEXT_TOKEN_LAYOUTS[code];
  t += TEXT_TOKEN_MARKER;
  t += static_cast<char>(layout.lengthByte);
  t += static_cast<char>(code);
  switch (layout.argument) {
    case TextTokenArgument::None: break;
    case TextTokenArgument::OneDigit: AppendTokenDigits1(t, v); break;
    case TextTokenArgument::TwoDigits: AppendTokenDigits2(t, v); break;
    case TextTokenArgument::ThreeDigits: AppendTokenDigits3(t, v); break;
    case TextTokenArgument::Raw: t += static_cast<char>(static_cast<uint8_t>(v)); break;
  }
  if (layout.closingMarker) t += TEXT_TOKEN_MARKER;
  return t;
}
