#include <cctype>

#include "shell/startup.h"

namespace {
constexpr size_t kMaxTokens = 50;
constexpr size_t kMaxTokenBytes = 255;
constexpr size_t kExaminedTokens = 40;
}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < commandLine.size() && tokens.size() < kMaxTokens) {
    while (i < commandLine.size() && std::isspace(static_cast<unsigned char>(commandLine[i]))) ++i;
    if (i >= commandLine.size()) break;
    const size_t start = i;
    while (i < commandLine.size() && !std::isspace(static_cast<unsigned char>(commandLine[i]))) ++i;
    tokens.push_back(commandLine.substr(start, std::min(i - start, kMaxTokenBytes)));
  }
  return tokens;
}

void ParseCommandLine(const std::string& commandLine) {
  CommandLineText = commandLine;
  TestPlayMode = 0;
  if (commandLine.empty()) return;
  const std::vector<std::string> tokens = SplitCommandLine(commandLine);
  auto token = [&](size_t i) -> std::string { return i < tokens.size() ? tokens[i] : std::string(); };
  for (size_t i = 0; i < kExaminedTokens; ++i) {
    const std::string t = token(i);
    if (t.empty()) break;
    if (t == "Test_Of_Main") {
      TestPlayMode = 1;
    } else if (t == "-f") {
      // A "-f" with nothing after it keeps the default folder.
      const std::string folder = token(i + 1);
      if (folder.empty()) break;
      DataFolder = folder + "/";
      ++i;
    }
  }
}
