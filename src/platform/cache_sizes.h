// The size of the processor's last shared cache, for copies that must decide
// whether their bytes can stay in it.
#pragma once

#include <cstdint>

// The largest cache level core 0 reports to the system (bytes), or 0 where
// the system does not say. Read from the kernel's cache description: the C
// library's reading counts the shared cache of every core complex on some
// processors, ten times what one core can use.
int64_t LastLevelCacheBytes();
