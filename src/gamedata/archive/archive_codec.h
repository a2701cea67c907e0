// Decoders of the two compression stages of DX archives. Both check every
// size, code and distance against the buffers they are given: a damaged
// stream gives -1, never a read or write outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes an LZ stream into `destination` (capacity `capacity`). With no
// destination only the header is examined. Returns the decoded size, or -1
// when the stream is damaged: a header that does not fit the source, a decoded
// size beyond what the encoded bytes can make or beyond the capacity, a copy
// reaching before the start of the output, or output that is short or long.
int64_t DecodeLz(const uint8_t* source, size_t sourceLength, uint8_t* destination, size_t capacity);

// Decodes a Huffman stream the same way. With no destination only the header
// is read (the 256 weights included) and the decoded size returned. -1 when
// damaged: a header cut short, a decoded size beyond the capacity or beyond
// one code bit per byte, or codes running past the end of the source.
int64_t DecodeHuffman(const uint8_t* source, size_t sourceLength, uint8_t* destination, size_t capacity);
