// Names inside archives are stored in the archive's code page; the runtime's
// paths are UTF-8. These convert between them and fold letter case the way
// archive names compare: only a-z become A-Z, code unit by code unit, and the
// trail bytes of double-byte characters are left alone.
#pragma once

#include <cstdint>
#include <string>

// False when the text cannot be represented (or the code page is unknown).
bool ConvertUtf8ToArchiveText(const std::string& utf8, uint32_t codePage, std::string* out);
bool ConvertArchiveTextToUtf8(const std::string& text, uint32_t codePage, std::string* out);

// Upper-cases a-z in place, in units of the code page.
void UpperCaseArchiveText(std::string* text, uint32_t codePage);

// Length in bytes of a zero-terminated name held in `capacity` bytes (units of
// the code page's size); `capacity` when no terminator is found.
size_t ArchiveTextLength(const uint8_t* bytes, size_t capacity, uint32_t codePage);
