// The sections of a save in named JSON, written at a chosen save version as
// the runtime writes them (a field the version does not hold is left out,
// an absent field takes the value a fresh game saves).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

// "sections": the seven sections in file order, each by name (see SAVES.md)
// or as bytes ("map_hex", ...); pictures as 0, hex or a list by name; replay as a list of
// [code, value] entries.
std::vector<uint8_t> BuildSaveSections(const nlohmann::json& sections, int version);

// The sections of a save body read back into that same form, from byte
// `from` (the first section byte) of the unscrambled body; `end` is set to
// the byte after the last section. Throws BuildError on bytes that do not
// read as sections.
nlohmann::json DumpSaveSections(const std::vector<uint8_t>& body, size_t from, int version, size_t& end);

}  // namespace gamebuild
