// The icon list format: bytes as described, and read back by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "gamebuild.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

TEST(IconListFormat, LinesLineEndsAndTheDump) {
  // Without line_end and final_line_end, each line ends in CR LF, the last one included.
  struct Case {
    json file;
    std::string bytes;
  } cases[] = {
      {{{"lines", {"icon0001.png", "icon0012.png"}}}, "icon0001.png\r\nicon0012.png\r\n"},
      {{{"lines", {"a", "b"}}, {"final_line_end", false}}, "a\r\nb"},
      {{{"lines", {"a", "b"}}, {"line_end", "\n"}}, "a\nb\n"},
      {{{"lines", json::array()}}, ""},
  };
  TempFolder folder;
  for (Case& c : cases) {
    c.file["path"] = "Data/BasicData/EncodedIconList.xxxxx";
    c.file["format"] = "icon_list";
    // Each case is built over the previous one's file, so the last one, with no lines, also shows
    // that old bytes do not remain.
    gamebuild::BuildGame({{"defaults", false}, {"files", {c.file}}}, folder.str());
    const std::filesystem::path path = folder.path() / "Data/BasicData/EncodedIconList.xxxxx";
    // Binary mode keeps the CR LF pairs as they were written.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), c.bytes);
    // The dump gives the same lines back whether or not the last line had an end.
    EXPECT_EQ(gamebuild::DumpFile(path.string(), "")["lines"], c.file["lines"]);
  }
  EXPECT_THROW(gamebuild::BuildFile({{"format", "icon_list"}, {"lines", {1, 2}}}), gamebuild::BuildError);
}

}  // namespace
