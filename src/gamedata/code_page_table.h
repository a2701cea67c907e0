// Game texts in the game's code page, decoded through a table. The system's
// converter is correct but slow for the many short texts of a map or a
// database; the table is made once per code page from that same converter,
// byte by byte and pair by pair, so it gives the converter's result for
// every input (an undecodable byte becomes one '?', as the converter path
// writes it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code pages the table serves: the one- and two-byte code pages of the
// game languages (932, 936, 949, 950, 1252).
bool CodePageTableServes(int codePage);

// `text` in code page `codePage` (one the table serves) as UTF-8.
std::string DecodeWithCodePageTable(int codePage, std::string_view text);

// A code page's table, for decoding many texts without looking it up each
// time; null for a code page the table does not serve.
struct CodePageTable;
const CodePageTable* CodePageTableOf(int codePage);
// Whether the table decodes every byte below 0x80 to itself (an ASCII text
// then decodes to the same bytes).
bool CodePageTableKeepsAscii(const CodePageTable& table);
// text[0, n) as UTF-8 (the same result as above).
std::string DecodeWithCodePageTable(const CodePageTable& table, const char* text, size_t n);
