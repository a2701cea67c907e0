// Save files from a description, and the header item of a save read back,
// both by the builder's own reading of the layout (no interpreter or map
// code), so that they check the runtime's writer and loader.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

// "format": "save" (see SAVES.md): the body mark, the header item (title,
// version), the sections as hex, the end mark and trailing bytes, wrapped
// in the save envelope; or a raw body.
std::vector<uint8_t> BuildSaveFile(const nlohmann::json& file);

// What the body of a save (unscrambled, header included) holds around its
// sections: marks, title, version and the range of the sections.
nlohmann::json DumpSaveBody(const std::vector<uint8_t>& plain, int headerSize);

}  // namespace gamebuild
