/*
 * Turns bytes into lower-case hexadecimal, and hashes bytes with OpenSSL's one-shot EVP_Digest
 * into that form.
 */
#include "app/Digest.h"

#include <openssl/evp.h>

std::string HexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // High half first: the byte 0x3c gives "3" and then "c".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // length receives the digest's size, so only those bytes of the buffer are turned into hex.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return HexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}
