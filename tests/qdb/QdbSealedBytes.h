// The sealed form of a protected container and journal rebuilt with OpenSSL directly, apart
// from the engine: given the salt and nonces a written file chose, the bytes it must hold.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "qdb/QdbBytes.h"

namespace qdbtest {

// Offsets in a sealed container: "QDB", "QPA", KDF id, log2 N, r, p, then these.
inline constexpr size_t kSaltAt = 24;
inline constexpr size_t kCheckAt = 40;
inline constexpr size_t kDataNonceAt = 72;
inline constexpr size_t kIndexNonceAt = 88;
inline constexpr size_t kMacAt = 104;
inline constexpr size_t kDataLengthAt = 136;

// scrypt (N = 2^15, r = 8, p = 1) to 96 bytes: cipher key, MAC key, check value.
struct SealKeys {
    std::string cipher, mac, check;
};

inline SealKeys Scrypt(const std::string& password, const std::string& salt) {
    unsigned char out[96];
    EVP_PBE_scrypt(password.data(), password.size(),
                   reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), 1 << 15, 8, 1,
                   uint64_t{64} << 20, out, sizeof out);
    const char* c = reinterpret_cast<const char*>(out);
    return {std::string(c, 32), std::string(c + 32, 32), std::string(c + 64, 32)};
}

inline std::string AesCtr(const std::string& key, const std::string& nonce, std::string bytes) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(nonce.data()));
    int n = 0;
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    EVP_EncryptUpdate(ctx, p, &n, p, int(bytes.size()));
    EVP_CIPHER_CTX_free(ctx);
    return bytes;
}

inline std::string Hmac(const std::string& key, const std::string& bytes) {
    unsigned char out[32];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, &n);
    return std::string(reinterpret_cast<const char*>(out), n);
}

// The container that `password` seals around these plain sections, with the salt and
// nonces that `written` (a container the engine wrote) chose.
inline std::string SealedContainer(const std::string& password, const std::string& data,
                                   const std::string& index, const std::string& written) {
    std::string salt = written.substr(kSaltAt, 16);
    std::string dataNonce = written.substr(kDataNonceAt, 16);
    std::string indexNonce = written.substr(kIndexNonceAt, 16);
    SealKeys keys = Scrypt(password, salt);
    std::string head = Tag("QDB") + Tag("QPA") + Int32(1) + Int32(15) + Int32(8) + Int32(1) + salt +
                       keys.check + dataNonce + indexNonce;
    std::string rest = Int32(int64_t(data.size())) + AesCtr(keys.cipher, dataNonce, data) +
                       Tag("QIX") + Int32(int64_t(index.size())) +
                       AesCtr(keys.cipher, indexNonce, index);
    std::string mac = Hmac(keys.mac, head + std::string(32, '\0') + rest);
    return head + mac + rest;
}

inline std::string Int64(int64_t value) {
    return Int32(value & 0xFFFFFFFF) + Int32(int64_t(uint64_t(value) >> 32));
}

inline std::string Crc32(const std::string& bytes) {
    return Int32(int64_t(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
}

// A journal record: tag, body length, CRC-32 of the body, body.
inline std::string Record(const std::string& tag, const std::string& body) {
    return Tag(tag) + Int32(int64_t(body.size())) + Crc32(body) + body;
}

}  // namespace qdbtest
