// Reading a journal record by record: what replaying a journal at open, telling a torn
// tail from damage, and salvaging the changes past damage share.
// docs/formats/qdb-journal.md describes the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <string_view>

#include "qdb/QdbJournal.h"
#include "qdb/QdbJournalCodec.h"
#include "qdb/QdbJournalFormat.h"

enum class TRecordKind { Put, Delete, Commit, Fold, Unknown };

struct TJournalRecord {
    char Tag[qdbj::kTagSize] = {};
    int32_t Length = 0;
    int64_t Body = 0;   // where the body starts in the journal
    int64_t Inner = 0;  // the body's length without a sealed record's MAC
    int64_t End() const { return Body + Length; }
    // Put and delete by tag; commit and fold only with their body's exact length.
    TRecordKind Kind() const;
};

enum class TRecordRead { Good, Cut, Bad, Altered };

// How the records of one journal are read: its codec and its header's bytes, which a
// sealed record's MAC covers.
struct TJournalReading {
    int Fd = -1;
    int64_t FileSize = 0;
    const TJournalCodec& Codec;
    std::string_view Header;
};

// Reads the record at `pos`: Cut when it runs past the end (a torn tail), Bad when its
// body fails the CRC or its length is negative, Altered when a sealed record's MAC does
// not hold (changed after it was written).
TRecordRead ReadRecord(const TJournalReading& in, int64_t pos, TJournalRecord& record);

// The fields of a put or delete record, deciphered; false when they do not hold
// together. A put's payload stays in the journal at change.PayloadPos.
bool ParseChange(const TJournalReading& in, const TJournalRecord& record, TJournalChange& change);

// Walks the records from the end of the header while each reads Good; `visit` sees each
// and returns false to stop at it. Returns where the walk stopped (the file's size when it
// reached the end); `stop`, when given, tells why a read stopped it.
int64_t WalkRecords(const TJournalReading& in,
                    const std::function<bool(const TJournalRecord&)>& visit,
                    TRecordRead* stop = nullptr);

// Where the first record of a known kind that reads Good starts at or after `from`, or -1.
int64_t FindNextRecord(const TJournalReading& in, int64_t from);

// CRC-32 of n bytes of `fd` from `pos`, combined into `crc`; false on a failed read.
bool CrcOfRange(int fd, int64_t pos, int64_t n, uint32_t& crc);
// Little-endian unsigned of `bytes` bytes.
uint64_t ReadLittleEndian(const char* at, int bytes);
