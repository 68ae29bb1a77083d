/*
 * Implements TIndexList as a vector of sorted chunks plus a lazily filled table of each chunk's
 * first position. A lookup first picks a chunk by comparing the key with each chunk's last key,
 * then bisects inside that chunk. Inserts go through InsertAt, which splits a chunk once it
 * reaches twice kChunkEntries, and Erase drops chunks that become empty, so no chunk stays empty;
 * ChunkFor relies on this. An edit to chunk k lowers startsValid_ to k + 1, because only the
 * starts after k move, and StartOf and Locate recompute them on demand. Append and Rebuild pack
 * entries into chunks of kChunkEntries without checking order.
 */
#include <algorithm>

#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbIndex.h"

using namespace qdbf;

bool TIndexList::Less(const TQDBEntryInfo& a, const TQDBEntryInfo& b) const {
    return CompareKeys(a.Key, b.Key, caseSensitive_) < 0;
}

// Extends the valid prefix of starts_ just far enough to cover `chunk`; each start is the previous
// start plus the previous chunk's size. Example: chunk sizes 256, 300 and 10 give starts 0, 256
// and 556. When an emptied chunk is erased, its successor takes over both its index and its start,
// so the valid prefix stays right.
size_t TIndexList::StartOf(size_t chunk) const {
    starts_.resize(chunks_.size());
    for (; startsValid_ <= chunk && startsValid_ < chunks_.size(); ++startsValid_) {
        size_t i = startsValid_;
        starts_[i] = i == 0 ? 0 : starts_[i - 1] + chunks_[i - 1].size();
    }
    return starts_[chunk];
}

// Requires position < Count(). upper_bound finds the first chunk that starts beyond the position,
// so the chunk before it holds the entry. With starts 0 and 256, position 256 lands in chunk 1 at
// offset 0, and position 255 lands in chunk 0 at offset 255.
TIndexList::TPlace TIndexList::Locate(size_t position) const {
    if (chunks_.empty()) return {};
    StartOf(chunks_.size() - 1);
    auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
    size_t chunk = static_cast<size_t>(it - starts_.begin()) - 1;
    return {chunk, position - starts_[chunk]};
}

const TQDBEntryInfo& TIndexList::At(size_t position) const {
    TPlace place = Locate(position);
    return chunks_[place.Chunk][place.Offset];
}

TQDBEntryInfo& TIndexList::At(size_t position) {
    TPlace place = Locate(position);
    return chunks_[place.Chunk][place.Offset];
}

std::vector<TQDBEntryInfo> TIndexList::Entries() const {
    std::vector<TQDBEntryInfo> all;
    all.reserve(count_);
    ForEach([&all](const TQDBEntryInfo& e) { all.push_back(e); });
    return all;
}

// partition_point needs the chunks' last keys in ascending order, which the sorted list gives, and
// back() needs every chunk to be non-empty. The clamp sends a key above every stored key to the
// last chunk, at whose end it belongs.
size_t TIndexList::ChunkFor(std::string_view key, bool after) const {
    auto it = std::partition_point(chunks_.begin(), chunks_.end(), [&](const TChunk& chunk) {
        int order = CompareKeys(chunk.back().Key, key, caseSensitive_);
        return after ? order <= 0 : order < 0;
    });
    size_t chunk = static_cast<size_t>(it - chunks_.begin());
    return std::min(chunk, chunks_.size() - 1);
}

size_t TIndexList::LowerBound(std::string_view key) const {
    if (chunks_.empty()) return 0;
    size_t chunk = ChunkFor(key, false);
    const TChunk& entries = chunks_[chunk];
    // Every chunk before the chosen one ends below `key`, so the first entry not below it lies in
    // this chunk or just past its end.
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [this](const TQDBEntryInfo& e, std::string_view k) {
                                   return CompareKeys(e.Key, k, caseSensitive_) < 0;
                               });
    return StartOf(chunk) + static_cast<size_t>(it - entries.begin());
}

bool TIndexList::Find(std::string_view key, size_t& position) const {
    position = LowerBound(key);
    return position < count_ && CompareKeys(At(position).Key, key, caseSensitive_) == 0;
}

size_t TIndexList::InsertAt(size_t chunk, size_t offset, TQDBEntryInfo entry) {
    if (chunks_.empty()) chunks_.emplace_back();
    TChunk& target = chunks_[chunk];
    target.insert(target.begin() + static_cast<ptrdiff_t>(offset), std::move(entry));
    ++count_;
    // An insert does not move the start of `chunk` itself; only the starts of later chunks shift.
    startsValid_ = std::min(startsValid_, chunk + 1);
    // At 512 entries the chunk splits into two of 256. The returned position stays right even if
    // the new entry moved into the upper half, because that half starts 256 after this chunk.
    if (target.size() >= 2 * kChunkEntries) {
        TChunk upper(std::make_move_iterator(target.begin() + kChunkEntries),
                     std::make_move_iterator(target.end()));
        target.resize(kChunkEntries);
        chunks_.insert(chunks_.begin() + static_cast<ptrdiff_t>(chunk) + 1, std::move(upper));
    }
    return StartOf(chunk) + offset;
}

size_t TIndexList::Insert(std::string key, TIndex index) {
    size_t position = 0;
    // Duplicates are judged by the list's own comparison: without case sensitivity, "Key" is
    // refused when "KEY" already exists.
    if (Find(key, position)) throw EQDBIndexError(qdbmsg::kDuplicate);
    if (count_ >= kMaxEntries) throw EQDBListError(qdbmsg::kOutOfBounds);
    if (chunks_.empty()) return InsertAt(0, 0, TQDBEntryInfo{std::move(key), index});
    size_t chunk = ChunkFor(key, false);
    // LowerBound chose this same chunk, so subtracting its start turns the absolute position into
    // an offset inside the chunk.
    return InsertAt(chunk, position - StartOf(chunk), TQDBEntryInfo{std::move(key), index});
}

void TIndexList::InsertKeepingEqual(std::string key, TIndex index) {
    if (chunks_.empty()) {
        InsertAt(0, 0, TQDBEntryInfo{std::move(key), index});
        return;
    }
    // With `after`, the chosen chunk is the first whose last key is above `key`, so equal keys in
    // earlier chunks stay in front. upper_bound then places the entry after any equal keys within
    // the chunk. No duplicate or size check is made.
    size_t chunk = ChunkFor(key, true);
    TQDBEntryInfo entry{std::move(key), index};
    const TChunk& entries = chunks_[chunk];
    auto it = std::upper_bound(
        entries.begin(), entries.end(), entry,
        [this](const TQDBEntryInfo& a, const TQDBEntryInfo& b) { return Less(a, b); });
    InsertAt(chunk, static_cast<size_t>(it - entries.begin()), std::move(entry));
}

void TIndexList::Append(std::string key, TIndex index) {
    // The caller must add keys in the order wanted. starts_ needs no update, since a new last
    // chunk or a longer last chunk moves no existing start.
    if (chunks_.empty() || chunks_.back().size() >= kChunkEntries) chunks_.emplace_back();
    chunks_.back().push_back(TQDBEntryInfo{std::move(key), index});
    ++count_;
}

void TIndexList::Erase(size_t position) {
    TPlace place = Locate(position);
    TChunk& chunk = chunks_[place.Chunk];
    chunk.erase(chunk.begin() + static_cast<ptrdiff_t>(place.Offset));
    --count_;
    startsValid_ = std::min(startsValid_, place.Chunk + 1);
    // Chunks are never merged, so after many erases some can hold few entries. Removing an emptied
    // chunk keeps ChunkFor's back() valid.
    if (chunk.empty()) chunks_.erase(chunks_.begin() + static_cast<ptrdiff_t>(place.Chunk));
}

void TIndexList::Reverse() {
    std::reverse(chunks_.begin(), chunks_.end());
    for (auto& chunk : chunks_) std::reverse(chunk.begin(), chunk.end());
    // Every chunk start changes, so all of them are recomputed on next use.
    startsValid_ = 0;
}

void TIndexList::EnsureSorted() {
    auto less = [this](const TQDBEntryInfo& a, const TQDBEntryInfo& b) { return Less(a, b); };
    bool sorted = true;
    const TQDBEntryInfo* previous = nullptr;
    ForEach([&](const TQDBEntryInfo& e) {
        // Only neighbours are compared, so equal keys next to each other still count as sorted.
        if (previous && less(e, *previous)) sorted = false;
        previous = &e;
    });
    if (sorted) return;
    std::vector<TQDBEntryInfo> all = Entries();
    // stable_sort keeps entries with equal keys in their existing relative order.
    std::stable_sort(all.begin(), all.end(), less);
    Rebuild(std::move(all));
}

// Packs entries into full chunks of kChunkEntries; `all` must already be in the order wanted.
void TIndexList::Rebuild(std::vector<TQDBEntryInfo> all) {
    Clear();
    for (auto& entry : all) Append(std::move(entry.Key), entry.Index);
}

void TIndexList::Clear() {
    chunks_.clear();
    starts_.clear();
    startsValid_ = 0;
    count_ = 0;
}
