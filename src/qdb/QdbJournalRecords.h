// Reading a journal record by record: what replaying a journal at open, telling a torn
// tail from damage, and salvaging the changes past damage share.
// docs/formats/qdb-journal.md describes the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qdb/QdbCipher.h"
#include "qdb/QdbJournal.h"
#include "qdb/QdbJournalFormat.h"

enum class TRecordKind { Put, Delete, Commit, Fold, Unknown };

struct TJournalRecord {
    char Tag[qdbj::kTagSize] = {};
    int32_t Length = 0;
    int64_t Body = 0;  // where the body starts in the journal
    int64_t End() const { return Body + Length; }
    // Put and delete by tag; commit and fold only with their body's exact length.
    TRecordKind Kind() const;
};

enum class TRecordRead { Good, Cut, Bad };

// Reads the record head at `pos`: Cut when the record runs past `fileSize` (a torn
// tail), Bad when its body fails the CRC or its length is negative.
TRecordRead ReadRecord(int fd, int64_t fileSize, int64_t pos, TJournalRecord& record);

// The fields of a put or delete record (deciphered with `key` when given); false when
// they do not hold together. A put's payload stays in the journal at change.PayloadPos.
bool ParseChange(int fd, const TJournalRecord& record, const TQDBKey* key, TJournalChange& change);

// Walks the records from the end of the header while each reads whole and its CRC holds;
// `visit` sees each and returns false to stop at it. Returns where the walk stopped
// (`fileSize` when it reached the end).
int64_t WalkRecords(int fd, int64_t fileSize,
                    const std::function<bool(const TJournalRecord&)>& visit);

// Where the first record of a known kind whose CRC holds starts at or after `from`, or -1.
int64_t FindNextRecord(int fd, int64_t fileSize, int64_t from);

// CRC-32 of n bytes of `fd` from `pos`, combined into `crc`; false on a failed read.
bool CrcOfRange(int fd, int64_t pos, int64_t n, uint32_t& crc);
// Little-endian unsigned of `bytes` bytes.
uint64_t ReadLittleEndian(const char* at, int bytes);
// Enciphers or deciphers a payload in the journal's payload pieces.
void CipherJournalPayload(char* at, size_t n, const TQDBKey& key);
