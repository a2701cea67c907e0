// The program never calls these: tests watch which archives the layer keeps open, and which it holds in memory.
#pragma once

// The number of live slots, and whether a slot's archive is held in memory.
int CountLiveArchiveSlots();
bool IsArchiveHeldInMemory(const char* path);
