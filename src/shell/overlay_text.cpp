#include "shell/overlay_text.h"

#include "platform/utf8.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The byte after the token that starts with the backslash at `at`: the
// backslash, the next byte (a letter run when it is a letter), then a
// bracketed argument when one follows at once.
size_t TokenEnd(const std::string& text, size_t at) {
  size_t i = at + 1;
  if (i >= text.size()) return i;
  if (!IsAsciiLetter(text[i])) return i + 1;
  while (i < text.size() && IsAsciiLetter(text[i])) ++i;
  if (i < text.size() && text[i] == '[') {
    const size_t close = text.find(']', i);
    return close == std::string::npos ? text.size() : close + 1;
  }
  return i;
}

}  // namespace

size_t Utf8PrefixLength(const std::string& text, size_t maxBytes) {
  size_t at = 0;
  while (at < text.size()) {
    const utf8::Decoded d = utf8::Decode(text, at);
    if (at + static_cast<size_t>(d.length) > maxBytes) break;
    at += static_cast<size_t>(d.length);
  }
  return at;
}

std::string CutOnTokenBoundary(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t cut = Utf8PrefixLength(text, maxBytes);
  for (size_t i = 0; i < cut;) {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    const size_t end = TokenEnd(text, i);
    if (end > cut) {
      cut = i;
      break;
    }
    i = end;
  }
  return text.substr(0, cut);
}
