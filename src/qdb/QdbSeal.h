// The sealed form of a protected container and of its journal: keys derived from the
// password with scrypt and a random salt, AES-256 in counter mode from a fresh random
// nonce for every section and record, and HMAC-SHA-256 over what is written, so a wrong
// key and any changed byte are found before anything is used. docs/formats/qdb.md
// describes the bytes.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qdb/QdbCipher.h"
#include "qdb/QdbFormat.h"

using TSealBytes = std::array<uint8_t, qdbf::kSealKeySize>;
using TNonce = std::array<uint8_t, qdbf::kNonceSize>;
using TMacValue = std::array<uint8_t, qdbf::kMacSize>;

// The scrypt cost: N = 2^LogN, block size R, parallelism P.
struct TKdfParams {
    int32_t LogN = qdbf::kKdfLogN;
    int32_t R = qdbf::kKdfR;
    int32_t P = qdbf::kKdfP;
    bool operator==(const TKdfParams&) const = default;
};

// What one password yields under one salt. Kept while a mailbox is open, so commits
// never derive again; a new password gets a new salt.
struct TSealKeys {
    TKdfParams Kdf;
    std::array<uint8_t, qdbf::kSaltSize> Salt{};
    TSealBytes Cipher{};
    TSealBytes Mac{};
    std::array<uint8_t, qdbf::kSealCheckSize> Check{};
};

// The keys of a protected container on disk: the sealed form, or the scrambled form of
// older files (read only; rewritten sealed at the next fold).
struct TQDBSecret {
    bool Scrambled = false;
    TQDBKey ScrambleKey{};
    TSealKeys Seal;
};

// Whether a stored cost may be used: scrypt, N >= 2^10, and N * r * p within kMaxKdfWork.
bool KdfAcceptable(int32_t kdf, const TKdfParams& params);
// Keys for `password` under a stored salt and cost (which must be acceptable).
// Throws EQDBError when the derivation cannot run (no memory).
TSealKeys DeriveSealKeys(std::string_view password, const TKdfParams& params,
                         const std::array<uint8_t, qdbf::kSaltSize>& salt);
// Keys for `password` with a fresh random salt and the current cost.
TSealKeys NewSealKeys(std::string_view password);
// Random bytes from the system's generator. Throws EQDBError when it has none.
TNonce NewNonce();
// Compares in time independent of where the bytes differ.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n);

// AES-256-CTR whose first counter block is the nonce; successive calls continue the
// key stream. Enciphering and deciphering are the same operation.
class TSealStream {
  public:
    TSealStream(const TSealBytes& key, const TNonce& nonce);
    ~TSealStream();
    TSealStream(const TSealStream&) = delete;
    TSealStream& operator=(const TSealStream&) = delete;
    void Apply(uint8_t* bytes, size_t n);
    void Apply(char* bytes, size_t n) { Apply(reinterpret_cast<uint8_t*>(bytes), n); }

  private:
    EVP_CIPHER_CTX* ctx_;
};

// HMAC-SHA-256 over the bytes added, in order.
class TSealMac {
  public:
    explicit TSealMac(const TSealBytes& key);
    ~TSealMac();
    TSealMac(const TSealMac&) = delete;
    TSealMac& operator=(const TSealMac&) = delete;
    void Add(const void* bytes, size_t n);
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    TMacValue Finish();

  private:
    EVP_MAC* mac_;
    EVP_MAC_CTX* ctx_;
};
