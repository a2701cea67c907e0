// The build-time tool that turns the catalogue data file into the table:
// escapes, the 64-bit rewrite, and refusal of damaged data files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vesk_catalogue_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool on the given data; returns its exit status, fills output and errors.
  int Run(const std::string& data, std::string* output, std::string* errors) {
    const fs::path in = dir_ / "catalogue.tsv", out = dir_ / "table.cpp", err = dir_ / "stderr.txt";
    fs::remove(out);
    std::ofstream(in, std::ios::binary) << data;
    std::string cmd = std::string("\"") + VESK_BINARY_DIR + "/vesk-make-catalogue\" \"" + in.string() + "\" \"" +
                      out.string() + "\" 2>\"" + err.string() + "\"";
    int status = std::system(cmd.c_str());
    auto slurp = [](const fs::path& p) {
      std::ifstream f(p, std::ios::binary);
      std::stringstream s;
      s << f.rdbuf();
      return s.str();
    };
    *output = slurp(out);
    *errors = slurp(err);
    return status;
  }

  fs::path dir_;
};

TEST_F(GeneratorTest, DecodesEscapesAndRewritesTheWindows64BitModifier) {
  std::string output, errors;
  ASSERT_EQ(Run("# comment\n"
                "\n"
                "\\# a\\sb\\tc\\\\\\n\\r\t%5I64d x\\s\r\n"
                "\xE7\xA2\xBA\xE8\xAA\x8D %I64d\tConfirm\n",
                &output, &errors),
            0)
      << errors;
  // Non-ASCII and control bytes are written as octal escapes.
  EXPECT_NE(output.find("{\"# a b\\011c\\134\\012\\015\",\n   \"# a b\\011c\\134\\012\\015\",\n   \"%5lld x \"}"),
            std::string::npos)
      << output;
  // The key keeps %I64d (it is what callers write); the shown texts get %lld.
  EXPECT_NE(output.find("{\"\\347\\242\\272\\350\\252\\215 %I64d\",\n   \"\\347\\242\\272\\350\\252\\215 %lld\",\n"
                        "   \"Confirm\"}"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("kCatalogueRowCount = 2;"), std::string::npos);
}

TEST_F(GeneratorTest, RefusesDamagedDataWithTheLineNumber) {
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"unknown escape", "a\tb\nc\\q\td\n"},
      {"no tab", "a\tb\nab\n"},
      {"two tabs", "a\tb\nc\td\te\n"},
      {"raw space at the end", "a\tb\nc\td \n"},
      {"duplicate key", "a\tb\na\tc\n"},
      {"empty English", "a\tb\nc\t\n"},
      {"invalid UTF-8", "a\tb\nc\xFF\td\n"},
      {"overlong UTF-8", "a\tb\nc\xC0\xAF\td\n"},
      {"raw control character", "a\tb\nc\x01\td\n"},
      {"backslash at the end", "a\tb\nc\td\\\n"},
  };
  for (const Case& c : cases) {
    std::string output, errors;
    EXPECT_NE(Run(c.data, &output, &errors), 0) << c.what;
    EXPECT_NE(errors.find("catalogue.tsv:2:"), std::string::npos) << c.what << ": " << errors;
  }
}

}  // namespace
