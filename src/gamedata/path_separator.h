// Game paths come from Windows: '\' and '/' both separate their components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// The components of a path whose separators are already '/': empty ones (a
// leading, doubled or trailing '/') are left out.
inline std::vector<std::string> SplitSlashComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
