/*
 * Builds a new container from a damaged one and its journal. The source is opened read-only and
 * every item that reads is copied into a freshly created target. The journal is then walked from
 * the end of its last commit that still holds, and each intact put and delete is replayed on the
 * target. TSalvageReader deciphers the journal with the source container's keys, so
 * SalvageDatabase splits the source before it builds the reader. An item that fails is written
 * into the report instead of ending the run, and the target gets the source's password just before
 * it is closed.
 */
#include "qdb/QdbSalvage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "qdb/QdbCompress.h"
#include "qdb/QdbContainer.h"
#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbJournalRecords.h"

using namespace qdbj;

namespace {

constexpr char kNotAJournal[] = "%s is not a journal of a Post Rider mailbox";
constexpr char kExists[] = "%s exists already; salvage writes a new mailbox";

// lstat looks at a link itself, so a dangling symbolic link also counts as a name that is taken.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The journal's records as they stand, read past any damage.
class TSalvageReader {
  public:
    // `secret` (null when unprotected): the keys of the container the journal follows.
    TSalvageReader(const std::string& path, const TQDBSecret* secret) : path_(path) {
        // The codec is set up before any read, because every Reading() carries it.
        codec_.Reset(secret);
        fd_ = TFd(OpenRegularFile(path, O_RDONLY));
        if (!fd_) ThrowQdbFileError(errno, path);
        size_ = FileSizeOf(fd_.get());
        header_.resize(kHeaderSize);
        // The file is refused if it is shorter than the header, if the header cannot be read, if
        // it does not start with the tag, or if the 4-byte little-endian version after the tag
        // differs from kVersion; every one of these cases gives the same not-a-journal error.
        if (size_ < int64_t(kHeaderSize) || !ReadAt(fd_.get(), header_.data(), kHeaderSize, 0) ||
            std::memcmp(header_.data(), kJournalTag, kTagSize) != 0 ||
            ReadLittleEndian(header_.data() + kTagSize, 4) != uint64_t(kVersion)) {
            throw EQDBFileError(QdbText(kNotAJournal, path));
        }
    }

    // Where the changes that an open of the journal did not apply begin: after the last
    // commit before the first record that does not hold.
    int64_t FirstUnapplied() const {
        // Starts at the end of the header, so a journal without an intact commit is replayed from
        // its first record.
        int64_t after = kHeaderSize;
        WalkRecords(Reading(), [&](const TJournalRecord& record) {
            TJournalChange change;
            switch (record.Kind()) {
                case TRecordKind::Commit:
                    after = record.End();
                    return true;
                // A fold record neither moves the start nor ends the walk; returning false for an
                // unknown kind, or for a put or delete that does not parse, leaves `after` at the
                // last commit's end.
                case TRecordKind::Fold:
                    return true;
                case TRecordKind::Put:
                case TRecordKind::Delete:
                    return ParseChange(Reading(), record, change);
                case TRecordKind::Unknown:
                    break;
            }
            return false;
        });
        return after;
    }

    // Every put and delete from `pos` on that holds; damaged bytes are counted and skipped.
    void ForEachChange(int64_t pos, int64_t& skipped,
                       const std::function<void(const TJournalChange&)>& apply) const {
        while (pos < size_) {
            TJournalRecord record;
            TJournalChange change;
            const bool good = ReadRecord(Reading(), pos, record) == TRecordRead::Good;
            const TRecordKind kind = record.Kind();
            const bool isChange = kind == TRecordKind::Put || kind == TRecordKind::Delete;
            // A bad read, an unknown kind or a change that does not parse counts as damage. The
            // reader looks for the next record from one byte on, and counts the gap as skipped.
            // For example, with damage at 100 and the next record at 160, 60 bytes are added. If
            // no record follows, the rest of the file is skipped.
            if (!good || kind == TRecordKind::Unknown ||
                (isChange && !ParseChange(Reading(), record, change))) {
                const int64_t next = FindNextRecord(Reading(), pos + 1);
                const int64_t until = next < 0 ? size_ : next;
                skipped += until - pos;
                pos = until;
                continue;
            }
            // Commit and fold records are passed over here; only puts and deletes reach `apply`.
            if (isChange) apply(change);
            pos = record.End();
        }
    }

    // A put's item: deciphered and, when stored compressed, expanded. Throws EQDBFileError.
    std::string Item(const TJournalChange& change) const {
        std::string bytes;
        // The codec reads Size bytes at PayloadPos and deciphers them; a failed read is reported
        // with errno against the journal's path.
        if (!codec_.ReadPayload(fd_.get(), change.PayloadPos, size_t(change.Index.Size), bytes)) {
            ThrowQdbFileError(errno, path_);
        }
        if ((change.Index.Flags & qdbf::kFlagCompressed) == 0) return bytes;
        try {
            return ExpandPayload(bytes);
        } catch (const ECorruptPayload&) {
            // Corrupt compressed bytes become an EQDBError, so Apply records the item as
            // unreadable instead of letting the error escape.
            throw EQDBFileError(QdbText(qdbmsg::kNotValid, path_));
        }
    }

  private:
    // Bundles what the record functions need; it is rebuilt on every call.
    TJournalReading Reading() const { return {fd_.get(), size_, codec_, header_}; }
    std::string path_;
    TJournalCodec codec_;
    std::string header_;
    TFd fd_;
    int64_t size_ = 0;
};

// Each key is read and added on its own, so one unreadable item is noted in the report and the
// copy goes on; FindKey makes the key current for GetItem.
void CopyItems(TQDB& source, TQDB& target, TQDBSalvageReport& report) {
    for (const std::string& key : source.GetKeyList()) {
        try {
            source.FindKey(key);
            target.AddItem(source.GetItem(), key);
            ++report.Copied;
        } catch (const EQDBError& e) {
            report.Unreadable.push_back({key, e.what()});
        }
    }
}

// A delete of a key the target lacks still counts as recovered. A put on an existing key replaces
// it through ChangeItem, which acts on the position that FindKey just made current.
void Apply(const TSalvageReader& journal, const TJournalChange& change, TQDB& target,
           TQDBSalvageReport& report) {
    try {
        const bool found = target.FindKey(change.Key);
        if (change.Deleted) {
            if (found) target.DeleteItem();
        } else if (found) {
            target.ChangeItem(journal.Item(change));
        } else {
            target.AddItem(journal.Item(change), change.Key);
        }
        ++report.Recovered;
    } catch (const EQDBError& e) {
        report.Unreadable.push_back({change.Key, e.what()});
    }
}

}  // namespace

TQDBSalvageReport SalvageDatabase(const std::string& sourcePath, const std::string& journalPath,
                                  const std::string& targetPath,
                                  const TQDBPasswordRequest& askPassword) {
    // The target is resolved the way Open resolves it; both it and the journal beside it must be
    // absent.
    const std::string target = ContainerPath(targetPath);
    for (const std::string& taken : {target, JournalFileOf(target)}) {
        if (Exists(taken)) throw EQDBFileError(QdbText(kExists, taken));
    }
    TQDB source;
    source.OnDemandPassword = askPassword;
    source.Open(sourcePath, TQDBOpenMode::ReadOnly);
    // The open's notice about the damage is taken and dropped, so it is not left pending on the
    // source.
    source.TakeNotice();  // the damage being salvaged
    // Read after Open, which may have asked for it through askPassword.
    std::string password = source.Password();
    // The journal's records are protected with the keys of the container they follow.
    const TSplitContainer split =
        SplitContainer(ContainerPath(sourcePath), password, [](std::string&) {});
    TSalvageReader journal(journalPath, split.Protected ? &split.Secret : nullptr);
    TQDBSalvageReport report;
    TQDB salvaged;
    // A missing target is created by a writable open.
    salvaged.Open(target);
    CopyItems(source, salvaged, report);
    // FirstUnapplied is evaluated once, before the walk starts.
    journal.ForEachChange(
        journal.FirstUnapplied(), report.SkippedBytes,
        [&](const TJournalChange& change) { Apply(journal, change, salvaged, report); });
    // The password is set after all items are added; Close then commits it together with them.
    salvaged.SetPassword(password);
    salvaged.Close();
    return report;
}
