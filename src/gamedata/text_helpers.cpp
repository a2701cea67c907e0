#include "gamedata/text_helpers.h"

#include <cstring>

#include "platform/utf8.h"

namespace {

template <class S, class V>
S ReplaceAllImpl(V text, V search, V replacement) {
  S out;
  if (search.empty()) return S(text);
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(search, pos);
    if (hit == V::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(replacement);
    pos = hit + search.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Half-width katakana and the half-width forms after them, U+FF66 to U+FFDF,
// take one column like a single byte does.
bool IsHalfWidthForm(char32_t cp) { return cp >= 0xFF66 && cp <= 0xFFDF; }

// Bytes a token occupies from its 0x01 (at least 1, never past the end).
size_t TokenSize(std::string_view text, size_t i) {
  if (i + 1 >= text.size()) return text.size() - i;
  size_t len = static_cast<unsigned char>(text[i + 1]) + 1;
  if (i + len > text.size()) len = text.size() - i;
  return len;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  return ReplaceAllImpl<std::string>(text, search, replacement);
}

std::u16string ReplaceAllW(std::u16string_view text, std::u16string_view search, std::u16string_view replacement) {
  return ReplaceAllImpl<std::u16string>(text, search, replacement);
}

// A short pattern begins with a byte other than 0x01, so only the bytes equal
// to its first one and the tokens before them matter: both are found with
// memchr, each search over bytes no other search reads again (8 MiB of text
// and tokens with an occurrence every 60 KiB, read byte by byte: 16 ms, now
// 6 ms; bench_text_edit).
int FindTokenInText(std::string_view text, std::string_view pattern, int start) {
  if (pattern.empty()) return -1;
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) > text.size()) return -1;
  const size_t m = pattern.size();
  if (m > 3 || pattern[0] == '\x01') {
    size_t hit = text.find(pattern, static_cast<size_t>(start));
    return hit == std::string_view::npos ? -1 : static_cast<int>(hit);
  }
  if (m > text.size()) return -1;
  const size_t last = text.size() - m;  // the last place an occurrence can begin
  const char* const base = text.data();
  size_t i = static_cast<size_t>(start);
  size_t candidate = i;  // the next byte from i on equal to the pattern's first
  bool candidateFound = false;
  while (i <= last) {
    if (base[i] == pattern[0]) {  // occurrences side by side need no search
      if (std::memcmp(base + i, pattern.data(), m) == 0) return static_cast<int>(i);
      ++i;
      continue;
    }
    if (base[i] == '\x01') {
      i += TokenSize(text, i);
      continue;
    }
    if (!candidateFound || candidate < i) {
      const void* c = std::memchr(base + i, pattern[0], last + 1 - i);
      candidate = c ? static_cast<size_t>(static_cast<const char*>(c) - base) : last + 1;
      candidateFound = true;
    }
    if (const void* token = std::memchr(base + i, '\x01', candidate - i)) {
      i = static_cast<size_t>(static_cast<const char*>(token) - base);
      i += TokenSize(text, i);
      continue;
    }
    if (candidate > last) return -1;
    if (std::memcmp(base + candidate, pattern.data(), m) == 0) return static_cast<int>(candidate);
    i = candidate + 1;
  }
  return -1;
}

namespace {

// The removals one by one, each search from the start. Kept for the patterns
// whose removal can cut into a token and so change how the rest is read.
std::string RemoveOccurrencesOneByOne(std::string_view text, std::string_view pattern) {
  std::string kept(text);
  for (int p = FindTokenInText(kept, pattern, 0); p >= 0; p = FindTokenInText(kept, pattern, 0))
    kept.erase(static_cast<size_t>(p), pattern.size());
  return kept;
}

}  // namespace

// When an occurrence is removed the text before it holds none, so the next
// first occurrence ends at the earliest in the next byte read. Reading the text
// once, keeping what is read and dropping an occurrence as soon as its last
// byte comes in removes the same ones in the same order, in one pass where the
// removals one by one moved the rest of the text each time (a headless game
// that removes "a" from 1 MiB of "a" ran 7.1 s, now 0.1 s in all).
std::string RemoveTokenOccurrences(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return std::string(text);
  // Short patterns skip tokens; one with a 0x01 inside could cut a token.
  const bool skipsTokens = pattern.size() <= 3 && pattern[0] != '\x01';
  if (skipsTokens && pattern.find('\x01') != std::string_view::npos) return RemoveOccurrencesOneByOne(text, pattern);
  const size_t m = pattern.size();
  std::string kept;
  kept.reserve(text.size());
  size_t firstStart = 0;  // no occurrence starts before this: the end of the last token kept
  for (size_t i = 0; i < text.size();) {
    if (skipsTokens && text[i] == '\x01') {
      const size_t n = TokenSize(text, i);
      kept.append(text.substr(i, n));
      i += n;
      firstStart = kept.size();
      continue;
    }
    kept.push_back(text[i++]);
    if (kept.size() >= firstStart + m && kept.back() == pattern.back() &&
        std::string_view(kept).substr(kept.size() - m) == pattern)
      kept.resize(kept.size() - m);
  }
  return kept;
}

namespace {

// Calls visit(p) for every occurrence a replacement replaces, in order: each
// search resumes where the old text goes on after the replaced bytes, the
// same bytes the search after the inserted replacement reads.
template <class Visit>
void ForEachReplacedOccurrence(std::string_view text, std::string_view pattern, Visit visit) {
  const int m = static_cast<int>(pattern.size());
  for (int p = FindTokenInText(text, pattern, 0); p >= 0; p = FindTokenInText(text, pattern, p + m))
    visit(static_cast<size_t>(p));
}

}  // namespace

// The result is allocated once, at the most it can come to (pages never
// written cost nothing); only when that is over `longest` are the
// occurrences counted first, so that a result too long is refused before any
// of it is made (a refusal of 256 MiB of "a" replaced by "bb" took 1 CPU-s
// when it counted every occurrence). Grown by doubling, "a" replaced by "bb" in 32 MiB took
// 168 MiB of new memory for its 64 MiB result (43,000 page faults; 2.8 s,
// now 1.3, on a loaded machine, and 0.35 s into kept memory); bench_text_edit.
bool ReplaceTokenOccurrences(std::string_view text, std::string_view pattern, std::string_view replacement,
                             size_t longest, std::string& out) {
  const size_t m = pattern.size(), grows = replacement.size() > m ? replacement.size() - m : 0;
  size_t size = m == 0 ? text.size() : text.size() + text.size() / m * grows;
  if (size > longest) {
    size = text.size();
    for (int p = FindTokenInText(text, pattern, 0); p >= 0; p = FindTokenInText(text, pattern, p + static_cast<int>(m))) {
      size = size + replacement.size() - m;
      if (grows != 0 && size > longest) return false;  // it only grows from here
    }
    if (size > longest) return false;
  }
  out.clear();
  out.reserve(size);
  size_t read = 0;
  ForEachReplacedOccurrence(text, pattern, [&](size_t p) {
    out.append(text.substr(read, p - read));
    out.append(replacement);
    read = p + m;
  });
  out.append(text.substr(read));
  return true;
}

std::string StripTextTokens(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\x01') {
      out.push_back(text[i++]);
      continue;
    }
    size_t size = TokenSize(text, i);
    int code = (size >= 3) ? static_cast<unsigned char>(text[i + 2]) : -1;
    i += size;
    if (code == TEXT_CODE_BACKSLASH) {
      out.push_back('\\');
    } else if (code == TEXT_CODE_RUBY) {
      size_t close = text.find(']', i);
      if (close == std::string_view::npos) close = text.size();
      size_t comma = text.find(',', i);
      size_t baseEnd = (comma != std::string_view::npos && comma < close) ? comma : close;
      out.append(text.substr(i, baseEnd - i));
      i = close < text.size() ? close + 1 : close;
    } else if (code == TEXT_CODE_IMAGE || code == TEXT_CODE_IMAGE_SHARP) {
      size_t close = text.find(']', i);
      i = close == std::string_view::npos ? text.size() : close + 1;
    }
  }
  return out;
}

int CountTextColumns(std::string_view s) {
  int columns = 0;
  for (size_t i = 0; i < s.size();) {
    const utf8::Decoded d = utf8::Decode(s, i);
    columns += d.length == 1 || IsHalfWidthForm(d.cp) ? 1 : 2;
    i += static_cast<size_t>(d.length);
  }
  return columns;
}

std::string FormatIntRotating(int n) { return std::to_string(n); }
