// The program never calls this: tests read which picture files are offered for release.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The release marks: file name to the kind it was offered with.
const std::map<std::string, int32_t>& PictureReleaseMarks();
