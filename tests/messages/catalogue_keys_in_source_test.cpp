// Every TranslateText / TranslateTextWide call with a literal key in the
// program's sources must name a key of the catalogue: a key that differs in a
// single character shows "<ERROR STRING>" at run time.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "messages/catalogue_table.h"

namespace {

struct FoundKey {
  std::string key;
  int line;
};

// Encodes one code point as one to four UTF-8 bytes, six bits to each trailing byte. U+3000 takes
// the third branch: 0xE0 | 3, then 0x80 and 0x80, giving E3 80 80.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A small C++ lexer: enough to skip comments, character and string literals
// and number separators, and to read the string literals handed to the two
// lookups (escapes, raw strings, adjacent literals joined).
class KeyScanner {
 public:
  explicit KeyScanner(const std::string& src) : s_(src) {}

  // Walks the source once and gathers keys in source order. Each branch moves i_ forward, so the
  // loop ends. Literals outside a call are read and thrown away, which keeps a call spelled inside
  // a string from being taken for a real one.
  std::vector<FoundKey> Scan() {
    std::vector<FoundKey> found;
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (SkipSpaceAndComments()) continue;
      if (c == '"') { std::string ignored; ReadString(ignored); continue; }
      if (c == '\'') { SkipCharLiteral(); continue; }
      // Must come before anything looks at a quote inside a number: in 1'000 the separator would
      // otherwise open a character literal and swallow the code after it.
      if (std::isdigit(static_cast<unsigned char>(c))) { SkipNumber(); continue; }
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        std::string word = ReadWord();
        // Covers prefixes such as u8, L and R. A trailing R, as in u8R, marks a raw string, which
        // needs its own reader because backslashes and quotes mean nothing special there.
        if (i_ < s_.size() && s_[i_] == '"') {
          // An encoding prefix or a raw string: skip it whole.
          std::string ignored;
          if (word.back() == 'R') ReadRawString(ignored);
          else ReadString(ignored);
          continue;
        }
        // The whole identifier is compared, so a longer name that merely contains one of these
        // does not count as a call.
        if (word == "TranslateText" || word == "TranslateTextWide") ReadCall(found);
        continue;
      }
      ++i_;
    }
    return found;
  }

 private:
  // Consumes a whole run of blanks and comments and tells whether it moved. ReadCall also uses it
  // between tokens, so a comment may stand between two adjacent literals.
  bool SkipSpaceAndComments() {
    size_t start = i_;
    while (i_ < s_.size()) {
      if (s_[i_] == '\n') { ++line_; ++i_; }
      else if (std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
      else if (s_.compare(i_, 2, "//") == 0) { while (i_ < s_.size() && s_[i_] != '\n') ++i_; }
      else if (s_.compare(i_, 2, "/*") == 0) {
        size_t end = s_.find("*/", i_ + 2);
        // A block comment without an end runs to the end of the text.
        end = end == std::string::npos ? s_.size() : end + 2;
        // Newlines inside the comment are counted here, or the lines reported for later keys would
        // be too low.
        for (; i_ < end; ++i_) line_ += s_[i_] == '\n';
      } else break;
    }
    return i_ != start;
  }

  std::string ReadWord() {
    size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
    return s_.substr(start, i_ - start);
  }

  // Takes digits, letters, dots and separators in one go, so hex digits and suffixes do not come
  // back to Scan as words.
  void SkipNumber() {
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' || s_[i_] == '\''))
      ++i_;
  }

  void SkipCharLiteral() {
    // A backslash also skips the character after it, so '\'' does not end at its second quote.
    for (++i_; i_ < s_.size() && s_[i_] != '\'' && s_[i_] != '\n'; ++i_)
      if (s_[i_] == '\\') ++i_;
    ++i_;
  }

  // At a '"': appends the literal's value to out.
  void ReadString(std::string& out) {
    for (++i_; i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\n';) {
      // Ordinary bytes are copied as they are, so UTF-8 text in the source reaches the key
      // unchanged.
      if (s_[i_] != '\\') { out += s_[i_++]; continue; }
      char e = s_[++i_];
      ++i_;
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
          // A hex escape takes as many hex digits as follow, as in C++, and keeps the low eight
          // bits: \x41 gives 'A'.
          unsigned v = 0;
          while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_])))
            v = v * 16 + std::stoi(std::string(1, s_[i_++]), nullptr, 16);
          out += static_cast<char>(v);
          break;
        }
        case 'u':
        case 'U': {
          int digits = e == 'u' ? 4 : 8;
          AppendUtf8(out, static_cast<char32_t>(std::stoul(s_.substr(i_, digits), nullptr, 16)));
          i_ += digits;
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            unsigned v = e - '0';
            // An octal escape has at most three digits, the first already in v. For \101: 1, then
            // 1*8+0 = 8, then 8*8+1 = 65, which is 'A'.
            for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) v = v * 8 + (s_[i_++] - '0');
            out += static_cast<char>(v);
          } else {
            out += e;  // \\ \" \' \?
          }
      }
    }
    ++i_;
  }

  // At the '"' of R"delim( ... )delim".
  void ReadRawString(std::string& out) {
    size_t open = s_.find('(', i_);
    if (open == std::string::npos) { i_ = s_.size(); return; }
    // The delimiter between the quote and the parenthesis is part of the terminator. With none it
    // is )" and so the lone quote in R"(r"aw)" does not end the string.
    std::string close = ")" + s_.substr(i_ + 1, open - i_ - 1) + "\"";
    size_t end = s_.find(close, open + 1);
    if (end == std::string::npos) end = s_.size();
    out += s_.substr(open + 1, end - open - 1);
    for (size_t k = i_; k < end && k < s_.size(); ++k) line_ += s_[k] == '\n';
    // With no terminator, end is already the size of the text, and the minimum keeps i_ from
    // running past it.
    i_ = std::min(s_.size(), end + close.size());
  }

  // After the function name: records the key when the only argument is one or
  // more adjacent plain string literals.
  void ReadCall(std::vector<FoundKey>& found) {
    SkipSpaceAndComments();
    // A name without a call, such as one in a declaration list or an address, records nothing.
    // Scan carries on from here.
    if (i_ >= s_.size() || s_[i_] != '(') return;
    ++i_;
    SkipSpaceAndComments();
    // Taken after the blanks behind the parenthesis and before the literals are read, since both
    // can move line_.
    int line = line_;
    std::string key;
    bool any = false;
    for (;;) {
      if (i_ < s_.size() && s_[i_] == '"') ReadString(key);
      else if (s_.compare(i_, 2, "R\"") == 0) { ++i_; ReadRawString(key); }
      else break;
      any = true;
      SkipSpaceAndComments();
    }
    // Only a closing parenthesis right after the literals makes the key complete. "prefix" + name
    // stops at the plus sign and is dropped, as its full key is known only at run time; any rules
    // out a call with no literal at all.
    if (any && i_ < s_.size() && s_[i_] == ')') found.push_back({key, line});
  }

  // A reference, not a copy: the source text must outlive the scan. The keys returned are copies
  // and do not depend on it.
  const std::string& s_;
  size_t i_ = 0;
  int line_ = 1;
};

// The sample mixes calls that must be found with ones that must not: those in comments, in a
// string, with a variable or with a concatenation. Five remain, and their order and lines are
// checked too.
TEST(CatalogueKeysInSource, ScannerReadsLiteralKeysLikeTheCompiler) {
  const std::string src =
      "// TranslateText(\"in a comment\")\n"
      "/* TranslateText(\"in a block\") */\n"
      "auto a = TranslateText(\"a\\x41\\101\\n\\\\\\\"\" \"b\");\n"
      "auto b = TranslateTextWide(\n"
      "    \"x\"  /* between */ \"y\"\n"
      "    \"z\");\n"
      "auto c = TranslateText(R\"(r\"aw)\");\n"
      "auto d = TranslateText(name);\n"
      "auto e = TranslateText(\"prefix\" + name);\n"
      "int n = 1'000; auto f = TranslateText(\"after\\u3000separator\");\n"
      "const char* s = \"TranslateText(\\\"inside a string\\\")\";\n"
      "char q = '\"'; auto g = TranslateText ( \"spaced\" );\n";
  std::vector<FoundKey> found = KeyScanner(src).Scan();
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].key, "aAA\n\\\"b");
  EXPECT_EQ(found[0].line, 3);
  EXPECT_EQ(found[1].key, "xyz");
  EXPECT_EQ(found[1].line, 5);
  EXPECT_EQ(found[2].key, "r\"aw");
  EXPECT_EQ(found[3].key, "after\u3000separator");
  EXPECT_EQ(found[3].line, 10);
  EXPECT_EQ(found[4].key, "spaced");
}

TEST(CatalogueKeysInSource, EveryLiteralKeyInTheProgramIsInTheCatalogue) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(VESK_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  // Counted so that an empty or wrongly filtered folder fails, instead of passing because no key
  // was looked up.
  int files = 0;
  // Collects all misses with file and line, so one run shows the complete list rather than the
  // first failure.
  std::ostringstream missing;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc" && ext != ".c" && ext != ".inc") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ++files;
    for (const FoundKey& k : KeyScanner(text.str()).Scan())
      if (!FindCatalogueRow(k.key.c_str()))
        missing << fs::relative(entry.path(), root).string() << ":" << k.line << ": \"" << k.key << "\"\n";
  }
  EXPECT_GT(files, 0);
  EXPECT_EQ(missing.str(), "") << "keys missing from src/messages/catalogue.tsv";
}

}  // namespace
