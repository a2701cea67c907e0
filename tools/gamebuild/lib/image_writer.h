// Builder format of procedural images ("format": "image"): PNG files made of
// filled rectangles, grids of cells with a colour each, and checker patterns,
// so tests can compute the pixel a tile, piece, chip or panorama block shows.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamebuild {

// The colour of cell n (counted from 0) of a grid with the given salt, as
// 0xRRGGBB: ((n + 1) × 0x9E3779 + salt × 0x6B43A9) mod 2^24. Distinct for
// every n below 2^24 within one salt.
uint32_t CellColour(int64_t n, int64_t salt);

// A PNG (8-bit RGBA, no time stamp) of the description's pixels.
std::vector<uint8_t> BuildImageFile(const nlohmann::json& file);

// The pixels an image description gives, 0xAARRGGBB row by row.
struct ImagePixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};
ImagePixels RenderImageDescription(const nlohmann::json& file);

// Plain RGBA PNG encoding of pixels 0xAARRGGBB.
std::vector<uint8_t> EncodePng(const ImagePixels& image);

}  // namespace gamebuild
