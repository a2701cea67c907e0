// Save files made by the game-data builder around the sections the runtime
// wrote: the builder's framing is the runtime's byte for byte, its marks,
// versions, titles, trailing bytes and checksums get the loader's verdicts,
// and its dump finds the header item again.
#include "savedata/save_fixture.h"

#include <fstream>

#include "gamebuild.h"
#include "save_writer.h"

namespace save_test {
namespace {

using nlohmann::json;

// Builds save files from a JSON description whose section bytes come from a runtime save, then
// gives them to the loader's judge and to the builder's dump. SetUp changes one variable before it
// takes that save and keeps the section bytes as hex. File puts them into a description that a
// test can patch field by field, so a verdict other than Good points at the patched field.
class BuilderSave : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    GameVariables.SetNumber(kVar0 + 3, 41);
    runtime_ = PlainImage();
    // Six fixed bytes stand around the title, so with its nine characters the sections begin 15
    // bytes after the header. The dump test compares this sum with the offset the builder finds.
    sectionsAt_ = SAVE_HEADER_SIZE + 1 + 2 + std::string("Save Test").size() + 1 + 2;
    // The last byte is the end mark. It is left out because the builder writes its own after the
    // sections.
    sectionsHex_ = ToHex(runtime_, sectionsAt_, runtime_.size() - 1);
  }
  static std::string ToHex(const std::vector<uint8_t>& b, size_t from, size_t to) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = from; i < to; ++i) out += {kDigits[b[i] >> 4], kDigits[b[i] & 15]};
    return out;
  }
  json File(json patch = json::object()) const {
    json file{{"path", "Save/x.sav"}, {"format", "save"}, {"title", "Save Test"}, {"sections_hex", sectionsHex_},
              {"envelope", {{"seeds", {3, 5, 7}}}}};
    // A merge patch joins objects member by member but replaces arrays whole, so patched seeds
    // take the place of 3, 5, 7.
    file.merge_patch(patch);
    return file;
  }
  static SaveVerdict Verdict(const std::vector<uint8_t>& image) {
    Game_SaveSlot scratch;
    return JudgeSaveImage(image, scratch).verdict;
  }

  std::vector<uint8_t> runtime_;
  size_t sectionsAt_ = 0;
  std::string sectionsHex_;
};

TEST_F(BuilderSave, FramingIsTheRuntimesAndTheSectionsLoad) {
  const std::vector<uint8_t> built = gamebuild::BuildSaveFile(File());
  const std::vector<uint8_t> plain = Unscrambled(built);
  // The sizes must agree first: std::equal takes no end for the runtime's bytes and would read
  // past them if the built file were longer.
  ASSERT_EQ(plain.size(), runtime_.size());
  EXPECT_TRUE(std::equal(plain.begin() + SAVE_HEADER_SIZE, plain.end(), runtime_.begin() + SAVE_HEADER_SIZE));
  Game_SaveSlot scratch;
  ASSERT_EQ(JudgeSaveImage(built, scratch).verdict, SaveVerdict::Good);
  EXPECT_EQ(scratch.variables.GetNumber(kVar0 + 3), 41);
}

TEST_F(BuilderSave, LoaderVerdictsOfBuiltFiles) {
  // Two hex digits make one byte, so these are 199 and 201 bytes of 0xaa.
  const std::string trailing199(2 * 199, 'a'), trailing201(2 * 201, 'a');
  struct Case {
    const char* name;
    json patch;
    SaveVerdict verdict;
  };
  const Case cases[] = {
      {"as written", json::object(), SaveVerdict::Good},
      {"seeds all 0", {{"envelope", {{"seeds", {0, 0, 0}}}}}, SaveVerdict::Good},
      {"version 141", {{"version", 141}}, SaveVerdict::Newer},
      {"another title", {{"title", "Other"}}, SaveVerdict::AnotherGame},
      {"wrong body mark", {{"body_mark", 24}}, SaveVerdict::BadMark},
      {"wrong end mark", {{"end_mark", 26}}, SaveVerdict::BadMark},
      {"199 trailing bytes", {{"trailing_hex", trailing199}}, SaveVerdict::Good},
      {"201 trailing bytes", {{"trailing_hex", trailing201}}, SaveVerdict::Damaged},
      {"no sections", {{"sections_hex", ""}}, SaveVerdict::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Verdict(gamebuild::BuildSaveFile(File(c.patch))), c.verdict);
  }
  // The correct checksum is read from a build with the same seeds. Adding 1 modulo 256 gives a
  // different byte in each case, with 255 becoming 0.
  const int right = gamebuild::BuildSaveFile(File())[SAVE_CHECKSUM_OFFSET];
  EXPECT_EQ(Verdict(gamebuild::BuildSaveFile(File({{"checksum", (right + 1) % 256}}))), SaveVerdict::Tampered);
}

TEST_F(BuilderSave, DumpFindsTheHeaderItemAndTheSections) {
  const std::vector<uint8_t> built = gamebuild::BuildSaveFile(File({{"version", 140}}));
  {
    // The block closes the stream, so the bytes are flushed before DumpFile opens the file.
    std::ofstream out(Path("dumped.sav"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(built.data()), static_cast<std::streamsize>(built.size()));
  }
  const json dump = gamebuild::DumpFile(Path("dumped.sav").string(), "save");
  EXPECT_EQ(dump["checksum"], "ok");
  EXPECT_EQ(dump["save"]["title"], "Save Test");
  EXPECT_EQ(dump["save"]["version"], 140);
  EXPECT_EQ(dump["save"]["body_mark"], SAVE_BODY_MARK);
  EXPECT_EQ(dump["save"]["sections"]["from"], sectionsAt_);
  EXPECT_EQ(dump["save"]["last_byte"], SAVE_BODY_MARK);
}

}  // namespace
}  // namespace save_test
