// Pictures of a save described field by field in the game-data builder: read
// by the runtime's loader at every save version that added a picture field,
// dumped by name from saves the runtime wrote, and built back into the same
// bytes.
#include <functional>

#include "gamebuild.h"
#include "presentation/picture.h"
#include "save_writer.h"
#include "savedata/save_fixture.h"

namespace save_test {
namespace {

using nlohmann::json;

// Checks the builder against the runtime in both directions. A description wrapped by File becomes
// a save through BuildSaveFile, which Load then hands to the runtime's loader; RuntimeImage gives
// a save written by the runtime, which DumpSaveBody turns back into a description.
class BuilderPictures : public SaveTest {
 protected:
  // Only the sections and the version differ between tests; path, title and envelope seeds are
  // fixed.
  json File(const json& sections, int version) const {
    return {{"path", "Save/x.sav"}, {"format", "save"},   {"title", "Save Test"},
            {"version", version},   {"sections", sections}, {"envelope", {{"seeds", {3, 5, 7}}}}};
  }
  // Leaves out the header, so that two saves are compared by their contents alone. The input must
  // already be unscrambled and at least SAVE_HEADER_SIZE bytes long.
  static std::vector<uint8_t> Body(const std::vector<uint8_t>& plain) {
    return std::vector<uint8_t>(plain.begin() + SAVE_HEADER_SIZE, plain.end());
  }
  // The live game's variables, screen and database with `pictures`, as the runtime saves them.
  static std::vector<uint8_t> RuntimeImage(const PictureRecords& pictures) {
    Game_SaveSlot slot;
    slot.variables = GameVariables;
    slot.screen = GameScreen;
    slot.database = VariableDatabase;
    slot.Relink();
    slot.pictures.pictures = pictures;
    // The records were assigned directly, so the index has to be rebuilt from them before the slot
    // is written.
    slot.pictures.RebuildIndex();
    return Unscrambled(BuildSaveFileImage(slot, 1));
  }
  // The sections of the runtime's save of the live game, without pictures.
  json Contents() {
    const json dump = gamebuild::DumpSaveBody(RuntimeImage({}), SAVE_HEADER_SIZE);
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in
    // a function that returns json.
    EXPECT_FALSE(dump.contains("contents_error"));
    return dump["contents"];
  }
  void Load(const json& sections, int version, Game_SaveSlot& scratch) {
    const JudgedSave judged = JudgeSaveImage(gamebuild::BuildSaveFile(File(sections, version)), scratch);
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
    // check the number of pictures themselves before they index into the list.
    ASSERT_EQ(judged.verdict, SaveVerdict::Good) << "version " << version;
  }
};

// Pictures with most fields away from their rest values: an image with
// filters, a cut, effects and a movie state; a string picture whose text has
// spaces; a free-transformed, scroll-linked one.
PictureRecords BusyPictures() {
  Game_Picture image;
  image.id = 3;
  image.fileName = "Picture/logo.png";
  image.anchor = 1;
  // The fractions here, in the zoom and in the corners are deliberate: the save holds whole
  // numbers, cut toward zero, so -12.7 comes back as -12 and 150.5 as 150.
  image.xTarget = -12.7;
  image.yTarget = 40;
  image.columns = 2;
  image.rows = 3;
  image.opacityTarget = 200;
  image.framesRemaining = 9;
  image.transitionLength = 30;
  image.zoomXTarget = 150.5;
  image.angleTarget = 900;
  image.colourTarget = {10, -20, 30};
  image.colourStart = {1, 2, 3};
  // The slots get 1, 8, 15 and so on, each a different value, so an effect read from or written to
  // the wrong slot changes the result.
  for (size_t i = 0; i < image.effect.size(); ++i) image.effect[i] = static_cast<int32_t>(i * 7 + 1);
  image.shownBy = {2, 5, -1, 14};
  image.movedBy = {2, -1, 8, 3};
  image.nearestNeighbour = 1;
  image.moviePosition = 1500;
  image.movieState = 1;
  // Rows of unequal length, the first of them empty, so each row's own length has to survive the
  // round trip.
  image.filterRows = {{}, {1, 2}, {3, 4, 5, 6, 7}};
  image.maskUse = 1;
  image.captureKind = -1;
  image.cut = 1;
  image.cutX = 4;
  image.cutWidth = 40;
  image.cutY = 5;
  image.cutHeight = 50;
  Game_Picture text;
  text.id = 20;
  text.stringPicture = true;
  text.text.sourceText = "Saved at the crystal";
  text.captureKind = -1;
  Game_Picture corners;
  corners.id = 21;
  corners.fileName = "<SQUARE>";
  corners.frameOrShape = true;
  corners.shapeKind = 0;
  corners.filled = 0;
  corners.freeTransform = true;
  corners.scrollLinked = true;
  corners.cornerXTarget = {0, 10.5, -3, 30};
  corners.cornerYTarget = {1, 2, 3, 4};
  return {image, text, corners};
}

TEST_F(BuilderPictures, DumpOfTheRuntimesPicturesIsByNameAndBuildsTheSameBytes) {
  for (const std::string trailing : {"", "0a0b0c"}) {
    SCOPED_TRACE(trailing);
    std::vector<uint8_t> runtime = RuntimeImage(BusyPictures());
    // Two hex digits make one byte: "0a0b0c" appends 10, 11 and 12 after the contents. The string
    // must have an even number of digits.
    for (size_t i = 0; i < trailing.size(); i += 2)
      runtime.push_back(static_cast<uint8_t>(std::stoi(trailing.substr(i, 2), nullptr, 16)));
    const json dump = gamebuild::DumpSaveBody(runtime, SAVE_HEADER_SIZE);
    ASSERT_FALSE(dump.contains("contents_error")) << dump.dump();
    const json& pictures = dump["contents"]["pictures"];
    ASSERT_TRUE(pictures.is_array());
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0]["text"], "Picture/logo.png");
    EXPECT_EQ(pictures[0]["x"], -12);
    EXPECT_EQ(pictures[0]["zoom_x"], 150);
    EXPECT_EQ(pictures[0]["colour"], json({10, -20, 30}));
    // The first of the four shownBy values, 2, does not appear in the dump; the three after it do.
    // The rebuilt bytes match all the same.
    EXPECT_EQ(pictures[0]["shown_by"], json({5, -1, 14}));
    // The empty row is spelled json::array() because bare braces would make a null.
    EXPECT_EQ(pictures[0]["filters"], json({json::array(), {1, 2}, {3, 4, 5, 6, 7}}));
    EXPECT_EQ(pictures[0]["cut_width"], 40);
    EXPECT_EQ(pictures[1]["string_picture"], 1);
    EXPECT_EQ(pictures[1]["text"], "Saved at the crystal");
    EXPECT_EQ(pictures[2]["corner_x"], json({0, 10, -3, 30}));
    EXPECT_EQ(pictures[2]["scroll_linked"], 1);
    EXPECT_EQ(dump["trailing_hex"], trailing);
    // The version comes from the dump, so the builder uses the layout the runtime wrote. The
    // trailing bytes are no section and go at the top level of the description.
    json rebuilt = File(dump["contents"], dump["version"]);
    rebuilt["trailing_hex"] = dump["trailing_hex"];
    EXPECT_EQ(Body(Unscrambled(gamebuild::BuildSaveFile(rebuilt))), Body(runtime));
  }
}

TEST_F(BuilderPictures, AbsentFieldsAreThoseOfAPictureNeverShown) {
  Game_Picture plain;
  plain.id = 10;
  plain.fileName = "pic.png";
  json sections = Contents();
  // json::array keeps this a list of one picture; nested braces alone could be taken for an
  // object. Every field but these two is left for the builder to fill, and the result must equal a
  // Game_Picture with only its id and file name set.
  sections["pictures"] = json::array({{{"id", 10}, {"text", "pic.png"}}});
  EXPECT_EQ(Body(Unscrambled(gamebuild::BuildSaveFile(File(sections, 140)))), Body(RuntimeImage({plain})));
}

TEST_F(BuilderPictures, DumpOfDamagedPictureBytesKeepsThemAsBytes) {
  // One picture whose text count is 0 (no NUL): no reading by name, so the
  // dump shows the bytes up to the database section.
  json sections = Contents();
  // The section may also be given as a hex string in place of a list. The pieces join into one run
  // of digits without separators, in lower case, because the dump is compared with it as text.
  std::string hex = "0100" "0a000000" "00" "00" "0000" "00" "00" "0000";
  sections["pictures"] = hex;
  const std::vector<uint8_t> built = Unscrambled(gamebuild::BuildSaveFile(File(sections, 140)));
  const json dump = gamebuild::DumpSaveBody(built, SAVE_HEADER_SIZE);
  ASSERT_FALSE(dump.contains("contents_error")) << dump.dump();
  EXPECT_EQ(dump["contents"]["pictures"], hex);
}

// A picture field a save version added: from `gate` on the loader takes it,
// below it the picture keeps its rest value.
struct PictureGate {
  // A row gives the first version that carries the field, the JSON that sets it, a reader for one
  // value of the loaded picture and the value expected there.
  int gate;
  json patch;
  std::function<int64_t(const Game_Picture&)> read;
  int64_t given;
};

TEST_F(BuilderPictures, EveryPictureGate) {
  // A reader's offset need not match the place in the JSON list: the seventh number of effect_4
  // arrives at PEFFECT_KIND4 + 4, while for effect_7 it is the fifth that arrives at PEFFECT_KIND7
  // + 4. For filters only the number of rows is read.
  const PictureGate gates[] = {
      {0, {{"opacity", 77}}, [](const Game_Picture& p) -> int64_t { return p.opacityTarget; }, 77},
      {105, {{"effect_4", {1, 2, 3, 4, 5, 6, 7, 8}}},
       [](const Game_Picture& p) -> int64_t { return p.effect[PEFFECT_KIND4 + 4]; }, 7},
      {107, {{"scroll_linked", 1}}, [](const Game_Picture& p) -> int64_t { return p.scrollLinked; }, 1},
      {114, {{"corner_y", {0, 0, 0, 9}}}, [](const Game_Picture& p) -> int64_t { return p.cornerYTarget[3]; }, 9},
      {115, {{"moved_by", {4, 5, 6}}}, [](const Game_Picture& p) -> int64_t { return p.movedBy[3]; }, 6},
      {116, {{"effect_7", {0, 0, 0, 0, 11}}}, [](const Game_Picture& p) -> int64_t { return p.effect[PEFFECT_KIND7 + 4]; }, 11},
      {117, {{"effect_10", {12, 0, 0, 0, 0, 0}}}, [](const Game_Picture& p) -> int64_t { return p.effect[PEFFECT_KIND10]; }, 12},
      {118, {{"shape_parameter", 321}}, [](const Game_Picture& p) -> int64_t { return p.shapeParameter; }, 321},
      {129, {{"effect_13", {0, 0, 13, 0}}}, [](const Game_Picture& p) -> int64_t { return p.effect[PEFFECT_KIND13 + 2]; }, 13},
      {129, {{"effect_14", {0, 14, 0, 0}}}, [](const Game_Picture& p) -> int64_t { return p.effect[PEFFECT_KIND14 + 1]; }, 14},
      {135, {{"movie_speed", 250}}, [](const Game_Picture& p) -> int64_t { return p.movieSpeed; }, 250},
      {137, {{"filters", {{1, 2, 3}}}}, [](const Game_Picture& p) -> int64_t { return p.filterRows.size(); }, 1},
      {137, {{"cut_height", 33}}, [](const Game_Picture& p) -> int64_t { return p.cutHeight; }, 33},
  };
  json base = Contents();
  base["map"].erase("tile_images");  // older versions hold fewer
  for (const PictureGate& g : gates) {
    SCOPED_TRACE(std::to_string(g.gate) + " " + g.patch.dump());
    json picture = {{"id", 5}, {"text", "pic.png"}, {"capture_kind", -1}};
    // The patch adds the one field under test to a minimal picture; an array in it goes in whole.
    picture.merge_patch(g.patch);
    json sections = base;
    sections["pictures"] = json::array({picture});
    const Game_Picture untouched;
    // Each field is tried at its gate and one version below: 105 and 104 for effect_4. Versions
    // under 96 are not tried, so the row with gate 0 runs at 96 only.
    for (int version : {std::max(g.gate, 96), g.gate - 1}) {
      if (version < 96) continue;
      Game_SaveSlot scratch;
      Load(sections, version, scratch);
      ASSERT_EQ(scratch.pictures.pictures.size(), 1u);
      const Game_Picture& p = scratch.pictures.pictures[0];
      EXPECT_EQ(p.id, 5);
      EXPECT_EQ(g.read(p), version >= g.gate ? g.given : g.read(untouched)) << "version " << version;
    }
    // Guards the table itself: if the given value equalled the rest value, the check below the
    // gate could not tell a skipped field from a loaded one.
    EXPECT_NE(g.read(untouched), g.given);
  }
}

TEST_F(BuilderPictures, StringPictureTextsLoadWholeAtEveryVersion) {
  // Below 125 a string picture's text passes the old-token upgrade; plain
  // texts with spaces come through it unchanged.
  json sections = Contents();
  sections["map"].erase("tile_images");
  sections["pictures"] = json::array(
      {{{"id", 20}, {"string_picture", 1}, {"text", "Saved at the crystal"}, {"capture_kind", -1}}});
  // 124 and 125 lie on either side of the end of the token upgrade, so the text is loaded both
  // through it and without it.
  for (int version : {96, 110, 111, 124, 125, 140}) {
    SCOPED_TRACE(version);
    Game_SaveSlot scratch;
    Load(sections, version, scratch);
    ASSERT_EQ(scratch.pictures.pictures.size(), 1u);
    // For a string picture the "text" entry ends up in the rich text's source, whereas for an
    // image the same entry is the file name.
    EXPECT_EQ(scratch.pictures.pictures[0].text.sourceText, "Saved at the crystal");
  }
}

TEST_F(BuilderPictures, PictureDescriptionsTheLayoutCannotHoldAreRefused) {
  // In order: a key that is not among the fields (zoom_x is one, zoom is not), a colour with two
  // parts instead of three, a filter row that is a number instead of a list, a text that is a
  // number, and a single object where a list of pictures belongs.
  const char* const cases[] = {
      R"({"pictures": [{"zoom": 5}]})",
      R"({"pictures": [{"colour": [1, 2]}]})",
      R"({"pictures": [{"filters": [1]}]})",
      R"({"pictures": [{"text": 3}]})",
      R"({"pictures": {"id": 1}})",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_THROW(gamebuild::BuildSaveFile(File(json::parse(c), 140)), gamebuild::BuildError);
  }
}

}  // namespace
}  // namespace save_test
