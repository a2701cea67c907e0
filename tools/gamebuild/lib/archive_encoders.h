// Encoders of the two compression stages of DX archives. They share the
// format's constants with the runtime's decoders but none of their code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// LZ stream (header included) of `length` bytes; length must stay below 4 GiB.
std::vector<uint8_t> EncodeArchiveLz(const uint8_t* data, size_t length);

// Huffman stream (header included) of `length` bytes.
std::vector<uint8_t> EncodeArchiveHuffman(const uint8_t* data, size_t length);
