#include "presentation/token_conversions.h"

#include <algorithm>
#include <string_view>

#include "presentation/text_tokens.h"

namespace {

// Old code -> (length byte, new code), in the order the rows are tried.
struct UpgradeRow {
  unsigned char oldCode;
  unsigned char lengthByte;
  unsigned char newCode;
};

constexpr UpgradeRow kUpgradeRows[] = {
    {0x01, 2, TEXT_CODE_BACKSLASH},    {0x02, 6, TEXT_CODE_COLOR},         {0x11, 4, TEXT_CODE_FONT_TYPE},
    {0x03, 5, TEXT_CODE_FONT_SIZE},    {0x04, 5, TEXT_CODE_LINE_HEIGHT},   {0x05, 2, TEXT_CODE_EDGE_ON},
    {0x06, 2, TEXT_CODE_EDGE_OFF},     {0x07, 3, TEXT_CODE_NARROW},        {0x09, 2, TEXT_CODE_RUBY},
    {0x20, 2, TEXT_CODE_INSTANT_BEGIN}, {0x0B, 2, TEXT_CODE_INSTANT_END},  {0x0C, 6, TEXT_CODE_SPEED},
    {0x0E, 2, TEXT_CODE_PAUSE},        {0x0F, 2, TEXT_CODE_WAIT_KEY},      {0x10, 2, TEXT_CODE_AUTO_CLOSE},
    {0x12, 4, TEXT_CODE_LINE_SPACING}, {0x13, 2, TEXT_CODE_ALIGN_LEFT},    {0x14, 2, TEXT_CODE_ALIGN_CENTER},
    {0x15, 2, TEXT_CODE_ALIGN_RIGHT},  {0x16, 5, TEXT_CODE_ICON},          {0x17, 2, TEXT_CODE_IMAGE},
    {0x18, 5, TEXT_CODE_MOVE_X},       {0x19, 5, TEXT_CODE_MOVE_Y},        {0x1A, 2, TEXT_CODE_ANTIALIAS_ON},
    {0x1B, 2, TEXT_CODE_ANTIALIAS_OFF}, {0x1D, 5, TEXT_CODE_POS_X},        {0x1E, 5, TEXT_CODE_POS_Y},
    // Old texts used 0x1F for a literal backslash; it carries no arguments.
    {0x1F, 2, TEXT_CODE_BACKSLASH},
};

// The escape text of an argument-less token (length byte 2); null for a code
// that has none.
const char* PlainEscapeText(int code) {
  switch (code) {
    case TEXT_CODE_BACKSLASH: return "\\";
    case TEXT_CODE_EDGE_ON: return "\\E";
    case TEXT_CODE_EDGE_OFF: return "\\N";
    case TEXT_CODE_RUBY: return "\\r[";
    case TEXT_CODE_INSTANT_END: return "\\<";
    case TEXT_CODE_PAUSE: return "\\.";
    case TEXT_CODE_WAIT_KEY: return "\\!";
    case TEXT_CODE_AUTO_CLOSE: return "\\^";
    case TEXT_CODE_ALIGN_LEFT: return "<L>";
    case TEXT_CODE_ALIGN_CENTER: return "<C>";
    case TEXT_CODE_ALIGN_RIGHT: return "<R>";
    case TEXT_CODE_IMAGE: return "\\img[";
    case TEXT_CODE_ANTIALIAS_ON: return "\\A+";
    case TEXT_CODE_ANTIALIAS_OFF: return "\\A-";
    case TEXT_CODE_INSTANT_BEGIN: return "\\>";
    case TEXT_CODE_IMAGE_SHARP: return "\\imgS[";
    case TEXT_CODE_SHADOW_ON: return "\\sh+";
    case TEXT_CODE_SHADOW_OFF: return "\\sh-";
    default: return nullptr;
  }
}

bool IsMarker(char c) { return c == TEXT_TOKEN_MARKER; }

void CopyByte(char c, std::string& out) { out += c; }

// Rewrites `text` walking it token by token: each plain byte goes through
// `onByte(c, out)`, each whole token through `onToken(view, at, span, out)`.
// Stepping over whole tokens keeps a closing 0x01 and the byte after it from
// being taken for a token, and ends on any input.
template <typename OnToken, typename OnByte = decltype(&CopyByte)>
std::string RewriteTokens(const std::string& text, OnToken onToken, OnByte onByte = &CopyByte) {
  std::string out;
  out.reserve(text.size());
  const std::string_view view(text);
  size_t i = 0;
  while (i < text.size()) {
    if (!IsMarker(text[i])) {
      onByte(text[i++], out);
      continue;
    }
    const size_t span = TextTokenSpan(view, i);
    onToken(view, i, span, out);
    i += span;
  }
  return out;
}

// A token copied as it is.
void KeepToken(std::string_view view, size_t at, size_t span, std::string& out) { out.append(view.substr(at, span)); }

// The row of an old token code, null for a code that has none.
const UpgradeRow* UpgradeRowOf(unsigned char oldCode) {
  for (const UpgradeRow& row : kUpgradeRows)
    if (row.oldCode == oldCode) return &row;
  return nullptr;
}

}  // namespace

std::string UpgradeOldTextTokens(std::string text) {
  if (text.find(TEXT_TOKEN_MARKER) == std::string::npos) return text;
  // Each old token's marker and code become the current three bytes and its
  // arguments are copied; the walk resumes where the old arguments end (L
  // bytes after the old marker). Built anew in one pass: rewritten in place,
  // every token moved the rest of the text (4 million tokens: more than a
  // minute, now 0.2 s).
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  size_t i = 0;
  while (i < text.size()) {
    const UpgradeRow* row =
        IsMarker(text[i]) && i + 1 < text.size() ? UpgradeRowOf(static_cast<unsigned char>(text[i + 1])) : nullptr;
    if (!row) {
      out.push_back(text[i++]);
      continue;
    }
    const char bytes[3] = {TEXT_TOKEN_MARKER, static_cast<char>(row->lengthByte), static_cast<char>(row->newCode)};
    out.append(bytes, 3);
    const size_t argumentsEnd = std::min(i + row->lengthByte, text.size());
    out.append(text, i + 2, argumentsEnd - (i + 2));
    i = argumentsEnd;
  }
  return out;
}

// One walk from the front, token by token. Replacement texts never contain a
// marker, so handling the tokens in text order gives the same text as
// searching again from the front after each replacement.
std::string TokensToEscapeText(std::string text) {
  if (text.find(TEXT_TOKEN_MARKER) == std::string::npos) return text;
  return RewriteTokens(text, [](std::string_view view, size_t at, size_t span, std::string& out) {
    const int lengthByte = at + 1 < view.size() ? static_cast<unsigned char>(view[at + 1]) : -1;
    if (lengthByte == 2 && span == 3) {
      if (const char* escape = PlainEscapeText(TextTokenCode(view, at))) {
        out += escape;
        return;
      }
    } else if (lengthByte == 5) {
      return;  // removed
    }
    KeepToken(view, at, span, out);
  });
}

std::string TokensToEditText(std::string text) {
  text = TokensToEscapeText(std::move(text));
  return RewriteTokens(text, &KeepToken, [](char c, std::string& out) {
    if (c == '\n') out += "\\n";
    else out += c;
  });
}

std::string RestoreLiteralBackslashes(std::string text) {
  if (text.find(TEXT_TOKEN_MARKER) == std::string::npos) return text;
  return RewriteTokens(text, [](std::string_view view, size_t at, size_t span, std::string& out) {
    if (span == 3 && static_cast<unsigned char>(view[at + 1]) == 2 && TextTokenCode(view, at) == TEXT_CODE_BACKSLASH)
      out += '\\';
    else
      KeepToken(view, at, span, out);
  });
}
