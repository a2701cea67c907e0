// Common events by name: the name index that call-by-name and the string
// operations read, and the record of ".common" files imported by call-by-name.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Name -> common-event number (a later event of the same name wins).
extern std::unordered_map<std::string, int32_t> CommonEventNameIndex;
// File name of an imported ".common" file -> number of its first common event.
extern std::unordered_map<std::string, int32_t> ImportedCommonEventFiles;

// Empties both maps (the title point, the test-play reload).
void ClearCommonEventNameMaps();
// Rebuilds the name index from the common-event list: every event with a
// non-empty name, in list order.
void BuildCommonEventNameIndex();
// The number for a name, -1 when the index does not hold it.
int32_t FindCommonEventByName(const std::string& name);
