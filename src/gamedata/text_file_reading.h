// How a game reads a text file into a string variable: the bytes up to the
// first NUL, taken as UTF-8 or converted from the game's code page, without a
// leading byte-order mark. The string operation reads files this way; the
// game-data builder shows files the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How the reader takes the bytes.
enum class TextFileEncoding {
  Detect,    // converted from the code page unless they are valid UTF-8
  Utf8,      // taken as they are
  CodePage,  // converted from the code page unless they start with a byte-order mark
};

// The encoding the string operation's read argument names: 0 (and no
// argument) detected from the bytes, 2 the code page, any other UTF-8.
TextFileEncoding TextFileEncodingOfArgument(int32_t argument);

// The text as a game reads it. A game whose texts are not UTF-8 (`gameIsUtf8`
// false) converts every file from the code page of `localeName`.
std::string DecodeTextFile(const std::vector<uint8_t>& bytes, TextFileEncoding encoding, bool gameIsUtf8,
                           std::string_view localeName);
