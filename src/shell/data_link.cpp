#include "shell/data_link.h"

// The basic data's default behaviour version.
int BasicDataBehaviourVersion() { return 10000; }

std::string SystemDatabaseString(int, int, int) { return {}; }

int SystemDatabaseRecordCount(int) { return 0; }

std::string ToGameCodePage(const std::string& utf8) { return utf8; }
