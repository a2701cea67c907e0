// The program never calls these: tests use them to read back the arguments a relaunch passes on.
#pragma once

#include <string>
#include <vector>

// The arguments RememberProgramArguments kept, the program name first.
const std::vector<std::string>& ProgramArguments();
