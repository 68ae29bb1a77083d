// The compressed payload of an item: pieces of at most 32768 bytes, each encoded as a
// block (stored or LZ with runs), each block preceded by its 16-bit length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Thrown when a block or a payload cannot be decoded (a length past the end, a back
// reference before the start, more than 32768 bytes from one block). The engine turns it
// into its "not a valid QDB file" failure.
class ECorruptPayload : public std::exception {
  public:
    const char* what() const noexcept override { return "corrupt compressed payload"; }
};

// Work areas of the encoder, reused for every piece of one payload.
struct TEncodeTables {
    uint16_t Positions[4096];
};

// Encodes n (1 to 32768) bytes into `out`, which must hold n + 6 bytes; returns L.
size_t EncodePiece(const uint8_t* in, size_t n, uint8_t* out, TEncodeTables& tables);
// Decodes one block of L bytes into `out` (room for 32768 bytes); returns the byte count.
// Throws ECorruptPayload.
size_t DecodeBlock(const uint8_t* block, size_t length, uint8_t* out);

// The whole compressed payload of an item (an empty item gives an empty payload).
std::string CompressPayload(std::string_view item);
// The item bytes of a compressed payload. Throws ECorruptPayload.
std::string ExpandPayload(std::string_view payload);
