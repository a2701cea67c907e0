// How many cores this process may use, and how many the machine has left
// idle of late: for work that is worth spreading over threads only where
// cores would otherwise wait.
#pragma once

#include <cstddef>

// The cores this process may run on (its affinity), at least 1.
size_t UsableCoreCount();
// The cores the whole machine has had idle by its one-minute load, looked
// up at most once a second; every online core when the load is unknown.
size_t IdleCoreCount();
