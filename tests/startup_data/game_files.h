// Small game files for the start-up tests: solid-colour images, archive
// headers assembled by hand, and archives packed by the builder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A w x h 24-bit BMP of one colour (0xRRGGBB).
std::string SolidBmp(int w, int h, uint32_t rgb);

// The first 64 bytes of a DX archive: signature, version and the flags word.
std::string ArchiveHeaderBytes(uint16_t version, uint32_t flags, uint16_t signature = 0x5844);

// Packs `folder` into `archive` with the key of archive kind 10, 11 or 12.
void PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive, int kind);
