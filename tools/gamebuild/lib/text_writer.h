// Text files a game reads with the string operation: UTF-8 with or without a
// byte-order mark, or in a code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

// "format": "text" (see README.md).
std::vector<uint8_t> BuildTextFile(const nlohmann::json& file);
// The file as the string operation reads it, for each way it can be asked to.
nlohmann::json DumpTextFile(const std::string& path);

}  // namespace gamebuild
