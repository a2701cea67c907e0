// The program never calls this: the program-reset test compares the notices remembered with program load.
#pragma once

#include <cstddef>

struct SessionNoticeCounts {
  size_t said = 0;         // said in the session, handed on ones included
  size_t handedOn = 0;     // handed on by the process before a restart
};
SessionNoticeCounts CountSessionNotices();
