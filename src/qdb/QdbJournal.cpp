/*
 * Keeps a side file next to a container that records item changes as tagged records, which are
 * read back and applied on open. Open checks that the file's header names the container identity
 * computed by ReadContainerId. Replay collects the Put and Delete records up to the last Commit. A
 * damaged, foreign or altered journal is handled by KeepDamaged or SetAside. Writers call Put and
 * Delete and then Commit, which syncs; before writing, EnsureFile creates the file or cuts off
 * anything past the last commit. MarkFolded records the container the changes went into, so that a
 * later Open deletes the journal instead of setting it aside.
 */
#include "qdb/QdbJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/AtomicFile.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbJournalFormat.h"
#include "qdb/QdbJournalRecords.h"
#include "qdb/QdbProtection.h"

using namespace qdbj;

namespace {

constexpr char kSetAside[] =
    "The journal of %s does not belong to it and was not applied; it was kept as ";
constexpr char kIgnored[] = "The journal of %s does not belong to it and was not applied";
constexpr char kDamaged[] = "The journal of %s is damaged at byte ";
constexpr char kLaterNotApplied[] = "; later changes could not be applied; ";
constexpr char kDamagedKept[] =
    "they were kept in %s (postrider-cli mailbox salvage recovers them)";
constexpr char kDamagedStill[] =
    "they are in %s and are kept aside when the mailbox is next opened for writing";
constexpr char kAltered[] =
    "The journal of %s was changed after it was written; its changes from there on were not "
    "applied";

// Writes the `bytes` low-order bytes of `value`, least significant first; a 4-byte value of 300
// becomes 2C 01 00 00.
void AppendInt(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

int32_t ReadInt32(const char* at) { return static_cast<int32_t>(ReadLittleEndian(at, 4)); }

uint32_t CrcOfBytes(std::string_view bytes) {
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0),
                                       reinterpret_cast<const Bytef*>(bytes.data()),
                                       static_cast<uInt>(bytes.size())));
}

// Produces 12 bytes, the size as 8 and the check as 4. This form is used both in the journal
// header and in Fold records.
std::string IdBytes(const TContainerId& id) {
    std::string bytes;
    AppendInt(bytes, static_cast<uint64_t>(id.Size), 8);
    AppendInt(bytes, id.Check, 4);
    return bytes;
}

TContainerId IdFrom(const char* at) {
    return {static_cast<int64_t>(ReadLittleEndian(at, 8)),
            static_cast<uint32_t>(ReadLittleEndian(at + 8, 4))};
}

}  // namespace

std::string JournalFileOf(const std::string& containerPath) {
    return containerPath + kJournalSuffix;
}

// The identity is the file size plus one CRC over everything except the data section's bytes: the
// head up to the end of the data length field, and whatever follows the data section. Example: if
// the field sat at byte 4 and held 50 in a 100-byte file, the CRC would cover bytes 0 to 8 and 58
// to 100. A negative length counts as 0. If the head does not fully hold the field, the whole file
// is covered.
TContainerId ReadContainerId(int fd, const std::string& path) {
    TContainerId id;
    id.Size = FileSizeOf(fd);
    if (id.Size < 0) ThrowQdbFileError(errno, path);
    char head[qdbf::kTagSize * 2 + qdbf::kSealedBlockSize + qdbf::kIntSize] = {};
    auto headSize = static_cast<size_t>(std::min<int64_t>(id.Size, sizeof head));
    if (!ReadAt(fd, head, headSize, 0)) ThrowQdbFileError(errno, path);
    auto lengthAt = int64_t(DataLengthPosition(head, headSize));
    int64_t dataStart = std::min<int64_t>(lengthAt + 4, id.Size);
    int64_t dataLength = 0;
    if (lengthAt + 4 <= int64_t(headSize)) dataLength = std::max(0, ReadInt32(head + lengthAt));
    int64_t rest = std::min(dataStart + dataLength, id.Size);
    uint32_t crc = 0;
    if (!CrcOfRange(fd, 0, dataStart, crc) || !CrcOfRange(fd, rest, id.Size - rest, crc)) {
        ThrowQdbFileError(errno, path);
    }
    id.Check = crc;
    return id;
}

void TJournal::Close() {
    fd_ = TFd();
    end_ = fileSize_ = 0;
    created_ = altered_ = false;
    replayed_.clear();
    // A value of -1 means no commit has been replayed.
    replayedDataSize_ = -1;
}

void TJournal::Open(const std::string& containerPath, const TContainerId& id,
                    const TQDBSecret* secret, bool writable, std::string& notice) {
    Close();
    containerPath_ = containerPath;
    path_ = JournalFileOf(containerPath);
    writable_ = writable;
    codec_.Reset(secret);
    follows_ = id;
    // A missing journal means there is nothing to replay; EnsureFile creates the file on the first
    // write.
    TFd fd(OpenRegularFile(path_, (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW));
    if (!fd) {
        if (errno == ENOENT) return;
        ThrowQdbFileError(errno, path_);
    }
    fd_ = std::move(fd);
    fileSize_ = FileSizeOf(fd_.get());
    char head[kHeaderSize];
    if (fileSize_ < int64_t(kHeaderSize) || !ReadAt(fd_.get(), head, kHeaderSize, 0)) {
        Restart(id, secret);  // a journal torn while it was made holds no commit
        return;
    }
    // A journal with a wrong tag or version is never replayed.
    if (std::memcmp(head, kJournalTag, kTagSize) != 0 || ReadInt32(head + 4) != kVersion) {
        SetAside(notice);
        return;
    }
    header_.assign(head, kHeaderSize);
    bool folded = false;
    // Replay runs even when the header names another container, in order to learn whether a Fold
    // record names this one. Restart and SetAside then discard what it collected, through Close.
    const int64_t stop = Replay(fileSize_, id, folded);
    // Only a header naming exactly this container's size and check keeps the replayed changes.
    if (IdFrom(head + 8) == id) {
        if (stop < fileSize_) KeepDamaged(stop, notice);
        return;
    }
    if (folded) {
        Restart(id, secret);  // the fold finished; only the journal's removal was lost
    } else {
        SetAside(notice);
    }
}

int64_t TJournal::Replay(int64_t fileSize, const TContainerId& id, bool& folded) {
    std::vector<TJournalChange> batch;
    // end_ is where a writer resumes: the end of the last Commit record, or just past the header
    // when there is no commit.
    end_ = kHeaderSize;
    const TJournalReading in{fd_.get(), fileSize, codec_, header_};
    TRecordRead read = TRecordRead::Good;
    const int64_t stop = WalkRecords(
        in,
        [&](const TJournalRecord& record) {
            // Put and Delete records collect in `batch` and move to replayed_ only with the Commit
            // that follows them, so changes after the last commit are dropped. Returning false
            // stops the walk at that record.
            switch (record.Kind()) {
                case TRecordKind::Commit: {
                    char size[kCommitBodySize];
                    if (!ReadAt(fd_.get(), size, sizeof size, record.Body)) return false;
                    replayed_.insert(replayed_.end(), batch.begin(), batch.end());
                    batch.clear();
                    // The commit body's 8 bytes give the data section size that becomes
                    // replayedDataSize_.
                    replayedDataSize_ = static_cast<int64_t>(ReadLittleEndian(size, 8));
                    end_ = record.End();
                    return true;
                }
                case TRecordKind::Fold: {
                    char into[kFoldBodySize];
                    if (!ReadAt(fd_.get(), into, sizeof into, record.Body)) return false;
                    // A Fold record counts only if it names this container's identity.
                    folded = folded || IdFrom(into) == id;
                    return true;
                }
                case TRecordKind::Put:
                case TRecordKind::Delete: {
                    TJournalChange change;
                    if (!ParseChange(in, record, change)) return false;
                    batch.push_back(std::move(change));
                    return true;
                }
                case TRecordKind::Unknown:
                    break;
            }
            return false;
        },
        &read);
    // A sealed record whose MAC does not hold was changed after it was written.
    altered_ = read == TRecordRead::Altered;
    return stop;
}

// Damage that valid records follow is never cut off with the torn tail: the journal is
// copied aside whole first (a writer then goes on from the last commit before it).
void TJournal::KeepDamaged(int64_t stop, std::string& notice) {
    const TJournalReading in{fd_.get(), fileSize_, codec_, header_};
    // If a valid record follows the failing point, the damage is more than an unfinished last
    // write, and the records beyond it would be lost by truncation.
    const bool later = FindNextRecord(in, stop + 1) >= 0;
    if (!later) {  // only a torn tail, or a changed last record
        if (altered_) AddNotice(notice, QdbText(kAltered, containerPath_));
        return;
    }
    std::string text =
        altered_ ? QdbText(kAltered, containerPath_) + "; "
                 : QdbText(kDamaged, containerPath_) + std::to_string(stop) + kLaterNotApplied;
    // Only a writer truncates, and only after the whole journal has been copied and synced.
    // Cutting back to end_ lets new records follow the last good commit. If no copy can be made,
    // the open fails rather than drop the later records.
    if (writable_) {
        std::string copy;
        try {
            copy = CopyAside();
        } catch (const EQDBFileError& e) {
            throw EQDBFileError(text + "no copy of them could be kept (" + e.what() +
                                "), so the mailbox is not opened for writing");
        }
        if (::ftruncate(fd_.get(), end_) != 0 || ::fdatasync(fd_.get()) != 0) {
            ThrowQdbFileError(errno, path_);
        }
        fileSize_ = end_;
        text += QdbText(kDamagedKept, copy);
    } else {
        text += QdbText(kDamagedStill, path_);
    }
    AddNotice(notice, text);
}

std::string TJournal::CopyAside() const {
    struct stat st {};
    // The copy gets the journal's permission bits, or 0600 if they cannot be read.
    const mode_t mode = ::fstat(fd_.get(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    std::string copy = path_ + kDamagedSuffix;
    TFd out;
    // O_EXCL never overwrites an existing file. On EEXIST the name becomes the suffix plus .2, .3
    // and so on until one is free; any other error throws.
    for (int n = 2; !out; ++n) {
        out = TFd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!out && errno != EEXIST) ThrowQdbFileError(errno, copy);
        if (!out) copy = path_ + kDamagedSuffix + "." + std::to_string(n);
    }
    if (!CopyRange(fd_.get(), 0, out.get(), 0, fileSize_) || ::fdatasync(out.get()) != 0) {
        // errno is saved before unlink, which may change it; the partial copy is then removed.
        const int err = errno;
        ::unlink(copy.c_str());
        ThrowQdbFileError(err, copy);
    }
    // Syncing the directory makes the new file's name durable along with its synced contents.
    SyncDirectory(path_.substr(0, path_.rfind('/')));
    return copy;
}

void TJournal::SetAside(std::string& notice) {
    std::string text;
    if (writable_) {
        std::string aside = path_ + kSetAsideSuffix;
        struct stat st {};
        // Picks the first name not yet present; lstat makes a symbolic link count as taken.
        for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) {
            aside = path_ + kSetAsideSuffix + "." + std::to_string(n);
        }
        if (::rename(path_.c_str(), aside.c_str()) != 0) ThrowQdbFileError(errno, path_);
        SyncDirectory(path_.substr(0, path_.rfind('/')));
        text = QdbText(kSetAside, containerPath_) + aside;
    } else {
        text = QdbText(kIgnored, containerPath_);
    }
    AddNotice(notice, text);
    // After Close the journal counts as absent, so the next write creates a fresh one.
    Close();
}

void TJournal::Restart(const TContainerId& id, const TQDBSecret* secret) {
    // Only a writer removes the old file; a reader just forgets it.
    if (fd_ && writable_) ::unlink(path_.c_str());
    Close();
    follows_ = id;
    codec_.Reset(secret);
}

void TJournal::EnsureFile() {
    if (fd_) {
        // Bytes past end_ are cut off so new records directly follow the last commit. These can be
        // a torn tail, uncommitted records or part of a failed write.
        if (fileSize_ > end_) {
            if (::ftruncate(fd_.get(), end_) != 0) ThrowQdbFileError(errno, containerPath_);
            fileSize_ = end_;
        }
        return;
    }
    struct stat st {};
    // A new journal takes the container's permission bits, or 0600 if they cannot be read.
    mode_t mode = ::stat(containerPath_.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
    TFd fd(OpenRegularFile(path_, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, mode));
    if (!fd) ThrowQdbFileError(errno, path_);
    std::string head(kJournalTag, kTagSize);
    AppendInt(head, kVersion, 4);
    head += IdBytes(follows_);
    // If the header cannot be written, the half-made file is removed so no headerless journal
    // remains.
    if (!WriteAt(fd.get(), head.data(), head.size(), 0)) {
        int err = errno;
        ::unlink(path_.c_str());
        ThrowQdbFileError(err, containerPath_);
    }
    fd_ = std::move(fd);
    header_ = head;
    end_ = fileSize_ = int64_t(kHeaderSize);
    // created_ makes the next Commit sync the directory, so the new file's name survives.
    created_ = true;
}

void TJournal::Append(const char (&tag)[4], std::string body, size_t cipherFields) {
    EnsureFile();
    // The body passes through codec_ together with the header and the record's file position, and
    // the CRC is taken over the encoded bytes.
    body = codec_.Encode(header_, end_, tag, std::move(body), cipherFields);
    // Record layout: a 4-byte tag, a 4-byte body length, a 4-byte CRC, then the body.
    std::string record(tag, kTagSize);
    AppendInt(record, body.size(), 4);
    AppendInt(record, CrcOfBytes(body), 4);
    record += body;
    // On failure end_ stays where it was. Raising fileSize_ past it is what makes EnsureFile
    // truncate before the next record.
    if (!WriteAt(fd_.get(), record.data(), record.size(), end_)) {
        fileSize_ = std::max(fileSize_, end_ + 1);  // cut off what was written, if anything
        ThrowQdbFileError(errno, containerPath_);
    }
    end_ += int64_t(record.size());
    fileSize_ = end_;
}

int64_t TJournal::Put(const std::string& key, const TIndex& index, std::string_view payload) {
    std::string body;
    body.reserve(4 + key.size() + 12 + payload.size());
    AppendInt(body, key.size(), 4);
    body += key;
    // Offset, size and flags take 4 bytes each. `fields` then counts everything before the
    // payload: 4 + key length + 12.
    for (int32_t n : {index.Offset, index.Size, index.Flags}) {
        AppendInt(body, static_cast<uint32_t>(n), 4);
    }
    size_t fields = body.size();
    body += payload;
    Append(kPutTag, std::move(body), fields);
    // Returns the journal position where the payload starts: the new end minus the codec's trailer
    // and the payload size. Example: an end of 1000, a 32-byte trailer and a 100-byte payload give
    // 868.
    return end_ - int64_t(codec_.PayloadTrailer()) - int64_t(payload.size());
}

void TJournal::Delete(const std::string& key) {
    std::string body;
    AppendInt(body, key.size(), 4);
    body += key;
    size_t fields = body.size();
    Append(kDeleteTag, std::move(body), fields);
}

void TJournal::Commit(int64_t dataSize) {
    std::string body;
    AppendInt(body, static_cast<uint64_t>(dataSize), 8);
    Append(kCommitTag, std::move(body), 0);
    // A commit counts only once it is synced; a newly created file also needs its directory entry
    // synced, which happens once.
    if (::fdatasync(fd_.get()) != 0) ThrowQdbFileError(errno, containerPath_);
    if (created_) SyncDirectory(path_.substr(0, path_.rfind('/')));
    created_ = false;
    // A journal (or container) whose name was removed meanwhile keeps nothing.
    struct stat st {};
    // A link count of 0 means the open journal was unlinked; the container is checked by its name.
    if (::fstat(fd_.get(), &st) != 0 || st.st_nlink == 0 ||
        ::stat(containerPath_.c_str(), &st) != 0) {
        ThrowQdbFileError(ENOENT, containerPath_);
    }
}

void TJournal::MarkFolded(const TContainerId& into) {
    // Without an open journal there is nothing to mark.
    if (!fd_) return;
    // The Fold record names the identity of the container the changes went into. A later Open
    // restarts a journal whose header differs but holds such a record naming the current
    // container.
    Append(kFoldTag, IdBytes(into), 0);
    if (::fdatasync(fd_.get()) != 0) ThrowQdbFileError(errno, containerPath_);
}

// Reads go through codec_, the same object that encoded the records in Append.
bool TJournal::ReadPayload(int64_t pos, size_t size, std::string& out) const {
    return codec_.ReadPayload(fd_.get(), pos, size, out);
}
