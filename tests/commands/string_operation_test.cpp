// The string operation command: sources, cutting with write-back, searches,
// queries, text files, folder lists and their refusals.
#include <filesystem>

#include "commands/string_queries.h"
#include "gamedata/basic_data.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "interpreter/interpreter_fixture.h"
#include "mapworld/game_map.h"

namespace interp_test {
namespace {

namespace fs = std::filesystem;

// Flags: source kind in bits 0..3, the operation in bits 8..11 and 18.
Data_EventCommand StrOp(int32_t target, int32_t flags, int32_t source = 0, std::vector<std::string> strings = {},
                        int32_t encoding = -1) {
  Data_EventCommand c = encoding < 0 ? Cmd(CMD_STRING_OPERATION, {target, flags, source}, 0, std::move(strings))
                                     : Cmd(CMD_STRING_OPERATION, {target, flags, source, encoding}, 0, std::move(strings));
  return c;
}

// Half a second of silence: 8,000 Hz, mono, 16 bits.
std::string HalfSecondWav() {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  const uint32_t dataBytes = 8000;
  return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
         le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) + std::string(dataBytes, '\0');
}

class StringOperation : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    ExeFolder = fs::current_path().string() + "/";
    SetGameFolder(fs::current_path().string());
  }
  // Runs the commands once from fresh variables, with string variables preset.
  void Run(EventCommandList commands, std::vector<std::pair<int, std::string>> strings = {}) {
    Common(0, std::move(commands));
    Start(0);
    for (auto& [i, text] : strings) GameVariables.SetString(S + i, text);
    Frame();
  }
  static std::string FileText(const std::string& name) { return ReadFileText(fs::current_path() / name); }
};

TEST_F(StringOperation, OperationsOnTexts) {
  struct Case {
    const char* what;
    int32_t flags;
    std::string target, source, replacement;
    std::string expectTarget, expectSource;
  };
  const std::string backslashToken("\x01\x02\x01", 3);
  const Case cases[] = {
      {"assign", 0x001, "old", "new", "", "new", "new"},
      {"append", 0x101, "old", "new", "", "oldnew", "new"},
      {"append too", 0xF01, "old", "new", "", "oldnew", "new"},
      {"other codes assign", 0xC01, "old", "new", "", "new", "new"},
      {"first line", 0x201, "", "a\r\nb\r\nc", "", "a", "a\r\nb\r\nc"},
      {"cut first line", 0x301, "", "a\r\nb\r\nc", "", "a", "b\nc"},
      {"cut the only line", 0x301, "", "abc", "", "abc", ""},
      {"cut first character", 0x401, "", "日本", "", "日", "本"},
      {"cut a token as one character", 0x401, "", backslashToken + "x", "", backslashToken, "x"},
      {"cut from nothing", 0x401, "x", "", "", "", ""},
      {"cut last character", 0x40101, "", "abc", "", "c", "ab"},
      {"delete occurrences", 0x801, "banana", "an", "", "ba", "an"},
      {"delete nothing", 0x801, "banana", "", "", "banana", ""},
      {"replace resumes behind", 0x901, "aXa", "a", "aa", "aaXaa", "a"},
      {"before", 0xA01, "key=value", "=", "", "key", "="},
      {"after", 0xB01, "key=value", "=", "", "value", "="},
      {"not found", 0xA01, "key", "#", "", "<<NotFound>>", "#"},
      {"empty pattern", 0xB01, "key", "", "", "<<NotFound>>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run({StrOp(S + 0, c.flags, S + 1, {"", c.replacement})}, {{0, c.target}, {1, c.source}});
    EXPECT_EQ(Str(0), c.expectTarget);
    EXPECT_EQ(Str(1), c.expectSource);
  }
}

TEST_F(StringOperation, DeletesAndReplacesOverLongTexts) {
  // A MiB through the command; the time it takes is in bench_text_edit (one
  // change at a time, a MiB took seconds).
  const std::string longText(size_t{1} << 20, 'a');
  Run({StrOp(S + 0, 0x801, S + 1), StrOp(S + 2, 0x901, S + 1, {"", "bb"}), StrOp(S + 3, 0x901, S + 1, {"", ""})},
      {{0, longText}, {1, "a"}, {2, "xa" + longText + "x"}, {3, longText}});
  EXPECT_EQ(Str(0), "");
  EXPECT_EQ(Str(2), "xbb" + std::string(longText.size() * 2, 'b') + "x");
  EXPECT_EQ(Str(3), "");
}

TEST_F(StringOperation, NumericTargetReadsTheTextAsANumber) {
  Run({StrOp(V + 0, 0x000, 0, {"42abc"}), StrOp(V + 1, 0x000, 0, {"abc"}), StrOp(V + 2, 0x000, 0, {"  -7"})});
  EXPECT_EQ(Var(0), 42);
  EXPECT_EQ(Var(1), 0);
  EXPECT_EQ(Var(2), -7);
}

TEST_F(StringOperation, IndirectSourceAndTarget) {
  // v5 names string variable 3; the target is named by v6.
  Common(0, {StrOp(V + 6, 0x012, V + 5), StrOp(S + 0, 0x302, V + 5)});
  Start(0);
  GameVariables.SetNumber(V + 5, S + 3);
  GameVariables.SetNumber(V + 6, S + 4);
  GameVariables.SetString(S + 3, "one\ntwo");
  Frame();
  EXPECT_EQ(Str(4), "one\ntwo");
  EXPECT_EQ(Str(0), "one");
  EXPECT_EQ(Str(3), "two");  // the rest went back through the indirection
}

TEST_F(StringOperation, Queries) {
  GameMap.tileImages[0] = "Tiles/Base.png";
  struct Case {
    std::string query, answer;
  };
  const Case cases[] = {
      {"<<GET_TILE_FILENAME>>0", "Tiles/Base.png"},
      {"<<GET_TILE_FILENAME>>32", "<<NotFound>>"},
      {"<<GET_TILE_FILENAME>>-1", "<<NotFound>>"},
      {"<<GET_MAPEVENT_ID_FROM_NAME>>nobody", "-1"},
      {"<<GET_MAPEVENT_NAME_FROM_ID>>5", "<<NotFound>>"},
      {"<<GET_COMMONEVENT_ID_FROM_NAME>>nothing", "-1"},
      {"<<GET_STRING_WIDTH_COUNT>>ab日本\\", "7"},
      {"<<GET_FILE_EXIST>>there.txt", "1"},
      {"<<GET_FILE_EXIST>>missing.txt", "0"},
      {"<<NO_SUCH_QUERY>>", "<NoFile>"},
      {"<<GET_SOUNDTIME>>beep.wav", "500"},
      {"<<GET_SOUNDTIME>>there.txt", "-1"},
      {"<<GET_SOUNDTIME>>none.wav", "-1"},
  };
  here_.folder().Write("there.txt", "x");
  here_.folder().Write("beep.wav", HalfSecondWav());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    GameVariables.SetString(S + 1, c.query);
    Run({StrOp(S + 0, 0x501, S + 1)}, {{1, c.query}});
    EXPECT_EQ(Str(0), c.answer);
  }
}

// A map event for the queries by id: its name and graphic, optionally a tile
// graphic and layered chips.
Game_Event NamedEvent(int32_t id, const char* name, const char* graphic, std::vector<std::string> chips = {}) {
  Game_Event e;
  e.id = id;
  e.mapEvent.name = name;
  e.SetGraphic(graphic);
  e.layeredChips = std::move(chips);
  return e;
}

// The name by id is the last event with the id, the file name the first, as
// the list changes between queries: ids repeated, rewritten, events added in
// front and at the end and taken away. Asked of the queries themselves, as
// a running command would refresh the pages of these page-less events.
TEST_F(StringOperation, EventQueriesByIdPickTheLastNameAndTheFirstFile) {
  auto ask = [&](const std::string& query) { return AnswerStringQuery(MainInterpreter(), query).value_or("?"); };
  const std::string name = "<<GET_MAPEVENT_NAME_FROM_ID>>", file = "<<GET_MAPEV_FILENAME>>";
  GameMap.events.push_back(NamedEvent(1, "one", "one.png"));
  GameMap.events.push_back(NamedEvent(9, "nine", "b.png", {"c1.png", "c2.png"}));
  GameMap.events.push_back(NamedEvent(4, "four", "four.png"));
  GameMap.events.back().graphicNumber = 5;
  struct Case {
    std::string query, answer;
  };
  auto check = [&](const char* stage, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(ask(c.query), c.answer) << stage << ": " << c.query;
  };
  check("distinct ids", {{name + "9", "nine"}, {file + "9", "b.png\nc1.png\nc2.png"}, {file + "4", "<TILE>37"},
                         {name + "2", "<<NotFound>>"}, {file + "2", "<<NotFound>>"}, {name + "01", "one"}});
  GameMap.events.push_back(NamedEvent(9, "nine again", "d.png"));
  check("id 9 repeated at the end", {{name + "9", "nine again"}, {file + "9", "b.png\nc1.png\nc2.png"}});
  GameMap.events[0].id = 9;
  check("id 1 rewritten to 9", {{name + "9", "nine again"}, {file + "9", "one.png"}, {name + "1", "<<NotFound>>"}});
  GameMap.events.pop_back();
  check("the last 9 taken away", {{name + "9", "nine"}, {file + "9", "one.png"}});
  GameMap.events.insert(GameMap.events.begin(), NamedEvent(4, "front", "e.png"));
  check("id 4 repeated in front", {{name + "4", "four"}, {file + "4", "e.png"}, {name + "9", "nine"}});
}

TEST_F(StringOperation, FilesReadAndWritten) {
  here_.folder().Write("bom.txt", "\xEF\xBB\xBFhello");
  here_.folder().Write("nul.txt", std::string("left\0right", 10));
  Run({
      StrOp(S + 0, 0x500, 0, {"bom.txt"}),
      StrOp(S + 1, 0x500, 0, {"nul.txt"}),
      StrOp(S + 2, 0xE00, 0, {"bom.txt"}),
      StrOp(S + 3, 0x600, 0, {"out/written.txt"}, 1),  // the text of string 3, with a byte-order mark
      StrOp(S + 4, 0x600, 0, {"BasicData/a.txt"}),
      StrOp(S + 5, 0x500, 0, {"absent.txt"}),
  }, {{3, "line1\nline2"}, {4, "plain"}});
  EXPECT_EQ(Str(0), "hello");
  EXPECT_EQ(Str(1), "left");
  EXPECT_EQ(Str(2), "77u/aGVsbG8=");
  EXPECT_EQ(FileText("out/written.txt"), "\xEF\xBB\xBFline1\r\nline2");
  EXPECT_EQ(Str(3), "line1\nline2");  // a write leaves the target as it was
  EXPECT_EQ(FileText("BasicData/a.txt"), "plain");
  EXPECT_EQ(Str(5), "<NoFile>");
}

TEST_F(StringOperation, WritesThatAreRefused) {
  struct Case {
    const char* path;
    bool reported;
  };
  const Case cases[] = {
      {"BasicData/Game.dat", true}, {"basicdata\\x.PROJECT", true}, {"../up.txt", false}, {"/abs.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    GameErrorContext.lastErrorText.clear();
    Run({StrOp(S + 0, 0x600, 0, {c.path})}, {{0, "data"}});
    EXPECT_EQ(!GameErrorContext.lastErrorText.empty(), c.reported) << GameErrorContext.lastErrorText;
    EXPECT_FALSE(fs::exists(fs::current_path() / "BasicData/Game.dat"));
    EXPECT_FALSE(fs::exists(fs::current_path().parent_path() / "up.txt"));
  }
  // In test play a path that climbs out is reported too.
  TestPlayMode = 1;
  GameErrorContext.lastErrorText.clear();
  Run({StrOp(S + 0, 0x600, 0, {"../up.txt"})}, {{0, "data"}});
  EXPECT_NE(GameErrorContext.lastErrorText.find("[./]"), std::string::npos);
}

TEST_F(StringOperation, FolderList) {
  here_.folder().Write("list/one.txt", "1");
  fs::create_directories(fs::current_path() / "list/sub");
  fs::create_directories(fs::current_path() / "empty");
  Run({StrOp(S + 0, 0x700, 0, {"list"}), StrOp(S + 1, 0x700, 0, {"empty"}), StrOp(S + 2, 0x700, 0, {"list/one.txt"})});
  EXPECT_TRUE(Str(0) == "one.txt\nsub" || Str(0) == "sub\none.txt") << Str(0);
  EXPECT_EQ(Str(1), "");
  EXPECT_EQ(Str(2), "<<ERROR>>");  // a file, not a folder
  GameErrorContext.lastErrorText.clear();
  Run({StrOp(S + 0, 0x700, 0, {"nowhere"})}, {{0, "kept"}});
  EXPECT_EQ(Str(0), "kept");
  EXPECT_FALSE(GameErrorContext.lastErrorText.empty());
}

// Links in the game folder that lead outside it, each way a link can: the
// file reads, Base64 reads, existence tests, folder lists and writes all
// behave as for a missing file or folder, nothing outside is read or written,
// and the commands after them run.
TEST_F(StringOperation, LinksOutOfTheGameFolderReadAsMissing) {
  TempFolder outside;
  outside.Write("secret.txt", "secret");
  const std::string away = outside.path().filename().string();
  fs::create_symlink(outside.path() / "secret.txt", "lnk_secret.txt");
  fs::create_directory_symlink(outside.path(), "lnkdir");
  fs::create_directory_symlink("../" + away, "climb");
  fs::create_directory_symlink("..", "up");
  for (const std::string& folder : std::vector<std::string>{"lnkdir", "climb", "up/" + away}) {
    SCOPED_TRACE(folder);
    const std::string file = folder + "/secret.txt";
    GameErrorContext.lastErrorText.clear();
    Run({StrOp(S + 0, 0x500, 0, {file}), StrOp(S + 1, 0x500, 0, {"lnk_secret.txt"}), StrOp(S + 2, 0xE00, 0, {file}),
         StrOp(S + 3, 0x501, S + 9), StrOp(S + 4, 0x700, 0, {folder}), StrOp(S + 5, 0x600, 0, {folder + "/w.txt"}),
         StrOp(S + 6, 0x600, 0, {folder + "/sub/w.txt"}), StrOp(S + 7, 0, 0, {"after"})},
        {{4, "kept"}, {5, "data"}, {6, "data"}, {9, "<<GET_FILE_EXIST>>" + file}});
    EXPECT_EQ(Str(0), "<NoFile>");
    EXPECT_EQ(Str(1), "<NoFile>");
    EXPECT_EQ(Str(2), "<NoFile>");
    EXPECT_EQ(Str(3), "0");
    EXPECT_EQ(Str(4), "kept");
    EXPECT_FALSE(GameErrorContext.lastErrorText.empty());
    EXPECT_EQ(Str(7), "after");
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(outside.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"secret.txt"});
  }
  // A link that stays inside is the game's own.
  here_.folder().Write("real/a.txt", "inside");
  fs::create_directory_symlink("real", "inlink");
  Run({StrOp(S + 0, 0x500, 0, {"inlink/a.txt"}), StrOp(S + 1, 0x600, 0, {"inlink/b.txt"}), StrOp(S + 2, 0x700, 0, {"inlink"})},
      {{1, "written"}});
  EXPECT_EQ(Str(0), "inside");
  EXPECT_EQ(FileText("real/b.txt"), "written");
  EXPECT_EQ(Str(2), "a.txt\nb.txt");
}

}  // namespace
}  // namespace interp_test
