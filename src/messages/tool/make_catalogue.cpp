// Build-time tool: turns the catalogue data file into a C++ source file that
// holds the compiled-in message table.
//
//   make_catalogue CATALOGUE.tsv OUTPUT.cpp
//
// The data file format is described at the top of the data file. Any fault in
// it (bad escape, missing column, invalid UTF-8, duplicate key, raw space at
// the end of a line) stops the build with the file name and line number.
//
// The emitted rows are sorted by key bytes so that the lookup can bisect them.
// Windows' "%I64d" becomes "%lld" in the shown texts (never in the keys), so
// that 64-bit values format correctly with the C library here.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string key;
  std::string english;
  int line = 0;
};

std::string g_path;

[[noreturn]] void Fail(int line, const std::string& what) {
  std::cerr << g_path << ":" << line << ": " << what << "\n";
  std::exit(1);
}

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    int extra;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return false;
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string Unescape(const std::string& field, int line) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c != '\\') { out.push_back(c); continue; }
    if (i + 1 >= field.size()) Fail(line, "backslash at the end of a column");
    switch (field[++i]) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 's': out.push_back(' '); break;
      case '#': out.push_back('#'); break;
      case '\\': out.push_back('\\'); break;
      default: Fail(line, std::string("unknown escape \\") + field[i]);
    }
  }
  return out;
}

// Rewrites the Windows length modifier I64 to ll in every printf conversion.
std::string PortableFormat(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '%') { out.push_back(s[i++]); continue; }
    out.push_back(s[i++]);
    if (i < s.size() && s[i] == '%') { out.push_back(s[i++]); continue; }
    while (i < s.size() && std::string("-+ #0").find(s[i]) != std::string::npos) out.push_back(s[i++]);
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) out.push_back(s[i++]);
    if (s.compare(i, 3, "I64") == 0) {
      out += "ll";
      i += 3;
    }
  }
  return out;
}

std::string CLiteral(const std::string& s) {
  std::string out = "\"";
  char buf[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_catalogue CATALOGUE.tsv OUTPUT.cpp\n";
    return 2;
  }
  g_path = argv[1];
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Fail(0, "cannot open");

  std::vector<Row> rows;
  std::set<std::string> keys;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();  // tolerate CRLF checkouts
    if (text.empty() || text[0] == '#') continue;
    if (text.back() == ' ' || text.back() == '\t') Fail(line, "raw space at the end of the line (write \\s)");
    if (!ValidUtf8(text)) Fail(line, "not valid UTF-8");
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') Fail(line, "control character (use an escape)");
    size_t tab = text.find('\t');
    if (tab == std::string::npos || text.find('\t', tab + 1) != std::string::npos)
      Fail(line, "expected KEY<TAB>ENGLISH");
    Row row;
    row.key = Unescape(text.substr(0, tab), line);
    row.english = Unescape(text.substr(tab + 1), line);
    row.line = line;
    if (row.key.empty() || row.english.empty()) Fail(line, "empty column");
    if (!keys.insert(row.key).second) Fail(line, "duplicate key");
    rows.push_back(std::move(row));
  }
  if (rows.empty()) Fail(line, "no rows");

  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });

  size_t longest = 0;
  std::ostringstream os;
  os << "// Generated by make_catalogue from catalogue.tsv. Do not edit.\n"
        "#include \"messages/catalogue_table.h\"\n\n"
        "extern const CatalogueRow kCatalogueRows[] = {\n";
  for (const Row& r : rows) {
    std::string japanese = PortableFormat(r.key);
    std::string english = PortableFormat(r.english);
    longest = std::max({longest, japanese.size(), english.size()});
    os << "  {" << CLiteral(r.key) << ",\n   " << CLiteral(japanese) << ",\n   " << CLiteral(english)
       << "},  // line " << r.line << "\n";
  }
  os << "};\n\n"
     << "extern const size_t kCatalogueRowCount = " << rows.size() << ";\n"
     << "extern const size_t kCatalogueLongestText = " << longest << ";\n";

  std::string result = os.str();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << result;
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
