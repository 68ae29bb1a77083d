// The state of an open database, shared by the engine's source files (TQDB.cpp: items
// and opening; QdbEngineData.cpp: payloads, the journal and the fold).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qdb/QdbCache.h"
#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbIndex.h"
#include "qdb/QdbJournal.h"
#include "qdb/QdbSeal.h"
#include "qdb/TQDB.h"

class TQDB::TImpl {
  public:
    std::string fileName;   // the container file: a symbolic link's target
    std::string givenName;  // the full path the database was opened by
    bool open = false;
    bool readOnly = false;
    bool compression = false;
    std::string password;
    std::string committedPassword;  // the password the container on disk is protected with
    // The sealed keys of `sealPassword`, derived once: those the container was read with,
    // or those made (with a fresh salt) for a new password at its first fold.
    std::optional<TSealKeys> sealKeys;
    std::string sealPassword;
    bool modified = false;  // the index working file is behind the index in memory
    bool stale = false;     // the container (and its journal) is behind the memory
    size_t current = 0;
    std::string currentKey;
    TIndexList internal;
    TIndexList ordinary;
    TCacheList cache{qdbf::kDefaultCacheSize};
    TFd data;
    int64_t dataBase = 0;  // where the data section starts in `data`
    int64_t dataSize = 0;
    bool dataShared = false;  // `data` is the opened container: never written
    int64_t baseSize = 0;     // bytes of the data section that the shared container holds
    TFd index;
    int64_t indexBase = 0;  // where the index section starts in `index`
    int64_t indexSize = 0;
    std::function<void()> pump;
    bool createdByOpen = false;  // the open under way made the container

    // Journal: while the data is shared, payloads written since the fold lie in the
    // journal only; `extents` finds the latest one at each offset and `writes` keeps
    // every one in order for the fold.
    struct TExtent {
        int64_t Pos = 0;
        int32_t Size = 0;
    };
    bool journaled = false;
    bool foldNeeded = false;    // the next commit rewrites the container (compress, pack)
    bool idleFold = false;      // the next commit folds the journal if it can (idle close)
    int64_t foldRetrySize = 0;  // after a fold failed: the journal size to try again at
    TJournal journal;
    TFd lock;
    std::map<int32_t, TExtent> extents;
    std::vector<std::pair<int32_t, TExtent>> writes;
    int64_t containerSize = 0;
    std::chrono::steady_clock::time_point lastCommit;
    std::string notice;

    [[noreturn]] void NotValid() const {
        throw EQDBFileError(QdbText(qdbmsg::kNotValid, fileName));
    }
    void RequireOpen() const {
        if (!open) throw EQDBNoFile(qdbmsg::kNoFile);
    }
    void RequireItems() const {
        RequireOpen();
        if (ordinary.Count() == 0) throw EQDBNoData(QdbText(qdbmsg::kEmpty, fileName));
    }
    void RequireWritable() const {
        RequireOpen();
        if (readOnly) throw EQDBReadOnly(QdbText(qdbmsg::kReadOnly, fileName));
    }
    void SetCurrent(size_t position) {
        current = position;
        currentKey = position < ordinary.Count() ? ordinary.At(position).Key : std::string();
    }
    void Changed() { modified = stale = true; }
    bool InDataSection(const TIndex& at) const {
        return at.Offset >= 0 && at.Size >= 0 && int64_t{at.Offset} + at.Size <= dataSize;
    }

    // QdbEngineData.cpp
    // The plain bytes of a payload; with `limit`, at most that many (an uncompressed
    // payload is then read only that far).
    std::string ReadPayload(const TIndex& at, size_t limit = SIZE_MAX) const;
    void OwnData();
    // Offset of a new payload of n bytes at the end of the data section.
    int32_t AppendOffset(size_t n) const;
    // Writes the payload of `key` where `at` says, and into the journal.
    void StorePayload(const std::string& key, const TIndex& at, std::string_view payload);
    void JournalDelete(const std::string& key);
    void WriteIndexFile();
    void Commit();
    void Fold();
    void TryFold(int64_t threshold);
    // The keys the next fold seals with; null when there is no password.
    const TSealKeys* SealKeys();
    void RewriteSealed();
    void OpenJournal(const TContainerId& id, const TQDBSecret* secret);
    void ReplayJournal();
    bool IdleLongEnough() const;

    // TQDB.cpp
    void OpenFile(const std::string& path, bool readOnlyMode,
                  const std::function<void(std::string&)>& ask);
    bool MarkedCaseSensitive() const;
    void Reset();

    // QdbRepack.cpp
    std::string CompressedPayload(const TQDBEntryInfo& entry) const;
    std::vector<TQDBUnreadable> RepackCompressed();
};
