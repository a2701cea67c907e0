// The program never calls these: tests use them to stream copies whatever the caches of their machine.
#pragma once

#include <cstdint>

// Sets the size from which a plain copy goes past the caches
// (CopyPastCachesBytes; 0: the machine's own again), so tests stream copies of a
// few megabytes whatever the cache of the machine they run on; a server's
// shared cache of hundreds of megabytes would otherwise ask for an image
// larger than any image may be. The platform layer's reset sets it back.
void SetCopyPastCachesBytes(int64_t bytes);
