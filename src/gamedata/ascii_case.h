// Letter case as game paths and names ignore it: ASCII letters only, since
// the names were written on Windows, whose file names fold ASCII case alone
// for the characters that matter here.
#pragma once

#include <string>
#include <string_view>

inline char LowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAsciiText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}
