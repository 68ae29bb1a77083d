// The protected forms inside a container: the sealed password block and the copying of a
// section between container and working file, enciphered (and, sealed, authenticated)
// on the way. docs/formats/qdb.md describes the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qdb/QdbSeal.h"

// Where the data length D lies in a container that begins with these bytes: after the
// signature and the password block, whichever form it has.
size_t DataLengthPosition(const char* head, size_t n);

// The sealed password block: tag, KDF id, cost, salt, check value, the two section
// nonces and the container's MAC.
struct TSealedBlock {
    int32_t Kdf = qdbf::kKdfScrypt;
    TKdfParams Params;
    std::array<uint8_t, qdbf::kSaltSize> Salt{};
    std::array<uint8_t, qdbf::kSealCheckSize> Check{};
    TNonce DataNonce{};
    TNonce IndexNonce{};
    TMacValue Mac{};
};
// The block's bytes, tag first; the MAC is written as given (zeros while it is computed).
std::string SealedBlockBytes(const TSealedBlock& block);
// The block from the kSealedBlockSize bytes after its tag.
TSealedBlock ParseSealedBlock(const uint8_t* bytes);
// Where the MAC lies within SealedBlockBytes.
inline constexpr size_t kSealedMacOffset = qdbf::kTagSize + qdbf::kSealedBlockSize - qdbf::kMacSize;

// How a section's bytes change between the container and a working file.
struct TSectionCipher {
    // Scrambled form: every piece enciphered afresh with this key.
    const TQDBKey* Scramble = nullptr;
    // Sealed form: one key stream over the section, and the container's MAC, which sees
    // the enciphered bytes (after enciphering when writing, before deciphering when reading).
    TSealStream* Stream = nullptr;
    TSealMac* Mac = nullptr;
    bool Writing = false;  // toward the container
};

// Copies a section piece by piece (pieces of SectionPieceSize), through `cipher` when
// given. False with errno on a failed read or write.
bool CopySection(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t length,
                 const TSectionCipher* cipher);
