/*
 * Turns journal record bodies into their stored form and back for the three protections a journal
 * can have: none, sealed, or scrambled (read only). Encode is the write side: in sealed form a
 * put's or delete's fields and a put's payload each get their own fresh nonce, and a MAC over
 * header, record position, tag and stored bytes follows. On replay, Verify checks that MAC and
 * yields the inner length, DecodeChange deciphers the fields, and ReadPayload deciphers a payload
 * later from its position. Reset picks the protection that all the other methods then follow.
 */
#include "qdb/QdbJournalCodec.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbJournalFormat.h"

using qdbf::kMacSize;
using qdbf::kNonceSize;

namespace {

// Little-endian: the loop starts at the highest byte, so at[0] ends up lowest; bytes 01 00 00 00
// give 1.
int32_t ReadInt32(const char* at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return static_cast<int32_t>(value);
}

// Eight bytes, low byte first; a negative position goes through its two's-complement uint64_t
// form.
void AppendPosition(std::string& out, int64_t pos) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(uint64_t(pos) >> (8 * i)));
}

// What a record's MAC covers before its body: the journal's header, the record's place in
// the journal and its tag. A record copied to another place or journal does not hold.
std::string MacPrefix(std::string_view header, int64_t recordPos, const char* tag) {
    std::string prefix(header);
    AppendPosition(prefix, recordPos);
    prefix.append(tag, qdbj::kTagSize);
    return prefix;
}

// Pieces start at the payload's first byte and only the last is shorter: 70000 bytes go as 32768,
// 32768 and 4464.
void ScramblePayload(char* at, size_t n, const TQDBKey& key) {
    for (size_t done = 0; done < n; done += qdbj::kPayloadCipherPiece) {
        CipherPiece(reinterpret_cast<uint8_t*>(at + done),
                    std::min(qdbj::kPayloadCipherPiece, n - done), key);
    }
}

std::string NonceBytes(const TNonce& nonce) {
    return std::string(reinterpret_cast<const char*>(nonce.data()), nonce.size());
}

}  // namespace

// A null secret means unprotected; otherwise the secret is assigned into the member, so the
// caller's object need not outlive the codec.
void TJournalCodec::Reset(const TQDBSecret* secret) {
    protected_ = secret != nullptr;
    secret_ = secret ? *secret : TQDBSecret{};
}

std::string TJournalCodec::Encode(std::string_view header, int64_t recordPos, const char* tag,
                                  std::string body, size_t fields) const {
    // The scrambled form's commit and fold records are plain; the one record a scrambled
    // journal still gets is the fold record of its rewrite into the sealed form.
    if (!protected_ || (secret_.Scrambled && fields == 0)) return body;
    if (secret_.Scrambled) throw std::logic_error("a scrambled journal is never written");
    const TSealKeys& keys = secret_.Seal;
    std::string sealed;
    // A put or delete: the fields are enciphered in place in `body` and then copied after their
    // nonce; only a put carries bytes past its fields.
    if (fields > 0) {
        TNonce fieldsNonce = NewNonce();
        sealed = NonceBytes(fieldsNonce);
        TSealStream(keys.Cipher, fieldsNonce).Apply(body.data(), fields);
        sealed.append(body, 0, fields);
        if (std::memcmp(tag, qdbj::kPutTag, qdbj::kTagSize) == 0) {
            TNonce payloadNonce = NewNonce();
            // The payload's nonce lies right before the payload, which is where ReadPayload looks
            // for it (pos - kNonceSize).
            sealed += NonceBytes(payloadNonce);
            size_t start = sealed.size();
            sealed.append(body, fields);
            TSealStream(keys.Cipher, payloadNonce)
                .Apply(sealed.data() + start, body.size() - fields);
        }
    } else {
        // Commit and fold bodies stay plain and are only authenticated.
        sealed = std::move(body);
    }
    // The MAC covers the prefix and then the stored, enciphered bytes, so Verify can check it
    // straight from the file without deciphering.
    TSealMac mac(keys.Mac);
    mac.Add(MacPrefix(header, recordPos, tag));
    mac.Add(sealed);
    TMacValue value = mac.Finish();
    sealed.append(reinterpret_cast<const char*>(value.data()), value.size());
    return sealed;
}

size_t TJournalCodec::PayloadTrailer() const { return Sealed() ? kMacSize : 0; }

int64_t TJournalCodec::Verify(int fd, std::string_view header, int64_t recordPos, const char* tag,
                              int64_t body, int32_t length) const {
    // Plain and scrambled records carry no MAC: the whole body is inner.
    if (!Sealed()) return length;
    if (length < int32_t(kMacSize)) return -1;
    const int64_t inner = length - int64_t(kMacSize);
    TSealMac mac(secret_.Seal.Mac);
    mac.Add(MacPrefix(header, recordPos, tag));
    // The body is read in pieces of at most 1 MiB; the buffer keeps at least one byte even when
    // inner is 0.
    std::vector<char> buffer(size_t(std::clamp<int64_t>(inner, 1, int64_t{1} << 20)));
    for (int64_t done = 0; done < inner;) {
        auto n = size_t(std::min<int64_t>(inner - done, int64_t(buffer.size())));
        if (!ReadAt(fd, buffer.data(), n, body + done)) return -1;
        mac.Add(buffer.data(), n);
        done += int64_t(n);
    }
    TMacValue stored{};
    // The stored MAC is the body's last kMacSize bytes; a failed read counts as a MAC that does
    // not hold.
    if (!ReadAt(fd, stored.data(), stored.size(), body + inner)) return -1;
    TMacValue computed = mac.Finish();
    return SameBytes(computed.data(), stored.data(), kMacSize) ? inner : -1;
}

void TJournalCodec::Decipher(const TNonce* nonce, char* at, size_t n) const {
    if (!protected_) return;
    if (secret_.Scrambled) {
        CipherPiece(reinterpret_cast<uint8_t*>(at), n, secret_.ScrambleKey);
    } else {
        // Sealed deciphering needs the nonce; the scrambled form ignores it.
        TSealStream(secret_.Seal.Cipher, *nonce).Apply(at, n);
    }
}

bool TJournalCodec::DecodeChange(int fd, int64_t body, int64_t inner, bool put, std::string& key,
                                 TIndex& index, int64_t& payloadPos) const {
    TNonce nonce{};
    // Only a sealed body starts with the fields' nonce.
    const int64_t nonceBytes = Sealed() ? int64_t(kNonceSize) : 0;
    if (inner < nonceBytes || (nonceBytes && !ReadAt(fd, nonce.data(), kNonceSize, body))) {
        return false;
    }
    const int64_t fieldsAt = body + nonceBytes;
    const int64_t available = inner - nonceBytes;
    // At most the longest fields are read: 4 length bytes, the longest key, and a put's three
    // 32-bit numbers.
    std::string fields(size_t(std::min<int64_t>(available, 4 + qdbf::kMaxKeyLength + 12)), '\0');
    if (fields.size() < 4 || !ReadAt(fd, fields.data(), fields.size(), fieldsAt)) return false;
    // A scrambled piece depends on its length: the key length is deciphered on its own.
    std::string word = fields.substr(0, 4);
    Decipher(&nonce, word.data(), 4);
    int32_t keyLength = ReadInt32(word.data());
    if (keyLength <= 0 || size_t(keyLength) > qdbf::kMaxKeyLength) return false;
    size_t fieldLength = 4 + size_t(keyLength) + (put ? 12 : 0);
    // The fields must fit in what was read, and a delete's fields must fill its body exactly.
    if (fieldLength > fields.size() || (!put && int64_t(fieldLength) != available)) return false;
    fields.resize(fieldLength);
    // The whole fields piece is deciphered again from its first byte, matching how it was
    // enciphered as one piece; `word` was only a copy.
    Decipher(&nonce, fields.data(), fieldLength);
    key = fields.substr(4, size_t(keyLength));
    if (!put) return true;
    const char* numbers = fields.data() + 4 + keyLength;
    index = {ReadInt32(numbers), ReadInt32(numbers + 4), ReadInt32(numbers + 8)};
    // Unsealed put with a 3-byte key: fieldLength is 19, so with inner 119 the payload starts at
    // body + 19 and index.Size must be 100.
    payloadPos = fieldsAt + int64_t(fieldLength) + nonceBytes;
    return index.Size >= 0 && index.Size == inner - (payloadPos - body);
}

bool TJournalCodec::ReadPayload(int fd, int64_t pos, size_t size, std::string& out) const {
    out.resize(size);
    if (!ReadAt(fd, out.data(), size, pos)) return false;
    if (!protected_) return true;
    if (secret_.Scrambled) {
        // `pos` must be the payload's first byte so the pieces line up with the ones written.
        ScramblePayload(out.data(), size, secret_.ScrambleKey);
        return true;
    }
    // A sealed payload's nonce lies just before it.
    TNonce nonce{};
    if (!ReadAt(fd, nonce.data(), nonce.size(), pos - int64_t(kNonceSize))) return false;
    TSealStream(secret_.Seal.Cipher, nonce).Apply(out.data(), size);
    return true;
}
