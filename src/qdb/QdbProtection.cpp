/*
 * Lays out and parses the sealed password block as four 32-bit little-endian integers followed by
 * fixed-size byte arrays, and finds where the data length lies after a container's signature and
 * password block. CopySection moves a section between files piece by piece, enciphering or
 * deciphering on the way; in sealed form it feeds the container's MAC with the enciphered bytes in
 * either direction.
 */
#include "qdb/QdbProtection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qdb/QdbContainer.h"
#include "qdb/QdbFiles.h"

using namespace qdbf;

namespace {

// Little-endian, low byte first; ReadInt reads it back.
void AppendInt(std::string& out, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

template <size_t N>
void AppendBytes(std::string& out, const std::array<uint8_t, N>& bytes) {
    out.append(reinterpret_cast<const char*>(bytes.data()), N);
}

int32_t ReadInt(const uint8_t* at) {
    return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                                uint32_t{at[3]} << 24);
}

// Returns the position past the N bytes, so ParseSealedBlock chains the arrays in order.
template <size_t N>
const uint8_t* Take(const uint8_t* at, std::array<uint8_t, N>& into) {
    std::memcpy(into.data(), at, N);
    return at + N;
}

}  // namespace

size_t DataLengthPosition(const char* head, size_t n) {
    // The password block's tag follows the signature; a short head or any other tag means no
    // password block, so D lies right after the signature.
    if (n >= 2 * kTagSize && std::memcmp(head + kTagSize, kPasswordTag, kTagSize) == 0) {
        return 2 * kTagSize + kCheckValueSize;
    }
    if (n >= 2 * kTagSize && std::memcmp(head + kTagSize, kSealedTag, kTagSize) == 0) {
        return 2 * kTagSize + kSealedBlockSize;
    }
    return kTagSize;
}

std::string SealedBlockBytes(const TSealedBlock& block) {
    std::string bytes(kSealedTag, kTagSize);
    // Kdf, LogN, R, P: the order ParseSealedBlock reads them back.
    for (int32_t n : {block.Kdf, block.Params.LogN, block.Params.R, block.Params.P}) {
        AppendInt(bytes, n);
    }
    AppendBytes(bytes, block.Salt);
    AppendBytes(bytes, block.Check);
    AppendBytes(bytes, block.DataNonce);
    AppendBytes(bytes, block.IndexNonce);
    AppendBytes(bytes, block.Mac);
    return bytes;
}

TSealedBlock ParseSealedBlock(const uint8_t* bytes) {
    TSealedBlock block;
    block.Kdf = ReadInt(bytes);
    block.Params = {ReadInt(bytes + 4), ReadInt(bytes + 8), ReadInt(bytes + 12)};
    // `bytes` starts after the tag; the arrays follow the four integers in the order
    // SealedBlockBytes writes them.
    const uint8_t* at = bytes + 4 * kIntSize;
    at = Take(at, block.Salt);
    at = Take(at, block.Check);
    at = Take(at, block.DataNonce);
    at = Take(at, block.IndexNonce);
    Take(at, block.Mac);
    return block;
}

bool CopySection(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t length,
                 const TSectionCipher* cipher) {
    if (!cipher) return CopyRange(from, fromOffset, to, toOffset, length);
    // Piece sizes come from SectionPieceSize(length), so a section of the same length is always
    // cut the same way, which the scrambled form needs since each piece is enciphered on its own.
    std::vector<uint8_t> piece(SectionPieceSize(length));
    for (int64_t done = 0; done < length;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(int64_t(piece.size()), length - done));
        if (!ReadAt(from, piece.data(), n, fromOffset + done)) return false;
        if (cipher->Scramble) {
            CipherPiece(piece.data(), n, *cipher->Scramble);
        } else {
            // The key stream runs on across pieces, so pieces go in order from the section's
            // start.
            if (!cipher->Writing) cipher->Mac->Add(piece.data(), n);
            cipher->Stream->Apply(piece.data(), n);
            if (cipher->Writing) cipher->Mac->Add(piece.data(), n);
        }
        // A failed write or read leaves `to` partly written.
        if (!WriteAt(to, piece.data(), n, toOffset + done)) return false;
        done += int64_t(n);
    }
    return true;
}
