// Small generated movies for test games: solid-colour frames encoded with the
// libav* encoders into AVI, MP4 or MPEG (MPEG-4 Part 2 / MPEG-1 video) or Ogg
// (Theora). See IMAGES.md, "Movies".
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

std::vector<uint8_t> BuildMovieFile(const nlohmann::json& file);

}  // namespace gamebuild
