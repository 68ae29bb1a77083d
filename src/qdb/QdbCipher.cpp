/*
 * Derives the scrambled form's key and check value with the SHA-1 function of OpenSSL, and applies
 * its key stream by XOR. The stream's seed is the XOR of the key's little-endian 32-bit words;
 * each step of a multiply-and-add recurrence gives the next word. Since only XOR touches the data,
 * the same call enciphers and deciphers.
 */
#include "qdb/QdbCipher.h"

#include <openssl/sha.h>

#include <algorithm>

#include "qdb/QdbFormat.h"

using namespace qdbf;

namespace {

TQDBKey Sha1(const uint8_t* data, size_t n) {
    TQDBKey digest{};
    SHA1(data, n, digest.data());
    return digest;
}

// Little-endian whatever the host's byte order; WriteLittle is its inverse.
uint32_t ReadLittle(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

void WriteLittle(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

TQDBKey PasswordKey(std::string_view password) {
    return Sha1(reinterpret_cast<const uint8_t*>(password.data()), password.size());
}

TQDBKey PasswordCheckValue(const TQDBKey& key) {
    auto firstZero = std::find(key.begin(), key.end(), uint8_t{0});
    // A key whose third byte is zero hashes only its first two bytes; a key starting with zero
    // hashes no bytes.
    return Sha1(key.data(), static_cast<size_t>(firstZero - key.begin()));
}

void CipherPiece(uint8_t* piece, size_t n, const TQDBKey& key) {
    uint32_t s = 0;
    for (size_t i = 0; i < kKeySize; i += 4) s ^= ReadLittle(key.data() + i);
    size_t whole = n / 4 * 4;
    for (size_t i = 0; i < whole; i += 4) {
        s = s * kCipherMultiplier + kCipherIncrement;
        WriteLittle(piece + i, ReadLittle(piece + i) ^ s);
    }
    // The 1 to 3 tail bytes each take a fresh step and use its low byte: n = 10 gives two word
    // steps, then two byte steps.
    for (size_t i = whole; i < n; ++i) {
        s = s * kCipherMultiplier + kCipherIncrement;
        piece[i] = static_cast<uint8_t>(piece[i] ^ (s & 0xFF));
    }
}
