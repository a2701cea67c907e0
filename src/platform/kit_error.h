// Why the latest kit call failed, for reports a player reads. The calls keep
// returning -1; image loading, reloading and creation (kit_image.h) record
// the reason here: unreadable file, undecodable data, size out of range or
// out of memory.
#pragma once

#include <string>

// The reason of the latest failure in this thread; empty while none was
// recorded. Calls that succeed leave it as it was.
const std::string& KitLastError();
void SetKitLastError(std::string reason);
