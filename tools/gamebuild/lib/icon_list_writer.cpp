/*
 * Converts between a JSON list of texts and the bytes of an icon list, in both directions. The
 * reading side returns only the lines, so a custom line end or a missing final one cannot be told
 * from its output.
 */
#include "icon_list_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "gamebuild.h"

namespace gamebuild {

std::vector<uint8_t> BuildIconList(const nlohmann::json& d) {
  CheckKeys(d, {"path", "format", "lines", "line_end", "final_line_end"}, "icon_list file");
  const nlohmann::json lines = d.value("lines", nlohmann::json::array());
  if (!lines.is_array()) throw BuildError("icon_list: \"lines\" must be a list of texts");
  const std::string end = d.value("line_end", std::string("\r\n"));
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].is_string()) throw BuildError("icon_list: \"lines\" must be a list of texts");
    out += lines[i].get<std::string>();
    // The end always goes between lines, but after the last one only if final_line_end holds: a
    // and b with false give a\r\nb.
    if (i + 1 < lines.size() || d.value("final_line_end", true)) out += end;
  }
  return std::vector<uint8_t>(out.begin(), out.end());
}

nlohmann::json DumpIconList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError(path + ": cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  nlohmann::json lines = nlohmann::json::array();
  // A final line feed opens no further line: a\n\n gives a and one empty text.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return {{"format", "icon_list"}, {"lines", lines}};
}

}  // namespace gamebuild
