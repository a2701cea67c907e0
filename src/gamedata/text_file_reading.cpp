/*
 * Decodes a file's bytes in a fixed order: cut at the first NUL, convert if needed, then strip the
 * mark.
 */
#include "gamedata/text_file_reading.h"

#include <algorithm>

#include "gamedata/text_codec.h"

namespace {
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A text shorter than three bytes, even an empty one, simply compares unequal.
bool StartsWithMark(const std::string& text) { return text.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0; }
}  // namespace

TextFileEncoding TextFileEncodingOfArgument(int32_t argument) {
  if (argument == 0) return TextFileEncoding::Detect;
  return argument == 2 ? TextFileEncoding::CodePage : TextFileEncoding::Utf8;
}

std::string DecodeTextFile(const std::vector<uint8_t>& bytes, TextFileEncoding encoding, bool gameIsUtf8,
                           std::string_view localeName) {
  std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), uint8_t{0}));
  // Under detection one malformed sequence converts the whole text, while plain ASCII passes as
  // UTF-8.
  const bool convert =
      encoding == TextFileEncoding::Detect ? !IsValidUtf8(text.c_str()) : encoding == TextFileEncoding::CodePage;
  // A byte-order mark says UTF-8 whatever the argument asked for.
  if ((!StartsWithMark(text) && convert) || !gameIsUtf8) text = ConvertLocaleToUtf8(localeName, text);
  // Looks at the converted text: without gameIsUtf8 even a marked file has gone through the
  // conversion, mark included.
  if (StartsWithMark(text)) text.erase(0, kUtf8ByteOrderMark.size());
  return text;
}
