// The journal beside a container: committed changes appended and flushed at each commit,
// replayed when the container is opened, and folded into it now and then.
// docs/formats/qdb-journal.md describes the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qdb/QdbFiles.h"
#include "qdb/QdbJournalCodec.h"
#include "qdb/TQDB.h"

// What a journal checks to know that it follows a container: the container's size and a
// CRC-32 of every byte outside the data section's payload (header, index section).
struct TContainerId {
    int64_t Size = 0;
    uint32_t Check = 0;
    bool operator==(const TContainerId&) const = default;
};

// The identity of the container open at `fd`. Throws EQDBFileError.
TContainerId ReadContainerId(int fd, const std::string& path);

// One committed change found in the journal.
struct TJournalChange {
    bool Deleted = false;
    std::string Key;
    TIndex Index;            // where the payload goes in the data section (put only)
    int64_t PayloadPos = 0;  // where the payload lies in the journal (put only)
};

class TJournal {
  public:
    // Reads the journal of `containerPath`, if any, and keeps the changes it committed
    // after `id`. A journal left by a fold into `id` is dropped; one that follows another
    // container is renamed aside (read-only: only ignored) and `notice` tells so. A torn
    // tail is ignored and cut off before the next record is written. A damaged record
    // that valid records follow ends the replay too, but a writable open first keeps a
    // copy of the whole journal beside it (".damaged", numbered) and `notice` names it.
    // `secret` (null when unprotected) deciphers a protected container's journal; a sealed
    // record whose MAC does not hold ends the replay like a damaged one, and `notice` tells
    // so. Throws EQDBFileError.
    void Open(const std::string& containerPath, const TContainerId& id, const TQDBSecret* secret,
              bool writable, std::string& notice);
    void Close();
    const std::vector<TJournalChange>& Replayed() const { return replayed_; }
    void ForgetReplayed() { replayed_.clear(); }
    // Committed data-section size of the last commit (-1 when none was replayed).
    int64_t ReplayedDataSize() const { return replayedDataSize_; }
    bool Exists() const { return static_cast<bool>(fd_); }
    int Fd() const { return fd_.get(); }
    int64_t Size() const { return end_; }
    const TContainerId& Follows() const { return follows_; }

    // Appends a record (not yet flushed); returns where its payload lies. Throws
    // EQDBFileError; the journal then stays as it was before the call.
    int64_t Put(const std::string& key, const TIndex& index, std::string_view payload);
    void Delete(const std::string& key);
    // Appends the commit record and flushes the journal.
    void Commit(int64_t dataSize);
    // Reads (and deciphers) a payload written by Put or replayed. False on a failed read.
    bool ReadPayload(int64_t pos, size_t size, std::string& out) const;
    // Records that the journal is being folded into the container `into`, and flushes.
    void MarkFolded(const TContainerId& into);
    // After the fold: the journal is removed; the next record starts a new one that
    // follows `id`, sealed with `secret` (null when unprotected).
    void Restart(const TContainerId& id, const TQDBSecret* secret);

  private:
    void Append(const char (&tag)[4], std::string body, size_t cipherFields);
    void EnsureFile();
    // Collects the committed changes (applied by the engine); returns where it stopped.
    int64_t Replay(int64_t fileSize, const TContainerId& id, bool& folded);
    void KeepDamaged(int64_t stop, std::string& notice);
    std::string CopyAside() const;
    void SetAside(std::string& notice);
    std::string path_;
    std::string containerPath_;
    TFd fd_;
    int64_t end_ = 0;       // where the next record goes
    int64_t fileSize_ = 0;  // bytes on disk (past end_ only after a torn tail)
    bool created_ = false;  // made since the last flush: its folder needs a flush too
    bool altered_ = false;  // replay ended at a sealed record whose MAC did not hold
    bool writable_ = false;
    TJournalCodec codec_;
    std::string header_;  // the header's bytes, which a sealed record's MAC covers
    TContainerId follows_;
    std::vector<TJournalChange> replayed_;
    int64_t replayedDataSize_ = -1;
};
