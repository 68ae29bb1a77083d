/*
 * Key derivation and the two primitives of the sealed format, built on OpenSSL. A single scrypt
 * output is split into a cipher key, a MAC key and check bytes. TSealStream wraps an AES-256-CTR
 * context and TSealMac an HMAC-SHA-256 EVP_MAC context. Every OpenSSL failure passes through
 * Require and surfaces as an EQDBError with one message. The constructors free what they obtained
 * before they throw, because their destructors will not run.
 */
#include "qdb/QdbSeal.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "qdb/QdbErrors.h"

using namespace qdbf;

namespace {

constexpr char kNoCipher[] = "The cipher that protects the mailbox cannot be used";

void Require(bool ok) {
    if (!ok) throw EQDBError(kNoCipher);
}

// scrypt needs 128 * r * N bytes; its own default ceiling (32 MiB) is just short of that.
constexpr uint64_t kScryptMemory = 128 * kMaxKdfWork + (uint64_t{1} << 20);

}  // namespace

// LogN must lie in 10..21 and R and P must be at least 1. R*P is compared with kMaxKdfWork shifted
// right by LogN, which bounds N*R*P; for LogN 14 this means R*P ≤ kMaxKdfWork/16384. The product
// is taken in 64 bits, so two int32 values cannot overflow it.
bool KdfAcceptable(int32_t kdf, const TKdfParams& params) {
    if (kdf != kKdfScrypt || params.LogN < 10 || params.LogN > 21) return false;
    if (params.R < 1 || params.P < 1) return false;
    return uint64_t(params.R) * uint64_t(params.P) <= kMaxKdfWork >> params.LogN;
}

TSealKeys DeriveSealKeys(std::string_view password, const TKdfParams& params,
                         const std::array<uint8_t, kSaltSize>& salt) {
    TSealKeys keys;
    keys.Kdf = params;
    keys.Salt = salt;
    // One derivation fills cipher key, MAC key and check bytes in that order.
    uint8_t out[2 * kSealKeySize + kSealCheckSize];
    // kScryptMemory is passed as the memory limit, so the costs that KdfAcceptable allows are not
    // refused by OpenSSL's smaller default.
    Require(EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(),
                           uint64_t{1} << params.LogN, uint64_t(params.R), uint64_t(params.P),
                           kScryptMemory, out, sizeof out) == 1);
    std::memcpy(keys.Cipher.data(), out, kSealKeySize);
    std::memcpy(keys.Mac.data(), out + kSealKeySize, kSealKeySize);
    std::memcpy(keys.Check.data(), out + 2 * kSealKeySize, kSealCheckSize);
    // Clears the stack copy; the keys live on only in the returned struct.
    OPENSSL_cleanse(out, sizeof out);
    return keys;
}

TSealKeys NewSealKeys(std::string_view password) {
    std::array<uint8_t, kSaltSize> salt{};
    Require(RAND_bytes(salt.data(), int(salt.size())) == 1);
    // Default TKdfParams are the current cost that gets stored with the new salt.
    return DeriveSealKeys(password, TKdfParams{}, salt);
}

TNonce NewNonce() {
    TNonce nonce{};
    Require(RAND_bytes(nonce.data(), int(nonce.size())) == 1);
    return nonce;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) { return CRYPTO_memcmp(a, b, n) == 0; }

// If initialisation fails, the context is freed here, because a constructor that throws gets no
// destructor call.
TSealStream::TSealStream(const TSealBytes& key, const TNonce& nonce) : ctx_(EVP_CIPHER_CTX_new()) {
    Require(ctx_ != nullptr);
    if (EVP_EncryptInit_ex(ctx_, EVP_aes_256_ctr(), nullptr, key.data(), nonce.data()) != 1) {
        EVP_CIPHER_CTX_free(ctx_);
        Require(false);
    }
}

TSealStream::~TSealStream() { EVP_CIPHER_CTX_free(ctx_); }

void TSealStream::Apply(uint8_t* bytes, size_t n) {
    // Counter mode keeps its place in the key stream between calls, partial blocks too.
    constexpr size_t kStep = size_t{1} << 30;
    // EVP_EncryptUpdate takes an int length, so the work is done in 2^30-byte steps; n = 3·2^30 +
    // 5 makes four calls, and n = 0 makes none. Counter mode writes exactly as many bytes as it
    // reads, which the check on `written` requires.
    for (size_t done = 0; done < n; done += kStep) {
        int step = int(std::min(kStep, n - done));
        int written = 0;
        Require(EVP_EncryptUpdate(ctx_, bytes + done, &written, bytes + done, step) == 1 &&
                written == step);
    }
}

TSealMac::TSealMac(const TSealBytes& key)
    : mac_(EVP_MAC_fetch(nullptr, "HMAC", nullptr)), ctx_(mac_ ? EVP_MAC_CTX_new(mac_) : nullptr) {
    // A writable array, because OSSL_PARAM_construct_utf8_string takes a non-const char pointer.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (!ctx_ || EVP_MAC_init(ctx_, key.data(), key.size(), params) != 1) {
        EVP_MAC_CTX_free(ctx_);
        EVP_MAC_free(mac_);
        Require(false);
    }
}

TSealMac::~TSealMac() {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
}

void TSealMac::Add(const void* bytes, size_t n) {
    Require(EVP_MAC_update(ctx_, static_cast<const unsigned char*>(bytes), n) == 1);
}

TMacValue TSealMac::Finish() {
    TMacValue value{};
    size_t length = 0;
    // The tag must fill the whole TMacValue.
    Require(EVP_MAC_final(ctx_, value.data(), &length, value.size()) == 1 &&
            length == value.size());
    return value;
}
