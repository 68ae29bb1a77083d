// Constants of a container's journal: the committed changes that follow the container
// until they are folded into it. docs/formats/qdb-journal.md describes the bytes; the code
// and that document share these values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qdbj {

// The journal lies beside its container under the container's name and this suffix.
inline constexpr char kJournalSuffix[] = ".qdj";
// A journal that does not belong to its container is renamed to its own name and this
// suffix (followed by a number when the name is taken) and never applied.
inline constexpr char kSetAsideSuffix[] = ".unapplied";
// A journal damaged before valid records is copied whole to its own name and this suffix
// (followed by a number when the name is taken) before a writer cuts it.
inline constexpr char kDamagedSuffix[] = ".damaged";

// Header: tag, version, the container's size (64-bit little-endian) and its identity
// check (CRC-32 of every container byte outside the data section's payload).
inline constexpr size_t kTagSize = 4;
inline constexpr char kJournalTag[kTagSize] = {'Q', 'D', 'J', 0};
inline constexpr int32_t kVersion = 1;
inline constexpr size_t kHeaderSize = kTagSize + 4 + 8 + 4;

// Records: tag, body length B (32-bit), CRC-32 of the B body bytes as stored, body.
inline constexpr size_t kRecordHeadSize = kTagSize + 4 + 4;
// Put: key length, key, offset, size, flags, then `size` payload bytes.
inline constexpr char kPutTag[kTagSize] = {'J', 'P', 'T', 0};
// Delete: key length, key.
inline constexpr char kDeleteTag[kTagSize] = {'J', 'D', 'L', 0};
// Commit: the data section's size (64-bit) after the records since the last commit.
inline constexpr char kCommitTag[kTagSize] = {'J', 'C', 'M', 0};
inline constexpr size_t kCommitBodySize = 8;
// Fold: the size (64-bit) and identity check of the container the journal was folded
// into; written, and flushed, just before that container replaces the old one.
inline constexpr char kFoldTag[kTagSize] = {'J', 'F', 'D', 0};
inline constexpr size_t kFoldBodySize = 12;

// When the container is protected, a record's fields before the payload are enciphered
// as one piece, and the payload in pieces of this size from its first byte.
inline constexpr size_t kPayloadCipherPiece = 32768;

// The journal is folded at a commit once it holds more than a quarter of the
// container's size, clamped to these bounds.
inline constexpr int64_t kMinFoldSize = int64_t{1} << 20;
inline constexpr int64_t kMaxFoldSize = int64_t{64} << 20;
// A close folds the journal when nothing was committed for this many seconds.
inline constexpr int kIdleFoldSeconds = 30;

}  // namespace qdbj
