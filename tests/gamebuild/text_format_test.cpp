// The text format: the bytes written for each encoding, and the dump showing
// what the string operation's read gives for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gamebuild.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TextCase {
  json file;               // without path and format
  std::string bytes;       // written
  // The expected reads are JSON values because bytes that are not UTF-8 come out as an object with
  // their hex. A null codePageGame means that this read is not checked.
  json detect, utf8, codePage, codePageGame;  // dump: read.* and read_by_code_page_game
  bool mark, valid;
};

TEST(TextFormat, EncodingsAndTheReadsTheDumpShows) {
  const std::string name = "\xE5\x90\x8D\xE5\x89\x8D";  // 名前
  const std::string nameSjis = "\x96\xBC\x91\x4F";
  const std::string garbled = "\xE8\x9C\xB7\xE6\xA6\x8A\xE7\x87\x95";  // E590 8DE5 898D in code page 932
  const json nameSjisHex = {{"hex", "96bc914f"}};
  // Detection takes valid UTF-8 as such and falls back to the code page: 96 BC 91 4F is not valid,
  // so detect gives the name while the utf8 read gives hex. A code_page encoding with no number
  // writes the same bytes as 932. The euro sign has no place there and becomes a question mark. A
  // byte order mark is left out of the reads, and a NUL ends them, so the five bytes of ab, NUL,
  // cd read as ab.
  const TextCase cases[] = {
      {{{"text", "Aoi\r\n3"}}, "Aoi\r\n3", "Aoi\r\n3", "Aoi\r\n3", "Aoi\r\n3", "Aoi\r\n3", false, true},
      // Taken from the code page although the bytes are UTF-8: what argument 2 asks for.
      {{{"text", name}}, name, name, name, garbled, garbled, false, true},
      {{{"text", name}, {"encoding", "utf8_bom"}}, "\xEF\xBB\xBF" + name, name, name, name, nullptr, true, true},
      {{{"text", name}, {"encoding", "code_page"}}, nameSjis, name, nameSjisHex, name, name, false, false},
      {{{"text", name}, {"encoding", "code_page"}, {"code_page", 932}}, nameSjis, name, nameSjisHex, name, name,
       false, false},
      {{{"text", "a\xE2\x82\xAC"}, {"encoding", "code_page"}}, "a?", "a?", "a?", "a?", "a?", false, true},
      {{{"lines", {"Aoi", "3"}}}, "Aoi\r\n3\r\n", "Aoi\r\n3\r\n", "Aoi\r\n3\r\n", "Aoi\r\n3\r\n", "Aoi\r\n3\r\n",
       false, true},
      {{{"lines", {"a", "b"}}, {"line_end", "\n"}, {"final_line_end", false}}, "a\nb", "a\nb", "a\nb", "a\nb",
       "a\nb", false, true},
      {{{"text", std::string("ab\0cd", 5)}}, std::string("ab\0cd", 5), "ab", "ab", "ab", "ab", false, true},
      {{{"lines", json::array()}}, "", "", "", "", "", false, true},
  };
  TempFolder folder;
  for (const TextCase& c : cases) {
    json file = c.file;
    file["path"] = "Data/Save/name.txt";
    file["format"] = "text";
    gamebuild::BuildGame({{"defaults", false}, {"files", {file}}}, folder.str());
    const std::filesystem::path path = folder.path() / "Data/Save/name.txt";
    EXPECT_EQ(FileBytes(path), c.bytes) << c.file.dump();
    const json dump = gamebuild::DumpFile(path.string(), "text");
    EXPECT_EQ(dump["format"], "text");
    // Counts the bytes in the file, with the mark and what follows a NUL, not the characters read.
    EXPECT_EQ(dump["bytes"], c.bytes.size()) << c.file.dump();
    EXPECT_EQ(dump["byte_order_mark"], c.mark) << c.file.dump();
    EXPECT_EQ(dump["valid_utf8"], c.valid) << c.file.dump();
    EXPECT_EQ(dump["read"]["detect"], c.detect) << c.file.dump();
    EXPECT_EQ(dump["read"]["utf8"], c.utf8) << c.file.dump();
    EXPECT_EQ(dump["read"]["code_page"], c.codePage) << c.file.dump();
    if (!c.codePageGame.is_null()) { EXPECT_EQ(dump["read_by_code_page_game"], c.codePageGame) << c.file.dump(); }
  }
}

TEST(TextFormat, DescriptionsThatCannotBeBuiltAreRefused) {
  // A description has either text or lines, not both, and a code_page number needs the code_page
  // encoding beside it. Numbers in place of text, an unknown encoding or key, and code page 0 are
  // refused as well.
  const json bad[] = {
      {{"format", "text"}, {"text", "a"}, {"encoding", "utf16"}},
      {{"format", "text"}, {"text", "a"}, {"lines", {"b"}}},
      {{"format", "text"}, {"text", "a"}, {"code_page", 932}},
      {{"format", "text"}, {"text", 5}},
      {{"format", "text"}, {"lines", {1, 2}}},
      {{"format", "text"}, {"text", "a"}, {"encoding", "code_page"}, {"code_page", 0}},
      {{"format", "text"}, {"text", "a"}, {"colour", "red"}},
  };
  for (const json& d : bad) EXPECT_THROW(gamebuild::BuildFile(d), gamebuild::BuildError) << d.dump();
}

TEST(TextFormat, DumpOfAMissingFileIsAnError) {
  TempFolder folder;
  // A missing file throws, unlike an empty one, which the table above dumps as zero bytes.
  EXPECT_THROW(gamebuild::DumpFile(folder / "none.txt", "text"), gamebuild::BuildError);
}

}  // namespace
