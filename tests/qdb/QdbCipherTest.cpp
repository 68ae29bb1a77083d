/*
 * Checks the container cipher helpers against independent values. PasswordKey must equal OpenSSL's
 * SHA1 of the password. PasswordCheckValue hashes that key again, but only up to its first zero
 * byte. CipherPiece enciphers a buffer in place from the key, and applying it twice restores the
 * bytes.
 */
#include "qdb/QdbCipher.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <string>

#include "app/Digest.h"

namespace {

// Compares digests as hex text, so a mismatch prints readably.
std::string Hex(const uint8_t* bytes, size_t n) {
    return HexText(std::string_view(reinterpret_cast<const char*>(bytes), n));
}

}  // namespace

TEST(QdbCipher, KeyAndCheckValueAreSha1Digests) {
    TQDBKey key = PasswordKey("secret");
    uint8_t expected[20];
    SHA1(reinterpret_cast<const uint8_t*>("secret"), 6, expected);
    EXPECT_EQ(Hex(key.data(), 20), Hex(expected, 20));
    TQDBKey check = PasswordCheckValue(key);
    SHA1(key.data(), 20, expected);  // this key holds no zero byte
    // The expected value above hashes all twenty key bytes, so it is right only because this key
    // has no zero byte. A zero would cut the check value's input short.
    ASSERT_EQ(std::find(key.begin(), key.end(), 0), key.end());
    EXPECT_EQ(Hex(check.data(), 20), Hex(expected, 20));
}

TEST(QdbCipher, CheckValueStopsAtTheKeysFirstZeroByte) {
    // SHA-1("pw429") = 7fa98f00 fda41025 ...: its fourth byte is the first zero.
    TQDBKey key = PasswordKey("pw429");
    // This key's fourth byte is zero, so its check value differs from SHA-1 over all twenty bytes.
    EXPECT_EQ(Hex(key.data(), 20), "7fa98f00fda410255c4004b2555ba7445409ce5b");
    TQDBKey check = PasswordCheckValue(key);
    EXPECT_EQ(Hex(check.data(), 20), "e758a9aa162003a572799968ed541586fec2c293");
}

TEST(QdbCipher, PieceHasWholeWordsThenSingleBytes) {
    // A zero key seeds 0: the sequence starts 0x3C6EF35F, then 0x...32 for the last byte.
    TQDBKey zero{};
    uint8_t piece[5] = {0, 0, 0, 0, 0};
    CipherPiece(piece, 5, zero);
    EXPECT_EQ(Hex(piece, 5), "5ff36e3c32");
}

TEST(QdbCipher, TwiceGivesThePlainBytesBack) {
    TQDBKey key = PasswordKey("another one");
    std::string plain = "The quick brown fox jumps over the lazy dog, 1234567";
    // The lengths cover no bytes, a lone byte, one whole word, a word plus one byte, and a longer
    // text. The enciphered form must differ only from four bytes up, and every length must come
    // back unchanged after two passes.
    for (size_t n : {0u, 1u, 4u, 5u, 51u}) {
        std::string bytes = plain.substr(0, n);
        auto* p = reinterpret_cast<uint8_t*>(bytes.data());
        CipherPiece(p, n, key);
        if (n >= 4) {
            EXPECT_NE(bytes, plain.substr(0, n));
        }
        CipherPiece(p, n, key);
        EXPECT_EQ(bytes, plain.substr(0, n)) << n;
    }
}
