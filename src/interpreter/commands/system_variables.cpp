// Stand-in until the system variables are built: each number keeps what a
// script wrote (0 before), without the side effects the real ones have.
#include "interpreter/commands/system_variables.h"

#include <map>

#include "gamedata/not_built.h"

namespace {
constexpr char kSystemVariables[] = "system variables";
std::map<int32_t, int32_t> g_numbers;
std::map<int32_t, std::string> g_strings;
}  // namespace

int32_t ReadSystemVariable(Game_Variables&, int32_t index) {
  NoteNotBuilt(kSystemVariables, "ReadSystemVariable");
  const auto it = g_numbers.find(index);
  return it == g_numbers.end() ? 0 : it->second;
}

void WriteSystemVariable(Game_Variables&, int32_t index, int32_t value) {
  NoteNotBuilt(kSystemVariables, "WriteSystemVariable");
  g_numbers[index] = value;
}

std::string ReadSystemString(Game_Variables&, int32_t index) {
  NoteNotBuilt(kSystemVariables, "ReadSystemString");
  const auto it = g_strings.find(index);
  return it == g_strings.end() ? std::string() : it->second;
}

void WriteSystemString(Game_Variables&, int32_t index, const std::string& text) {
  NoteNotBuilt(kSystemVariables, "WriteSystemString");
  g_strings[index] = text;
}

void ResetSystemVariables() {
  g_numbers.clear();
  g_strings.clear();
}
