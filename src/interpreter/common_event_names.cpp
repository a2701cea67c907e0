/*
 * Looks up common events by name in a hash map that must be rebuilt after the list changes.
 */
#include "interpreter/common_event_names.h"

#include "gamedata/common_event.h"

std::unordered_map<std::string, int32_t> CommonEventNameIndex;
std::unordered_map<std::string, int32_t> ImportedCommonEventFiles;

void ClearCommonEventNameMaps() {
  CommonEventNameIndex.clear();
  ImportedCommonEventFiles.clear();
}

void BuildCommonEventNameIndex() {
  // Only the names are rebuilt; ImportedCommonEventFiles keeps its entries.
  CommonEventNameIndex.clear();
  for (int32_t i = 0; i < CommonEventList.Count(); ++i) {
    const std::string& name = CommonEventList[static_cast<size_t>(i)].name;
    // The last duplicate wins: "A" at 2 and 5 gives 5.
    if (!name.empty()) CommonEventNameIndex[name] = i;
  }
}

int32_t FindCommonEventByName(const std::string& name) {
  const auto it = CommonEventNameIndex.find(name);
  return it == CommonEventNameIndex.end() ? -1 : it->second;
}
