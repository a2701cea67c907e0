// Game paths come from Windows: '\' and '/' both separate their components.
#pragma once

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }
