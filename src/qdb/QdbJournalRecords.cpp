/*
 * Reads journal records through a file descriptor and checks each one. ReadRecord bounds the head
 * and body by the file size, compares the body's CRC-32 with the stored one, then has the codec
 * verify a sealed MAC. WalkRecords chains ReadRecord from the end of the header until a read is
 * not Good or the visitor stops. FindNextRecord scans forward past damage for the next known
 * record that reads Good, and ParseChange turns a put or delete into a TJournalChange through the
 * codec.
 */
#include "qdb/QdbJournalRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"

using namespace qdbj;

// Bytes 34 12 with bytes = 2 give 0x1234.
uint64_t ReadLittleEndian(const char* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

// The CRC continues from the value passed in, so 0 starts afresh and a previous result chains
// ranges; pieces of at most 1 MiB fit zlib's uInt.
bool CrcOfRange(int fd, int64_t pos, int64_t n, uint32_t& crc) {
    std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(n, 1, 1 << 20)));
    uLong value = crc;
    while (n > 0) {
        auto chunk = static_cast<size_t>(std::min<int64_t>(n, int64_t(buffer.size())));
        if (!ReadAt(fd, buffer.data(), chunk, pos)) return false;
        value =
            crc32(value, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(chunk));
        pos += int64_t(chunk);
        n -= int64_t(chunk);
    }
    crc = static_cast<uint32_t>(value);
    return true;
}

TRecordKind TJournalRecord::Kind() const {
    auto is = [this](const char* tag) { return std::memcmp(Tag, tag, kTagSize) == 0; };
    if (is(kPutTag)) return TRecordKind::Put;
    if (is(kDeleteTag)) return TRecordKind::Delete;
    // A commit or fold whose body has another length is Unknown.
    if (is(kCommitTag) && Inner == int64_t(kCommitBodySize)) return TRecordKind::Commit;
    if (is(kFoldTag) && Inner == int64_t(kFoldBodySize)) return TRecordKind::Fold;
    return TRecordKind::Unknown;
}

TRecordRead ReadRecord(const TJournalReading& in, int64_t pos, TJournalRecord& record) {
    char head[kRecordHeadSize];
    // Fewer bytes left than a record head is a torn tail, not damage.
    if (in.FileSize - pos < int64_t(kRecordHeadSize) ||
        !ReadAt(in.Fd, head, kRecordHeadSize, pos)) {
        return TRecordRead::Cut;
    }
    std::memcpy(record.Tag, head, kTagSize);
    record.Length = static_cast<int32_t>(ReadLittleEndian(head + kTagSize, 4));
    record.Body = pos + int64_t(kRecordHeadSize);
    record.Inner = record.Length;
    // A negative length cannot come from a torn write, so it is Bad.
    if (record.Length < 0) return TRecordRead::Bad;
    // A file of 100 bytes with a record at 80: the body starts at 92, so a length of 20 runs past
    // the end and is Cut.
    if (in.FileSize - record.Body < record.Length) return TRecordRead::Cut;
    uint32_t crc = 0;
    // A failed read is treated like a torn tail.
    if (!CrcOfRange(in.Fd, record.Body, record.Length, crc)) return TRecordRead::Cut;
    if (crc != ReadLittleEndian(head + kTagSize + 4, 4)) return TRecordRead::Bad;
    // The CRC covers the bytes as stored, so it is checked first; Verify's -1 (a MAC that does not
    // hold, or a failed read) is reported as Altered.
    record.Inner = in.Codec.Verify(in.Fd, in.Header, pos, record.Tag, record.Body, record.Length);
    return record.Inner < 0 ? TRecordRead::Altered : TRecordRead::Good;
}

bool ParseChange(const TJournalReading& in, const TJournalRecord& record, TJournalChange& change) {
    change = TJournalChange{};
    const bool put = record.Kind() == TRecordKind::Put;
    // Any record other than a put is parsed as a delete.
    change.Deleted = !put;
    return in.Codec.DecodeChange(in.Fd, record.Body, record.Inner, put, change.Key, change.Index,
                                 change.PayloadPos);
}

int64_t WalkRecords(const TJournalReading& in,
                    const std::function<bool(const TJournalRecord&)>& visit, TRecordRead* stop) {
    // `stop` is overwritten at each read, so it keeps the last one; Good means `visit` stopped the
    // walk.
    int64_t pos = kHeaderSize;
    TJournalRecord record;
    while (pos < in.FileSize) {
        const TRecordRead read = ReadRecord(in, pos, record);
        if (stop) *stop = read;
        if (read != TRecordRead::Good || !visit(record)) break;
        pos = record.End();
    }
    // A file shorter than its header gives its own size.
    return std::min(pos, in.FileSize);
}

int64_t FindNextRecord(const TJournalReading& in, int64_t from) {
    constexpr int64_t kWindow = 1 << 20;
    // Each window reads a tag's length further, so a tag across its end is seen.
    std::vector<char> buffer(static_cast<size_t>(kWindow) + kTagSize - 1);
    // Windows advance by kWindow but read kTagSize - 1 bytes more; scanning ends once fewer bytes
    // remain than a record head.
    for (int64_t start = std::max<int64_t>(from, 0);
         in.FileSize - start >= int64_t(kRecordHeadSize); start += kWindow) {
        const auto n =
            static_cast<size_t>(std::min<int64_t>(int64_t(buffer.size()), in.FileSize - start));
        if (!ReadAt(in.Fd, buffer.data(), n, start)) return -1;
        // No candidate lets its tag run past the bytes read.
        const size_t candidates = std::min<size_t>(size_t(kWindow), n - kTagSize + 1);
        for (size_t i = 0; i < candidates; ++i) {
            // Every known tag starts with 'J' and ends with 0, a cheap filter before the full
            // ReadRecord.
            if (buffer[i] != 'J' || buffer[i + kTagSize - 1] != 0) continue;
            TJournalRecord record;
            if (ReadRecord(in, start + int64_t(i), record) == TRecordRead::Good &&
                record.Kind() != TRecordKind::Unknown) {
                return start + int64_t(i);
            }
        }
    }
    return -1;
}
