// Texts of the game shown in the debug overlays: cut to a byte limit without
// splitting a character or a control token.
#pragma once

#include <cstddef>
#include <string>

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a
// character boundary.
size_t Utf8PrefixLength(const std::string& text, size_t maxBytes);
// The same, moved back further so that a control token ("\f[12]", "\c",
// "\\") cut by the limit goes whole.
std::string CutOnTokenBoundary(const std::string& text, size_t maxBytes);
