// Save sections described by name in the game-data builder: read back by the
// runtime's loader field by field, at every save version that added a field,
// and dumped back into the same description (build → dump → build gives the
// same bytes, also for a file the runtime wrote).
#include <functional>

#include "gamebuild.h"
#include "save_writer.h"
#include "savedata/save_fixture.h"

namespace save_test {
namespace {

using nlohmann::json;

// Checks the builder's named sections against the runtime in both directions. RuntimeContents
// dumps a runtime save into JSON, the tests change fields in it, and File wraps the result for
// BuildSaveFile at a chosen version. Load passes the built image through the loader and leaves the
// records in a scratch slot for field checks, while Body cuts the unscrambled image down to what
// follows the header for byte comparisons. The version steers both paths, since it decides which
// fields have bytes in the file at all.
class BuilderSections : public SaveTest {
 protected:
  // The runtime's own save of the fixture's game, dumped into the builder's form.
  json RuntimeContents() {
    // DumpSaveBody works on unscrambled bytes and starts at the offset given, so it gets the plain
    // image and the header size.
    const json dump = gamebuild::DumpSaveBody(PlainImage(), SAVE_HEADER_SIZE);
    EXPECT_FALSE(dump.contains("contents_error")) << dump.value("contents_error", "");
    return dump["contents"];
  }
  // The seeds are fixed, so two builds differ only through the sections and the version.
  json File(const json& sections, int version) const {
    return {{"path", "Save/x.sav"}, {"format", "save"},   {"title", "Save Test"},
            {"version", version},   {"sections", sections}, {"envelope", {{"seeds", {3, 5, 7}}}}};
  }
  // The header is dropped because it belongs to the envelope: a runtime save and a built file can
  // differ there and still hold the same save.
  static std::vector<uint8_t> Body(const std::vector<uint8_t>& image) {
    const std::vector<uint8_t> plain = Unscrambled(image);
    return std::vector<uint8_t>(plain.begin() + SAVE_HEADER_SIZE, plain.end());
  }
  // Builds the file and reads it as the loader does; the verdict must be Good.
  void Load(const json& sections, int version, Game_SaveSlot& scratch) {
    // The slot is an out parameter because ASSERT_EQ needs a function returning void. A failed
    // assertion ends only Load, and the calling test goes on to its own checks.
    const JudgedSave judged = JudgeSaveImage(gamebuild::BuildSaveFile(File(sections, version)), scratch);
    ASSERT_EQ(judged.verdict, SaveVerdict::Good) << "version " << version;
  }
};

TEST_F(BuilderSections, DumpOfTheRuntimesSaveBuildsTheSameBytes) {
  GameVariables.SetNumber(kVar0 + 3, 41);
  // The text mixes multibyte characters, a comma and quotes, so a slip in encoding or escaping on
  // the way through JSON would change the bytes.
  GameVariables.SetString(kStr0 + 1, "テキスト, \"quoted\"");
  GameScreen.messageSpeed = 9;
  GameScreen.partyMembers = {"a", "b"};
  GameScreen.fontFaces = {"Face"};
  // The image is taken after the globals are changed, as those changes are what the dump has to
  // show.
  const std::vector<uint8_t> runtime = PlainImage();
  const json dump = gamebuild::DumpSaveBody(runtime, SAVE_HEADER_SIZE);
  ASSERT_FALSE(dump.contains("contents_error")) << dump["contents_error"];
  EXPECT_EQ(dump["contents"]["screen"]["message_speed"], 9);
  EXPECT_EQ(dump["contents"]["screen"]["party_members"], json({"a", "b"}));
  // Each value of the body comes from the dump, marks and trailing bytes included. No envelope is
  // given, which is why the comparison below starts after the header.
  const json rebuilt = {{"path", "Save/x.sav"},
                        {"format", "save"},
                        {"title", dump["title"]},
                        {"version", dump["version"]},
                        {"body_mark", dump["body_mark"]},
                        {"sections", dump["contents"]},
                        {"end_mark", dump["end_mark"]},
                        {"trailing_hex", dump["trailing_hex"]}};
  const std::vector<uint8_t> built = Unscrambled(gamebuild::BuildSaveFile(rebuilt));
  EXPECT_EQ(std::vector<uint8_t>(built.begin() + SAVE_HEADER_SIZE, built.end()),
            std::vector<uint8_t>(runtime.begin() + SAVE_HEADER_SIZE, runtime.end()));
}

TEST_F(BuilderSections, AbsentSectionsAreWhatAFreshGameWrites) {
  // The fixture's save holds fresh map, player and picture records; only the
  // variables, screen and database are the fixture's own.
  json sections = RuntimeContents();
  // Only sections that differ from a fresh game are given. If the fixture came to change its map
  // or player, that section would have to be added here too.
  json given = {{"variables", sections["variables"]}, {"screen", sections["screen"]}, {"database", sections["database"]}};
  EXPECT_EQ(Body(gamebuild::BuildSaveFile(File(given, 140))), Body(gamebuild::BuildSaveFile(File(sections, 140))));
}

TEST_F(BuilderSections, NamedFieldsReachTheirRecords) {
  json sections = RuntimeContents();
  sections["map"]["id"] = 7;
  sections["map"]["display_x"] = 320;
  sections["screen"]["message_speed"] = 33;
  sections["screen"]["current_bgm_file"] = "BGM/town.ogg";
  sections["variables"]["strings"][0] = "saved text";
  sections["player"]["x"] = 4;
  sections["player"]["direction"] = 8;
  // The follower names just two fields; the file must still load as Good, so the builder has to
  // fill in the rest of the record.
  sections["player"]["followers"] = json::array({json{{"id", -3}, {"graphic_name", "f.png"}}});
  // Each pair is a code byte and an int32 value, which the loader splits into two parallel lists:
  // codes 250, 1 and values 12345, 2. Code 250 also shows that the byte is read as unsigned.
  sections["replay"] = json::array({{250, 12345}, {1, 2}});
  Game_SaveSlot scratch;
  Load(sections, 140, scratch);
  EXPECT_EQ(scratch.map.mapId, 7);
  EXPECT_EQ(scratch.map.displayX, 320);
  EXPECT_EQ(scratch.screen.messageSpeed, 33);
  EXPECT_EQ(scratch.screen.currentBgmFile, "BGM/town.ogg");
  EXPECT_EQ(scratch.variables.GetString(kStr0), "saved text");
  EXPECT_EQ(scratch.player.x, 4);
  EXPECT_EQ(scratch.player.direction, 8);
  ASSERT_EQ(scratch.player.followers.size(), 1u);
  EXPECT_EQ(scratch.player.followers[0].graphicName, "f.png");
  EXPECT_EQ(scratch.replay.codes, (std::vector<uint8_t>{250, 1}));
  EXPECT_EQ(scratch.replay.values, (std::vector<int32_t>{12345, 2}));
}

// A field the save version added: from `gate` on the loader takes it, below it
// the record keeps what it had.
struct SectionGate {
  // The first version whose files carry the field; the test also loads the version just below it.
  int gate;
  const char* section;
  // Merged into the named section, so it holds only the fields under test.
  json patch;
  // Brings every kind of field to one integer type; texts and lists are read as their length.
  std::function<int64_t(Game_SaveSlot&)> read;
  // Must differ from the value in a fresh slot, or the test could not tell a loaded field from an
  // untouched one.
  int64_t given;
};

TEST_F(BuilderSections, EveryVersionGateFrom96To140) {
  // Takes a pointer to member and returns a reader for it, so plain number fields need no lambda
  // of their own in the table.
  auto screen = [](auto field) { return [field](Game_SaveSlot& s) -> int64_t { return s.screen.*field; }; };
  auto player = [](auto field) { return [field](Game_SaveSlot& s) -> int64_t { return s.player.*field; }; };
  // Texts are checked by length: "pre" gives 3 and "fog.png" gives 7. The map row sets height and
  // three one-cell layers along with the width, because the builder refuses layers that do not
  // match the size.
  const SectionGate gates[] = {
      {98, "screen", {{"text_shadow", 3}}, screen(&Game_Screen::textShadow), 3},
      {100, "screen", {{"transition_value", 44}}, screen(&Game_Screen::transitionValue), 44},
      {101, "screen", {{"decide_key", 13}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.inputSettings.decideKey; }, 13},
      {102, "screen", {{"follower_spacing", 5}}, screen(&Game_Screen::followerSpacing), 5},
      {103, "screen", {{"message_prefix", "pre"}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.messagePrefix.size(); }, 3},
      {104, "screen", {{"elapsed_frames", 777}}, screen(&Game_Screen::elapsedFrames), 777},
      {105, "map", {{"width", 1}, {"height", 1}, {"layers", {{5}, {6}, {7}}}}, [](Game_SaveSlot& s) -> int64_t { return s.map.width; }, 1},
      {106, "screen", {{"se_volume_correction", 60}}, screen(&Game_Screen::seVolumeCorrection), 60},
      {108, "screen", {{"current_bgm_file", "m.ogg"}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.currentBgmFile.size(); }, 5},
      {109, "screen", {{"fog_file", "fog.png"}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.fogFile.size(); }, 7},
      {110, "screen", {{"followers_shown", 0}}, screen(&Game_Screen::followersShown), 0},
      {112, "player", {{"walking_animation", 0}}, player(&Game_Character::walkingAnimation), 0},
      {114, "map", {{"zoom", {{"zoom", 250}}}}, [](Game_SaveSlot& s) -> int64_t { return s.map.zoom; }, 250},
      {115, "player", {{"pulse_period", 30}}, player(&Game_Character::pulsePeriod), 30},
      {119, "screen", {{"spare_text2", "xy"}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.spareText2.size(); }, 2},
      {120, "player", {{"step_size", 4}}, player(&Game_Character::stepSize), 4},
      {121, "screen", {{"sys_var49", 12}}, screen(&Game_Screen::characterDrawOffset), 12},
      {122, "screen", {{"keyboard_input_antialias", 0}}, screen(&Game_Screen::keyboardInputAntialias), 0},
      {124, "screen", {{"sys_var50", 1}}, screen(&Game_Screen::routesRunWhileMoving), 1},
      {126, "screen", {{"ruby_font_size", 9}}, screen(&Game_Screen::rubyFontSize), 9},
      {128, "screen", {{"sys_var121", 2}}, screen(&Game_Screen::tileDrawMode), 2},
      {129, "screen", {{"font_thickness", 8}}, screen(&Game_Screen::fontThickness), 8},
      {130, "screen", {{"next_picture_nearest", 1}}, screen(&Game_Screen::nextPictureNearest), 1},
      {131, "screen", {{"map_tiles_not_saved", 1}}, screen(&Game_Screen::mapTilesNotSaved), 1},
      {132, "screen", {{"diagonal_speed_y", 70}}, screen(&Game_Screen::diagonalSpeedY), 70},
      {133, "player", {{"fade_duration", 20}}, player(&Game_Character::fadeDuration), 20},
      {134, "screen", {{"pov_as_direction", 0}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.inputSettings.povAsDirection; }, 0},
      {136, "screen", {{"stick_as_direction", 0}}, [](Game_SaveSlot& s) -> int64_t { return s.screen.inputSettings.stickAsDirection; }, 0},
      {137, "screen", {{"stage1_blur_target", 4}}, screen(&Game_Screen::stage1BlurTarget), 4},
      {138, "screen", {{"choice_margin_x", 6}}, screen(&Game_Screen::choiceMarginX), 6},
      {138, "player", {{"cell_override", 3}}, player(&Game_Character::cellOverride), 3},
      {138, "player", {{"pixel_history", {{1, 2}}}}, [](Game_SaveSlot& s) -> int64_t { return s.player.pixelHistoryX.size(); }, 1},
      {139, "player", {{"walk_in_place", 1}}, player(&Game_Character::walkInPlace), 1},
      {140, "player", {{"rest_pattern", 0}}, player(&Game_Character::restPattern), 0},
  };
  json base = RuntimeContents();
  base["map"].erase("tile_images");  // older versions hold fewer
  for (const SectionGate& g : gates) {
    SCOPED_TRACE(std::to_string(g.gate) + " " + g.patch.dump());
    // Each gate starts from a new copy, so the patch of one row does not reach the next.
    json sections = base;
    sections[g.section].merge_patch(g.patch);
    // The third slot is never loaded and supplies the values a record has before any file is read.
    Game_SaveSlot atGate, below, untouched;
    Load(sections, g.gate, atGate);
    EXPECT_EQ(g.read(atGate), g.given);
    // The same description is built one version lower. For text_shadow, version 98 loads 3, while
    // version 97 must leave the fresh value and still be judged Good, so the field's absence does
    // not shift what follows.
    Load(sections, g.gate - 1, below);
    EXPECT_EQ(g.read(below), g.read(untouched));
    // Guards the row itself: if the given value were also the fresh one, both checks above would
    // pass without the field being read.
    EXPECT_NE(g.read(untouched), g.given);
  }
  // Up to 96 four more bytes stand before the camera lock; from 111 texts
  // are int32-counted. Both sides of each change load whole.
  json sections = base;
  // The two values differ, so a build and a loader that disagreed about the four extra bytes would
  // not find the 1 of the lock in its place.
  sections["screen"]["spare_before_scroll"] = 99;
  sections["screen"]["scroll_locked"] = 1;
  sections["variables"]["strings"] = {"a text"};
  // Two pairs of neighbours: 96 and 97 for the extra bytes, 110 and 111 for the text counts.
  for (int version : {96, 97, 110, 111}) {
    SCOPED_TRACE(version);
    Game_SaveSlot scratch;
    Load(sections, version, scratch);
    EXPECT_EQ(scratch.screen.scrollLocked, 1);
    EXPECT_EQ(scratch.variables.GetString(kStr0), "a text");
  }
}

TEST_F(BuilderSections, DumpReadsEveryGateBackIntoTheSameFile) {
  json sections = RuntimeContents();
  // This loop goes far below 115, and the refusal test shows that nine tile images are already too
  // many at 114.
  sections["map"].erase("tile_images");
  // An otherwise empty follower, and below it an event with one route command, put nested records
  // into the file, so their layout is tried at each version as well.
  sections["player"]["followers"] = json::array({json::object()});
  sections["map"]["events"] = json::array({json{{"id", 1}, {"current_route", {{"commands", {{1, {2, 3}, "t"}}}}}}});
  // The code above 127 and the negative value would come back changed if either were read with the
  // wrong sign.
  sections["replay"] = json::array({{250, -5}, {3, 1}});
  for (int version = 96; version <= 140; ++version) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> first = gamebuild::BuildSaveFile(File(sections, version));
    // The dump is not told the version and has to take it from the bytes.
    const json dump = gamebuild::DumpSaveBody(Unscrambled(first), SAVE_HEADER_SIZE);
    ASSERT_FALSE(dump.contains("contents_error")) << dump["contents_error"];
    // Bytes are compared rather than JSON, because an old file cannot give back fields that a
    // later version added. What it does hold must rebuild to the same body.
    EXPECT_EQ(Body(gamebuild::BuildSaveFile(File(dump["contents"], version))), Body(first));
  }
}

TEST_F(BuilderSections, PicturesAndTrailingBytesComeBack) {
  // Saved pictures are dumped by name, so the sections after them and any
  // trailing bytes read as in a file without pictures.
  const struct {
    const char* name;
    int pictures;
    // Lower-case hex, two digits a byte, since the dump's text is compared with it as it stands.
    std::string trailing;
    bool dumped;
  } cases[] = {
      {"no pictures", 0, "", true},
      {"no pictures, trailing bytes", 0, "0a0b0c", true},
      {"pictures", 2, "", true},
      {"pictures, trailing bytes", 2, "0a0b0c", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game_SaveSlot slot;
    slot.variables = GameVariables;
    slot.screen = GameScreen;
    slot.database = VariableDatabase;
    slot.Relink();
    for (int i = 0; i < c.pictures; ++i) {
      Game_Picture p;
      p.id = 10 + i;
      p.fileName = "pic" + std::to_string(i) + ".png";
      slot.pictures.pictures.push_back(p);
    }
    // The pictures were pushed straight into the list, so the index is rebuilt before the slot is
    // written.
    slot.pictures.RebuildIndex();
    std::vector<uint8_t> runtime = Unscrambled(BuildSaveFileImage(slot, 1));
    // Turns each pair of digits into a byte, so "0a0b0c" appends 10, 11 and 12. They are added
    // after unscrambling and the header is left as it was, which does not matter here because the
    // dump and the comparison both start behind it.
    for (size_t i = 0; i < c.trailing.size(); i += 2)
      runtime.push_back(static_cast<uint8_t>(std::stoi(c.trailing.substr(i, 2), nullptr, 16)));
    const json dump = gamebuild::DumpSaveBody(runtime, SAVE_HEADER_SIZE);
    ASSERT_EQ(!dump.contains("contents_error"), c.dumped) << dump.dump();
    if (!c.dumped) continue;
    EXPECT_EQ(dump["contents"]["pictures"].is_array(), c.pictures > 0);
    EXPECT_EQ(dump["trailing_hex"], c.trailing);
    // File supplies the title itself, so the bodies can match only while the fixture's game is
    // titled "Save Test".
    json rebuilt = File(dump["contents"], dump["version"]);
    // File knows nothing of trailing bytes; without this line the rebuilt body would be three
    // bytes short in the cases that have them.
    rebuilt["trailing_hex"] = dump["trailing_hex"];
    EXPECT_EQ(Body(gamebuild::BuildSaveFile(rebuilt)),
              std::vector<uint8_t>(runtime.begin() + SAVE_HEADER_SIZE, runtime.end()));
  }
}

TEST_F(BuilderSections, DescriptionsTheLayoutCannotHoldAreRefused) {
  const struct {
    const char* name;
    // Each text has one fault. Sections left out are legal, so the refusal comes from what is
    // written here: a 2 by 1 map needs two cells a layer but gets one, and a type with one item
    // code gets a row of two numbers.
    const char* sections;
  } cases[] = {
      {"unknown section", R"({"maps": {}})"},
      {"unknown screen field", R"({"screen": {"message_sped": 1}})"},
      {"section and its bytes", R"({"map": {}, "map_hex": ""})"},
      {"layers not matching the size", R"({"map": {"width": 2, "height": 1, "layers": [[1], [2], [3]]}})"},
      {"nine tile images below 115", R"({"map": {"tile_images": ["", "", "", "", "", "", "", "", ""]}})"},
      {"row longer than its type",
       R"({"database": {"types": [{"item_codes": [1000], "rows": [{"numbers": [1, 2]}]}]}})"},
      {"replay entry not a pair", R"({"replay": [[250]]})"},
      {"replay code beyond a byte", R"({"replay": [[256, 0]]})"},
      {"text where a number goes", R"({"player": {"x": "4"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Version 114 is the last one below the tile image limit named in the table. The exception
    // must be a BuildError, so a type error from the JSON library, as for the text "4" given as a
    // number, may not come through as it is.
    EXPECT_THROW(gamebuild::BuildSaveFile(File(json::parse(c.sections), 114)), gamebuild::BuildError);
  }
}

}  // namespace
}  // namespace save_test
