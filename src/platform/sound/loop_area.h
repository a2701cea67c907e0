// The loop area an Ogg Vorbis stream names in its LOOPSTART= and LOOPLENGTH=
// comments, taken when a sound is created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoopArea {
  int64_t start = 0;
  int64_t end = 0;
};

// False when the comments name no loop area. `total` is the stream's length in
// frames (the end when only a start is named).
bool ReadLoopAreaComments(const std::vector<std::string>& comments, int64_t total, LoopArea* out);
