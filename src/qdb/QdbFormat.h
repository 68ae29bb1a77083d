// Constants of the item-database container, its index and its compressed payload.
// docs/formats/qdb.md describes the layout in prose; the code and that document share
// these values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qdbf {

// A tag is three upper-case letters and a zero byte.
inline constexpr size_t kTagSize = 4;
inline constexpr char kSignatureTag[kTagSize] = {'Q', 'D', 'B', 0};
inline constexpr char kPasswordTag[kTagSize] = {'Q', 'P', 'W', 0};
inline constexpr char kIndexTag[kTagSize] = {'Q', 'I', 'X', 0};
// Every length, count, offset, size and flag word is a 32-bit signed little-endian integer.
inline constexpr size_t kIntSize = 4;
// The password check value after the "QPW" tag.
inline constexpr size_t kCheckValueSize = 20;
// A fresh container: signature, D = 0, index tag, I = 5, N = 0 and one zero byte.
inline constexpr size_t kEmptyContainerSize = 21;
inline constexpr size_t kEmptyIndexSize = 5;

// Sections are copied (and enciphered) in pieces of the section length, clamped here.
inline constexpr size_t kMinSectionPiece = 1024;
inline constexpr size_t kMaxSectionPiece = 524288;

// Index entry: key bytes, a zero byte, then offset, size and flags.
inline constexpr size_t kMaxKeyLength = 255;
inline constexpr size_t kEntryNumbersSize = 3 * kIntSize;
inline constexpr int32_t kFlagInternal = 1;
inline constexpr int32_t kFlagCompressed = 2;
// The internal entry whose one-byte payload 1 makes key comparison case-sensitive.
inline constexpr char kCaseSensitiveKey[] = "QDBCaseSensitive";
inline constexpr char kCaseSensitiveOn = 1;

// Offsets and sizes are signed 32-bit: the data section can never grow past this.
inline constexpr int64_t kMaxDataSize = INT32_MAX;
// Most entries one key list can hold.
inline constexpr size_t kMaxEntries = 67108864;

// Compressed payload: blocks of a 16-bit little-endian length L and L encoded bytes,
// one block for each piece of at most kBlockPiece item bytes.
inline constexpr size_t kBlockPiece = 32768;
inline constexpr size_t kBlockLengthSize = 2;
inline constexpr uint8_t kStoredMarker = 128;
inline constexpr uint8_t kCompressedMarker = 64;
// Room the encoder needs beyond the piece length.
inline constexpr size_t kEncodeSlack = 6;
inline constexpr int kGroupItems = 16;
inline constexpr size_t kMaxDistance = 4095;
inline constexpr size_t kMinMatch = 3;
inline constexpr size_t kMaxMatch = 18;
inline constexpr size_t kMinRun = 16;
inline constexpr size_t kMaxRun = 4095;
inline constexpr size_t kHashSize = 4096;
inline constexpr uint32_t kHashMultiplier = 40543;
inline constexpr uint16_t kNoPosition = 0xFFFF;

// Scrambled form ("QPW", read only, never written any more): a linear congruential
// sequence s = s * A + C seeded from the key, restarted in every piece.
inline constexpr uint32_t kCipherMultiplier = 1664525;
inline constexpr uint32_t kCipherIncrement = 1013904223;
// The scrambled form's password key and check value are SHA-1 digests.
inline constexpr size_t kKeySize = 20;
inline constexpr size_t kMaxPasswordLength = 255;

// Sealed form, what a password protects with: the tag, then the key derivation (scrypt
// cost and salt), the check value, a fresh nonce for each section and the MAC over the
// whole container.
inline constexpr char kSealedTag[kTagSize] = {'Q', 'P', 'A', 0};
inline constexpr int32_t kKdfScrypt = 1;
// scrypt cost written now: N = 2^15, r = 8, p = 1 (32 MiB, about 0.15 s here).
inline constexpr int32_t kKdfLogN = 15;
inline constexpr int32_t kKdfR = 8;
inline constexpr int32_t kKdfP = 1;
// A stored cost is accepted while N * r * p stays within this (8 times the cost above), so
// a hostile file cannot make an open take minutes or gigabytes.
inline constexpr uint64_t kMaxKdfWork = uint64_t{1} << 21;
inline constexpr size_t kSaltSize = 16;
// scrypt yields the AES-256 key, the HMAC-SHA-256 key and the check value, in that order.
inline constexpr size_t kSealKeySize = 32;
inline constexpr size_t kSealCheckSize = 32;
// A nonce is the first AES counter block of one section (or journal record part).
inline constexpr size_t kNonceSize = 16;
inline constexpr size_t kMacSize = 32;
// Bytes after the sealed tag: KDF id, log2 N, r, p, salt, check, data nonce, index nonce, MAC.
inline constexpr size_t kSealedBlockSize =
    4 * kIntSize + kSaltSize + kSealCheckSize + 2 * kNonceSize + kMacSize;

// The item cache holds this many bytes unless told otherwise.
inline constexpr size_t kDefaultCacheSize = 65536;
// Extension given to a container name that has none.
inline constexpr char kDefaultExtension[] = ".QDB";

}  // namespace qdbf
