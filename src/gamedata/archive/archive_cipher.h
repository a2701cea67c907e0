// CRC-32, the archive key and the 7-byte XOR cipher of DX archives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamedata/archive/archive_format.h"

// The standard reflected CRC-32 (polynomial 0xEDB88320, as zlib computes it).
uint32_t ComputeCrc32(const void* bytes, size_t length);

// Builds the 7-byte key from a key text. A text shorter than 4 bytes gets the
// default key text appended first.
void MakeArchiveKey(const char* keyText, size_t length, ArchiveKey* key);

// XORs a run that starts at stream position `position` with the key: byte i
// uses key byte (position + i) mod 7. Enciphering and deciphering are the same.
void XorWithArchiveKey(void* buffer, uint64_t length, uint64_t position, const ArchiveKey& key);
