// Every #include of the program and the tools follows src/layers.txt: a unit
// (a folder of src/, the tools) includes only its own headers and those of the
// units its line lists. The same file gives the
// libraries their link edges, so a breach here is a breach of the build.
// A forward declaration is an edge too, one no include shows: a unit may
// declare only types of its own or of the units its line lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using LayerTable = std::map<std::string, std::set<std::string>>;

LayerTable ParseLayers(std::istream& in) {
  LayerTable table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string unit, dependency;
    words >> unit;
    std::set<std::string>& allowed = table[unit];
    while (words >> dependency) allowed.insert(dependency);
  }
  return table;
}

LayerTable ReadLayers() {
  std::ifstream in(fs::path(VESK_SOURCE_DIR) / "src" / "layers.txt");
  return ParseLayers(in);
}

// The unit a path (relative to the repository) or an include ("unit/x.h") belongs to.
std::string UnitOf(const std::string& path, const LayerTable& table) {
  std::string p = path;
  if (p.rfind("src/", 0) == 0) p = p.substr(4);
  if (p.rfind("tools/", 0) == 0) return "tools";
  if (p == "main.cpp") return "main";
  std::string best;
  for (const auto& [unit, allowed] : table)
    if (p.rfind(unit + "/", 0) == 0 && unit.size() > best.size()) best = unit;
  return best;
}

// Empty when `file` may include `header`, otherwise the rule it breaks.
std::string CheckInclude(const std::string& file, const std::string& header, const LayerTable& table) {
  const std::string from = UnitOf(file, table);
  const std::string to = UnitOf(header, table);
  if (to.empty() || from == to) return {};
  // The entry point uses the program, and through it everything below.
  if (from == "main") return to == "shell" ? std::string() : CheckInclude("src/shell/x.cpp", header, table);
  const auto row = table.find(from);
  if (row != table.end() && row->second.count(to)) return {};
  return file + " includes \"" + header + "\": " + from + " may not use " + to + " (src/layers.txt)";
}

// Empty when `file` may include `header` as far as headers for tests go,
// otherwise the rule it breaks. A header "x_for_tests.h" declares what only
// tests call of the unit "x": the program and the tools never include it, so
// that nothing of theirs comes to depend on a test instrument. Its own
// definitions are the exception ("x.cpp" beside it), and so is the reset of
// its layer, which puts the instruments back.
std::string CheckTestOnlyInclude(const std::string& file, const std::string& header, const LayerTable& table) {
  static const std::string kSuffix = "_for_tests.h";
  if (header.size() <= kSuffix.size() || header.compare(header.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return {};
  const std::string unitFile = "src/" + header.substr(0, header.size() - kSuffix.size()) + ".cpp";
  const std::string layerReset = "src/" + UnitOf(header, table) + "/layer_reset.cpp";
  if (file == unitFile || file == layerReset) return {};
  return file + " includes \"" + header + "\": only " + unitFile + " and " + layerReset + " may (tests only)";
}

// The source files of the program and the tools, relative to the repository.
std::vector<fs::path> SourceFiles() {
  std::vector<fs::path> files;
  const fs::path root(VESK_SOURCE_DIR);
  for (const char* top : {"src", "tools"})
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
        files.push_back(fs::relative(entry.path(), root));
    }
  return files;
}

std::vector<std::string> Breaches(const LayerTable& table) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const fs::path& file : SourceFiles()) {
    std::ifstream in(fs::path(VESK_SOURCE_DIR) / file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, kInclude)) {
        for (auto check : {CheckInclude, CheckTestOnlyInclude}) {
          std::string rule = check(file.generic_string(), m[1].str(), table);
          if (!rule.empty()) found.push_back(std::move(rule));
        }
      }
  }
  return found;
}

// A class or struct at namespace scope (the house style indents nothing at
// namespace scope, and nested types are indented): its definition opens its
// body on the same line, its forward declaration ends with the semicolon.
const std::regex kTypeDefinition(R"re(^(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?\{)re");
const std::regex kTypeDeclaration(R"re(^(?:class|struct)\s+(\w+)\s*;)re");

// The name a line defines or forward-declares at namespace scope, or empty.
std::string Match(const std::regex& pattern, const std::string& line) {
  std::smatch m;
  return std::regex_search(line, m, pattern) ? m[1].str() : std::string();
}

// For each type a header defines, the units whose headers define it.
using Definers = std::map<std::string, std::set<std::string>>;

Definers TypeDefiners(const std::vector<fs::path>& files, const LayerTable& table) {
  Definers definers;
  for (const fs::path& file : files) {
    if (file.extension() != ".h") continue;
    std::ifstream in(fs::path(VESK_SOURCE_DIR) / file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string name = Match(kTypeDefinition, line);
      if (!name.empty()) definers[name].insert(UnitOf(file.generic_string(), table));
    }
  }
  return definers;
}

// Empty when `file` may forward-declare `name`, otherwise the rule it breaks:
// the type must be defined in the file's own unit or in one it may use.
std::string CheckDeclaration(const std::string& file, const std::string& name, const Definers& definers,
                             const LayerTable& table) {
  const auto defined = definers.find(name);
  if (defined == definers.end()) return {};
  const std::string from = UnitOf(file, table);
  // The entry point may declare what the program may.
  if (from == "main") return CheckDeclaration("src/shell/main.cpp", name, definers, table);
  const auto row = table.find(from);
  for (const std::string& unit : defined->second)
    if (unit == from || (row != table.end() && row->second.count(unit))) return {};
  return file + " declares " + name + " of " + *defined->second.begin() + ": " + from + " may not use " +
         *defined->second.begin() + " (src/layers.txt)";
}

std::vector<std::string> DeclarationBreaches(const LayerTable& table) {
  const std::vector<fs::path> files = SourceFiles();
  const Definers definers = TypeDefiners(files, table);
  std::vector<std::string> found;
  for (const fs::path& file : files) {
    std::ifstream in(fs::path(VESK_SOURCE_DIR) / file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string name = Match(kTypeDeclaration, line);
      if (name.empty()) continue;
      const std::string rule = CheckDeclaration(file.generic_string(), name, definers, table);
      if (!rule.empty()) found.push_back(rule);
    }
  }
  return found;
}

TEST(IncludeRules, EveryIncludeFollowsTheLayerTable) {
  const LayerTable table = ReadLayers();
  ASSERT_TRUE(table.count("shell") && table.count("gamedata")) << "src/layers.txt not read";
  std::string report;
  for (const std::string& breach : Breaches(table)) report += breach + "\n";
  EXPECT_TRUE(report.empty()) << report;
}

TEST(IncludeRules, ForwardDeclarationsNameOnlyTypesOfUsableUnits) {
  const LayerTable table = ReadLayers();
  const Definers definers = TypeDefiners(SourceFiles(), table);
  // The scan sees the definitions at all (a pattern that matched nothing
  // would let every declaration pass).
  ASSERT_EQ(definers.count("Game_Screen"), 1u);
  EXPECT_EQ(definers.at("Game_Screen"), std::set<std::string>{"presentation"});
  // The tree holds no upward declaration and allows none: the shell state
  // keeps interpreter tokens, and naming the interpreter there again is refused.
  ASSERT_EQ(definers.count("Game_Interpreter"), 1u);
  EXPECT_NE(CheckDeclaration("src/shellstate/interpreter_link.h", "Game_Interpreter", definers, table), "");
  EXPECT_EQ(CheckDeclaration("src/interpreter/interpreter_registry.h", "Game_Interpreter", definers, table), "");
  std::string report;
  for (const std::string& breach : DeclarationBreaches(table)) report += breach + "\n";
  EXPECT_TRUE(report.empty()) << report;
}

TEST(IncludeRules, TheDeclarationScanTellsDefinitionsFromDeclarations) {
  struct Case {
    const char* line;
    const char* defines;
    const char* declares;
  };
  const Case cases[] = {
      {"class Game_Screen;", "", "Game_Screen"},
      {"struct SaveDataBuffer ;", "", "SaveDataBuffer"},
      {"class Game_Screen : public Game_ScreenFields {", "Game_Screen", ""},
      {"class Game_Map final {", "Game_Map", ""},
      {"struct CharacterRef {", "CharacterRef", ""},
      {"  struct FaceSlot;", "", ""},          // nested: the enclosing type's business
      {"  struct Waiting {", "", ""},
      {"class Game_Character* FindCharacter();", "", ""},
      {"struct X; // and more", "", "X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Match(kTypeDefinition, c.line), c.defines) << c.line;
    EXPECT_EQ(Match(kTypeDeclaration, c.line), c.declares) << c.line;
  }
  std::istringstream text("platform\ninterpreter platform\npresentation interpreter platform\n");
  const LayerTable table = ParseLayers(text);
  const Definers definers = {{"Game_Screen", {"presentation"}}, {"Game_Variables", {"interpreter"}}};
  EXPECT_NE(CheckDeclaration("src/interpreter/variables.h", "Game_Screen", definers, table), "");
  EXPECT_EQ(CheckDeclaration("src/presentation/x.h", "Game_Variables", definers, table), "");
  EXPECT_EQ(CheckDeclaration("src/presentation/x.h", "Game_Screen", definers, table), "");
  EXPECT_EQ(CheckDeclaration("src/platform/x.h", "SDL_Window", definers, table), "");  // not ours
}

// The folder tree is the layer table: each folder directly under src/ is one
// unit, and no unit lies inside another, where its place in the stack could
// not be read from the tree.
TEST(IncludeRules, EveryFolderOfSrcIsOneUnit) {
  const LayerTable table = ReadLayers();
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(fs::path(VESK_SOURCE_DIR) / "src"))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  std::set<std::string> units;
  for (const auto& [unit, allowed] : table)
    if (unit != "tools") units.insert(unit);
  EXPECT_EQ(units, folders) << "src/layers.txt names a unit that is not a folder directly under src/, or misses one";
}

// An include and whether the rules let it through.
struct IncludeCase {
  const char* file;
  const char* header;
  bool allowed;
};

TEST(IncludeRules, TheRulesRefuseUpwardAndSidewaysIncludes) {
  std::istringstream text(
      "platform\nmessages platform\ngamedata platform messages\nshellstate gamedata platform\n"
      "interpreter shellstate gamedata platform\npresentation interpreter shellstate gamedata platform\n"
      "commands presentation interpreter shellstate gamedata platform\n"
      "shell commands presentation interpreter shellstate gamedata platform\ntools gamedata platform\n");
  const LayerTable table = ParseLayers(text);
  const IncludeCase cases[] = {
      {"src/gamedata/x.cpp", "platform/kit.h", true},
      {"src/gamedata/x.cpp", "shell/error_overlay.h", false},
      {"src/gamedata/x.cpp", "interpreter/variables.h", false},
      {"src/interpreter/x.cpp", "presentation/text_codes.h", false},
      {"src/interpreter/x.cpp", "commands/set_variable.h", false},
      {"src/commands/x.cpp", "interpreter/variables.h", true},
      {"src/commands/x.cpp", "presentation/text_codes.h", true},
      {"src/presentation/x.cpp", "interpreter/variables.h", true},
      {"src/shell/x.cpp", "commands/command_registry.h", true},
      {"src/main.cpp", "shell/startup.h", true},
      {"tools/gamebuild/lib/x.cpp", "gamedata/scramble.h", true},
      {"tools/gamebuild/lib/x.cpp", "interpreter/variables.h", false},
      {"tools/gamebuild/lib/x.cpp", "db_writer.h", true},
      {"src/messages/x.cpp", "platform/utf8.h", true},
  };
  for (const IncludeCase& c : cases) {
    const std::string rule = CheckInclude(c.file, c.header, table);
    EXPECT_EQ(rule.empty(), c.allowed) << c.file << " -> " << c.header << ": " << rule;
    if (!c.allowed) { EXPECT_NE(rule.find(c.file), std::string::npos) << rule; }
  }
}

TEST(IncludeRules, OnlyTheUnitAndItsLayerResetIncludeAHeaderForTests) {
  std::istringstream text("platform\nshell platform\ntools platform\n");
  const LayerTable table = ParseLayers(text);
  const IncludeCase cases[] = {
      {"src/platform/kit_core.cpp", "platform/kit_core_for_tests.h", true},
      {"src/platform/sound/kit_sound.cpp", "platform/sound/kit_sound_for_tests.h", true},
      {"src/platform/layer_reset.cpp", "platform/sound/kit_sound_for_tests.h", true},
      {"src/platform/kit_core.h", "platform/kit_core_for_tests.h", false},
      {"src/platform/kit_input.cpp", "platform/kit_core_for_tests.h", false},
      {"src/platform/kit_sound.cpp", "platform/sound/kit_sound_for_tests.h", false},
      {"src/platform/sound/mixer.cpp", "platform/sound/kit_sound_for_tests.h", false},
      {"src/shell/startup.cpp", "platform/kit_core_for_tests.h", false},
      {"src/shell/layer_reset.cpp", "platform/kit_core_for_tests.h", false},
      {"tools/gamebuild/lib/x.cpp", "platform/kit_core_for_tests.h", false},
      {"src/shell/startup.cpp", "platform/kit_core.h", true},
  };
  for (const IncludeCase& c : cases) {
    const std::string rule = CheckTestOnlyInclude(c.file, c.header, table);
    EXPECT_EQ(rule.empty(), c.allowed) << c.file << " -> " << c.header << ": " << rule;
  }
}

}  // namespace
