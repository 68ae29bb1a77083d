// Payloads of an open database, its journal, and the fold that rewrites the container.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "qdb/QdbCompress.h"
#include "qdb/QdbContainer.h"
#include "qdb/QdbEngine.h"
#include "qdb/QdbJournalFormat.h"

using namespace qdbf;

std::string TQDB::TImpl::ReadPayload(const TIndex& at, size_t limit) const {
    if (!InDataSection(at)) NotValid();
    const bool compressed = (at.Flags & kFlagCompressed) != 0;
    const size_t size = compressed ? size_t(at.Size) : std::min(size_t(at.Size), limit);
    std::string raw;
    auto extent = extents.find(at.Offset);
    if (extent != extents.end() && at.Size <= extent->second.Size) {
        if (!journal.ReadPayload(extent->second.Pos, size, raw)) NotValid();
    } else {
        if (dataShared && int64_t{at.Offset} + at.Size > baseSize) NotValid();
        raw.assign(size, '\0');
        if (!ReadAt(data.get(), raw.data(), raw.size(), dataBase + at.Offset)) NotValid();
    }
    if (!compressed) return raw;
    try {
        std::string plain = ExpandPayload(raw);
        if (plain.size() > limit) plain.resize(limit);
        return plain;
    } catch (const ECorruptPayload&) {
        NotValid();
    } catch (const std::bad_alloc&) {
        throw EQDBNoCompress(qdbmsg::kNoCompressMemory);
    }
}

// The first change that cannot go to the journal alone copies the data section out of
// the opened container (with what the journal holds), so reading a mailbox never costs
// a copy and the container is never written in place.
void TQDB::TImpl::OwnData() {
    if (!dataShared) return;
    TFd working = CreateWorkingFile(fileName);
    if (!CopyRange(data.get(), dataBase, working.get(), 0, baseSize)) {
        ThrowQdbFileError(errno, fileName);
    }
    for (const auto& [offset, extent] : writes) {
        if (!CopyRange(journal.Fd(), extent.Pos, working.get(), offset, extent.Size)) {
            ThrowQdbFileError(errno, fileName);
        }
    }
    data = std::move(working);
    dataBase = 0;
    dataShared = false;
    extents.clear();
    writes.clear();
}

int32_t TQDB::TImpl::AppendOffset(size_t n) const {
    if (dataSize + int64_t(n) > kMaxDataSize) {
        throw EQDBFileError(QdbText(qdbmsg::kCannotExtend, fileName));
    }
    return static_cast<int32_t>(dataSize);
}

void TQDB::TImpl::StorePayload(const std::string& key, const TIndex& at, std::string_view payload) {
    const bool toJournal = journaled && !foldNeeded;
    if (!toJournal || !dataShared) {
        OwnData();
        if (!WriteAt(data.get(), payload.data(), payload.size(), dataBase + at.Offset)) {
            ThrowQdbFileError(errno, fileName);
        }
    }
    if (toJournal) {
        int64_t pos = journal.Put(key, at, payload);
        if (dataShared) {
            TExtent extent{pos, at.Size};
            extents[at.Offset] = extent;
            writes.emplace_back(at.Offset, extent);
        }
    }
    dataSize = std::max(dataSize, int64_t{at.Offset} + at.Size);
}

void TQDB::TImpl::JournalDelete(const std::string& key) {
    if (journaled && !foldNeeded) journal.Delete(key);
}

void TQDB::TImpl::WriteIndexFile() {
    std::string bytes = WriteIndex(internal, ordinary);
    TFd saved = CreateWorkingFile(fileName);
    if (!WriteAt(saved.get(), bytes.data(), bytes.size(), 0)) ThrowQdbFileError(errno, fileName);
    index = std::move(saved);
    indexBase = 0;
    indexSize = int64_t(bytes.size());
    modified = false;
}

bool TQDB::TImpl::IdleLongEnough() const {
    return std::chrono::steady_clock::now() - lastCommit >=
           std::chrono::seconds(qdbj::kIdleFoldSeconds);
}

void TQDB::TImpl::Commit() {
    RequireOpen();
    if (readOnly) return;
    if (!journaled) {
        if (modified) WriteIndexFile();
        if (stale || foldNeeded || journal.Exists()) Fold();
        return;
    }
    const int64_t threshold = std::clamp(containerSize / 4, qdbj::kMinFoldSize, qdbj::kMaxFoldSize);
    const bool foldWanted =
        idleFold || (stale && journal.Size() > std::max(threshold, foldRetrySize));
    idleFold = false;
    if (foldNeeded || password != committedPassword) {
        Fold();
    } else if (stale || foldWanted) {
        if (stale) journal.Commit(dataSize);
        stale = false;
        if (foldWanted && journal.Exists()) TryFold(threshold);
    } else {
        return;
    }
    lastCommit = std::chrono::steady_clock::now();
}

// A fold asked for by the journal's size or an idle close is no part of the commit: the
// changes are safe in the journal already. One that cannot be written (a full disk) is
// told and tried again once the journal has grown by another threshold.
void TQDB::TImpl::TryFold(int64_t threshold) {
    try {
        Fold();
    } catch (const EQDBError& e) {
        foldRetrySize = journal.Size() + threshold;
        AddNotice(notice, QdbText(qdbmsg::kFoldFailed, givenName) + e.what() +
                              QdbText(qdbmsg::kFoldLater, JournalFileOf(fileName)));
    }
}

// Rewrites the container with everything in memory (one atomic replacement), then drops
// the journal: it records the new container's identity first, so a crash between the two
// steps leaves a journal that is known to be folded already.
void TQDB::TImpl::Fold() {
    if (modified) WriteIndexFile();
    const TSealKeys* seal = SealKeys();
    if (dataShared && seal) OwnData();  // a sealed container is written whole, never patched
    TAssembleHooks hooks;
    if (dataShared) {
        hooks.SourceSize = baseSize;
        hooks.Patch = [this](int out, int64_t dataStart) {
            for (const auto& [offset, extent] : writes) {
                if (!CopyRange(journal.Fd(), extent.Pos, out, dataStart + offset, extent.Size)) {
                    return false;
                }
            }
            return true;
        };
    }
    hooks.IndexBase = indexBase;
    TContainerId id;
    hooks.BeforeRename = [this, &id](int out) {
        id = ReadContainerId(out, fileName);
        journal.MarkFolded(id);
    };
    TFd fresh = AssembleContainer(fileName, seal, data.get(), dataBase, dataSize, index.get(),
                                  indexSize, hooks);
    committedPassword = password;
    stale = foldNeeded = false;
    foldRetrySize = 0;
    containerSize = id.Size;
    TQDBSecret secret;
    if (seal) secret.Seal = *seal;
    journal.Restart(id, seal ? &secret : nullptr);
    extents.clear();
    writes.clear();
    if ((journaled || dataShared) && password.empty()) {
        data = TFd(::dup(fresh.get()));
        if (!data) ThrowQdbFileError(errno, fileName);
        dataBase = int64_t(kTagSize + kIntSize);
        baseSize = dataSize;
        dataShared = true;
        // The old container's file is let go of: it is read no more.
        index = TFd(::dup(fresh.get()));
        if (!index) ThrowQdbFileError(errno, fileName);
        indexBase = dataBase + dataSize + int64_t(kTagSize + kIntSize);
    }
    lock = std::move(fresh);
}

const TSealKeys* TQDB::TImpl::SealKeys() {
    if (password.empty()) return nullptr;
    if (!sealKeys || sealPassword != password) {
        sealKeys = NewSealKeys(password);
        sealPassword = password;
    }
    return &*sealKeys;
}

// A container in the scrambled form of older files is rewritten sealed as soon as its
// password is known. When that cannot be written now (a full disk), the mailbox still
// opens: every commit folds (nothing goes to the journal) until one succeeds.
void TQDB::TImpl::RewriteSealed() {
    foldNeeded = stale = true;
    try {
        Fold();
    } catch (const EQDBError&) {
        // the next commit or the close tries again and reports
    }
}

void TQDB::TImpl::OpenJournal(const TContainerId& id, const TQDBSecret* secret) {
    journal.Open(fileName, id, secret, !readOnly, notice);
    containerSize = id.Size;
    baseSize = dataSize;
    lastCommit = std::chrono::steady_clock::now();
}

// Applies the committed changes of the journal to the index (and, when the data is a
// private copy, to the data); a payload that lies outside what a data section can hold
// makes the container invalid, like a bad index entry.
void TQDB::TImpl::ReplayJournal() {
    std::string payload;
    for (const TJournalChange& change : journal.Replayed()) {
        size_t position = 0;
        bool found = ordinary.Find(change.Key, position);
        if (change.Deleted) {
            if (found) ordinary.Erase(position);
            continue;
        }
        const TIndex& at = change.Index;
        if (at.Offset < 0 || at.Size < 0 || int64_t{at.Offset} + at.Size > kMaxDataSize) NotValid();
        if (dataShared) {
            TExtent extent{change.PayloadPos, at.Size};
            extents[at.Offset] = extent;
            writes.emplace_back(at.Offset, extent);
        } else if (!journal.ReadPayload(change.PayloadPos, size_t(at.Size), payload) ||
                   !WriteAt(data.get(), payload.data(), payload.size(), dataBase + at.Offset)) {
            ThrowQdbFileError(errno, fileName);
        }
        dataSize = std::max(dataSize, int64_t{at.Offset} + at.Size);
        if (found) {
            ordinary.At(position).Index = at;
        } else {
            ordinary.Insert(change.Key, at);
        }
    }
    dataSize = std::max(dataSize, journal.ReplayedDataSize());
    if (!journal.Replayed().empty()) modified = true;
    journal.ForgetReplayed();
}
