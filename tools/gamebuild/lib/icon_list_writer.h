// Builder format of the icon list file ("BasicData/EncodedIconList.xxxxx"):
// one icon file name a line, the file an archived game lists its icons in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

// A "files" entry of format "icon_list": `lines` (the names, as the list holds
// them), `line_end` (default "\r\n") and `final_line_end` (default true;
// false leaves the last line without its line end).
std::vector<uint8_t> BuildIconList(const nlohmann::json& description);

// The list's lines as a game reads them: carriage returns dropped, split at
// each line feed, a last line without one kept.
nlohmann::json DumpIconList(const std::string& path);

}  // namespace gamebuild
