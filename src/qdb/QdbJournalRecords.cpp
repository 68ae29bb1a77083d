#include "qdb/QdbJournalRecords.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"

using namespace qdbj;

uint64_t ReadLittleEndian(const char* at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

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

void CipherJournalPayload(char* at, size_t n, const TQDBKey& key) {
    for (size_t done = 0; done < n; done += kPayloadCipherPiece) {
        CipherPiece(reinterpret_cast<uint8_t*>(at + done), std::min(kPayloadCipherPiece, n - done),
                    key);
    }
}

TRecordKind TJournalRecord::Kind() const {
    auto is = [this](const char* tag) { return std::memcmp(Tag, tag, kTagSize) == 0; };
    if (is(kPutTag)) return TRecordKind::Put;
    if (is(kDeleteTag)) return TRecordKind::Delete;
    if (is(kCommitTag) && Length == int32_t(kCommitBodySize)) return TRecordKind::Commit;
    if (is(kFoldTag) && Length == int32_t(kFoldBodySize)) return TRecordKind::Fold;
    return TRecordKind::Unknown;
}

TRecordRead ReadRecord(int fd, int64_t fileSize, int64_t pos, TJournalRecord& record) {
    char head[kRecordHeadSize];
    if (fileSize - pos < int64_t(kRecordHeadSize) || !ReadAt(fd, head, kRecordHeadSize, pos)) {
        return TRecordRead::Cut;
    }
    std::memcpy(record.Tag, head, kTagSize);
    record.Length = static_cast<int32_t>(ReadLittleEndian(head + kTagSize, 4));
    record.Body = pos + int64_t(kRecordHeadSize);
    if (record.Length < 0) return TRecordRead::Bad;
    if (fileSize - record.Body < record.Length) return TRecordRead::Cut;
    uint32_t crc = 0;
    if (!CrcOfRange(fd, record.Body, record.Length, crc)) return TRecordRead::Cut;
    return crc == ReadLittleEndian(head + kTagSize + 4, 4) ? TRecordRead::Good : TRecordRead::Bad;
}

bool ParseChange(int fd, const TJournalRecord& record, const TQDBKey* key, TJournalChange& change) {
    const bool put = record.Kind() == TRecordKind::Put;
    std::string fields(std::min<size_t>(size_t(record.Length), 4 + qdbf::kMaxKeyLength + 12), '\0');
    if (fields.size() < 4 || !ReadAt(fd, fields.data(), fields.size(), record.Body)) return false;
    std::string word = fields.substr(0, 4);
    if (key) CipherPiece(reinterpret_cast<uint8_t*>(word.data()), 4, *key);
    const auto keyLength = static_cast<int32_t>(ReadLittleEndian(word.data(), 4));
    const size_t fieldLength = 4 + size_t(std::max(keyLength, 0)) + (put ? 12 : 0);
    if (keyLength <= 0 || size_t(keyLength) > qdbf::kMaxKeyLength || fieldLength > fields.size() ||
        (!put && fieldLength != size_t(record.Length))) {
        return false;
    }
    fields.resize(fieldLength);
    if (key) CipherPiece(reinterpret_cast<uint8_t*>(fields.data()), fieldLength, *key);
    change = TJournalChange{};
    change.Deleted = !put;
    change.Key = fields.substr(4, size_t(keyLength));
    if (!put) return true;
    const char* numbers = fields.data() + 4 + keyLength;
    auto number = [](const char* at) { return static_cast<int32_t>(ReadLittleEndian(at, 4)); };
    change.Index = {number(numbers), number(numbers + 4), number(numbers + 8)};
    change.PayloadPos = record.Body + int64_t(fieldLength);
    return change.Index.Size == record.Length - int32_t(fieldLength);
}

int64_t WalkRecords(int fd, int64_t fileSize,
                    const std::function<bool(const TJournalRecord&)>& visit) {
    int64_t pos = kHeaderSize;
    TJournalRecord record;
    while (pos < fileSize && ReadRecord(fd, fileSize, pos, record) == TRecordRead::Good &&
           visit(record)) {
        pos = record.End();
    }
    return std::min(pos, fileSize);
}

int64_t FindNextRecord(int fd, int64_t fileSize, int64_t from) {
    constexpr int64_t kWindow = 1 << 20;
    // Each window reads a tag's length further, so a tag across its end is seen.
    std::vector<char> buffer(static_cast<size_t>(kWindow) + kTagSize - 1);
    for (int64_t start = std::max<int64_t>(from, 0); fileSize - start >= int64_t(kRecordHeadSize);
         start += kWindow) {
        const auto n =
            static_cast<size_t>(std::min<int64_t>(int64_t(buffer.size()), fileSize - start));
        if (!ReadAt(fd, buffer.data(), n, start)) return -1;
        const size_t candidates = std::min<size_t>(size_t(kWindow), n - kTagSize + 1);
        for (size_t i = 0; i < candidates; ++i) {
            if (buffer[i] != 'J' || buffer[i + kTagSize - 1] != 0) continue;
            TJournalRecord record;
            if (ReadRecord(fd, fileSize, start + int64_t(i), record) == TRecordRead::Good &&
                record.Kind() != TRecordKind::Unknown) {
                return start + int64_t(i);
            }
        }
    }
    return -1;
}
