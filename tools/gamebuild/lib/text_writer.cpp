/*
 * Builds text files in a chosen encoding and shows how the runtime decodes a given file. When
 * building, the text is first put together as UTF-8, from one string or from lines, and only then
 * given a byte-order mark or converted to a code page. The dump decodes the same bytes once per
 * encoding choice, so differences between the readings can be seen side by side.
 */
#include "text_writer.h"

#include <fstream>
#include <iterator>

#include "db_writer.h"
#include "gamebuild.h"
#include "gamedata/basic_data.h"
#include "gamedata/text_codec.h"
#include "gamedata/text_file_reading.h"

namespace gamebuild {

namespace {

using nlohmann::json;

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string TextOf(const json& d) {
  if (d.contains("text") && d.contains("lines")) throw BuildError("text file: give \"text\" or \"lines\", not both");
  if (d.contains("text")) {
    if (!d["text"].is_string()) throw BuildError("text file: \"text\" must be a text");
    return d["text"].get<std::string>();
  }
  const json lines = d.value("lines", json::array());
  if (!lines.is_array()) throw BuildError("text file: \"lines\" must be a list of texts");
  // Line ends default to CR LF. With the lines "a" and "b" the text has an end after both, or
  // after "a" alone when "final_line_end" is false; no lines give an empty text.
  const std::string end = d.value("line_end", std::string("\r\n"));
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].is_string()) throw BuildError("text file: \"lines\" must be a list of texts");
    out += lines[i].get<std::string>();
    if (i + 1 < lines.size() || d.value("final_line_end", true)) out += end;
  }
  return out;
}

// A text for JSON: itself when it is UTF-8, else its bytes in hexadecimal.
json Printable(const std::string& text) {
  // The search for a zero byte is needed because the UTF-8 check takes a C string and sees nothing
  // beyond the first one.
  if (IsValidUtf8(text.c_str()) && text.find('\0') == std::string::npos) return text;
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return json{{"hex", hex}};
}

}  // namespace

std::vector<uint8_t> BuildTextFile(const json& d) {
  CheckKeys(d, {"path", "format", "text", "lines", "line_end", "final_line_end", "encoding", "code_page"}, "text file");
  const std::string text = TextOf(d);
  const std::string encoding = d.value("encoding", std::string("utf8"));
  std::string bytes;
  if (encoding == "utf8") {
    bytes = text;
  } else if (encoding == "utf8_bom") {
    bytes = kByteOrderMark + text;
  } else if (encoding == "code_page") {
    // The fallback is code page 932, the Japanese Shift JIS one.
    const int codePage = static_cast<int>(CheckedInt(d.value("code_page", json(932)), 1, 65535, "code_page"));
    bytes = ConvertUtf8ToCodePage(codePage, text);
  } else {
    throw BuildError("text file: unknown \"encoding\" \"" + encoding + "\" (utf8, utf8_bom or code_page)");
  }
  // Refused rather than ignored, so a description cannot name a code page that has no effect.
  if (encoding != "code_page" && d.contains("code_page")) throw BuildError("text file: \"code_page\" needs \"encoding\": \"code_page\"");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

json DumpTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot be read");
  // Read in binary mode, which keeps line ends and any byte-order mark as they are in the file.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string raw(bytes.begin(), bytes.end());
  // The locale a game has before its "Game.dat" says otherwise.
  ResetGameInfo();
  const std::string locale = CurrentLocaleName();
  json read = json::object();
  for (const auto& [name, encoding] : {std::pair{"detect", TextFileEncoding::Detect},
                                       std::pair{"utf8", TextFileEncoding::Utf8},
                                       std::pair{"code_page", TextFileEncoding::CodePage}})
    read[name] = Printable(DecodeTextFile(bytes, encoding, true, locale));
  // The entries under "read" are decoded with the third argument true, the last entry with false;
  // that is the only difference between it and "detect".
  return {{"format", "text"},
          {"bytes", bytes.size()},
          {"byte_order_mark", raw.rfind(kByteOrderMark, 0) == 0},
          {"valid_utf8", IsValidUtf8(raw.c_str())},
          {"read", read},
          {"read_by_code_page_game", Printable(DecodeTextFile(bytes, TextFileEncoding::Detect, false, locale))}};
}

}  // namespace gamebuild
