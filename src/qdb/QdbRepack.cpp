// Compressing a whole container: every item is read, then written once, compressed, one
// after the other into a fresh data section. Nothing is written in place, so entries that
// a damaged index lets overlap each get a copy of their own and never overwrite each
// other; an item that cannot be read is left out and named.
#include "qdb/QdbCompress.h"
#include "qdb/QdbEngine.h"
#include "qdb/QdbFiles.h"

using namespace qdbf;

// The bytes to store for `entry`: its stored payload when already compressed (once it is
// known to expand), else the item compressed. Throws when the item cannot be read.
std::string TQDB::TImpl::CompressedPayload(const TQDBEntryInfo& entry) const {
    if ((entry.Index.Flags & kFlagCompressed) == 0)
        return CompressPayload(ReadPayload(entry.Index));
    if (!InDataSection(entry.Index)) NotValid();
    std::string raw(size_t(entry.Index.Size), '\0');
    if (!ReadAt(data.get(), raw.data(), raw.size(), dataBase + entry.Index.Offset)) NotValid();
    try {
        ExpandPayload(raw);
    } catch (const ECorruptPayload&) {
        NotValid();
    }
    return raw;
}

std::vector<TQDBUnreadable> TQDB::TImpl::RepackCompressed() {
    OwnData();  // every payload in one file, read where its entry says
    TFd packed = CreateWorkingFile(fileName);
    std::vector<TQDBUnreadable> dropped;
    struct TPlaced {
        TIndexList* list;
        size_t position;
        TIndex index;
    };
    std::vector<TPlaced> placed;
    std::vector<std::pair<TIndexList*, size_t>> bad;
    int64_t at = 0;
    size_t done = 0;
    // The window breathes every tenth of the work.
    const size_t pumpEvery = (internal.Count() + ordinary.Count()) / 10 + 1;
    for (TIndexList* list : {&internal, &ordinary}) {
        const bool compress = list == &ordinary;
        for (size_t i = 0; i < list->Count(); ++i) {
            const TQDBEntryInfo& entry = list->At(i);
            std::string payload;
            try {
                if (compress) {
                    payload = CompressedPayload(entry);
                } else {
                    payload = ReadPayload(entry.Index);
                    if (entry.Index.Flags & kFlagCompressed) payload = CompressPayload(payload);
                }
            } catch (const EQDBError& e) {
                dropped.push_back({entry.Key, e.what()});
                bad.emplace_back(list, i);
                continue;
            } catch (const ECorruptPayload& e) {
                dropped.push_back({entry.Key, e.what()});
                bad.emplace_back(list, i);
                continue;
            }
            if (at + int64_t(payload.size()) > kMaxDataSize) {
                throw EQDBFileError(QdbText(qdbmsg::kCannotExtend, fileName));
            }
            if (!WriteAt(packed.get(), payload.data(), payload.size(), at)) {
                ThrowQdbFileError(errno, fileName);
            }
            TIndex moved = entry.Index;
            moved.Offset = static_cast<int32_t>(at);
            moved.Size = static_cast<int32_t>(payload.size());
            if (compress) moved.Flags |= kFlagCompressed;
            placed.push_back({list, i, moved});
            at += int64_t(payload.size());
            if (++done % pumpEvery == 0 && pump) pump();
        }
    }
    // Entries change only once every payload has its new place.
    for (const TPlaced& p : placed) p.list->At(p.position).Index = p.index;
    // From the back, so each position still names its entry.
    for (auto it = bad.rbegin(); it != bad.rend(); ++it) {
        cache.Remove(it->first->At(it->second).Key);
        it->first->Erase(it->second);
    }
    data = std::move(packed);
    dataBase = 0;
    dataShared = false;
    dataSize = at;
    foldNeeded = true;
    Changed();
    SetCurrent(std::min(current, ordinary.Count() > 0 ? ordinary.Count() - 1 : 0));
    return dropped;
}
