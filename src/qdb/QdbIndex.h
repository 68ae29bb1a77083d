// The in-memory index of an open database and its stored form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qdb/TQDB.h"

// Orders keys by bytes; without case sensitivity ASCII letters compare as lower case.
// The user's locale never plays a part, so the order is the same on every machine.
int CompareKeys(std::string_view a, std::string_view b, bool caseSensitive);

// Entries kept in ascending key order, searched by bisection. They are held in chunks of
// at most 2 * kChunkEntries, so an insert or erase moves at most one chunk's entries (and
// the chunk starts behind it are recounted lazily): adding to a large list costs about as
// much as adding to a small one.
class TIndexList {
  public:
    static constexpr size_t kChunkEntries = 256;

    void SetCaseSensitive(bool on) { caseSensitive_ = on; }
    bool CaseSensitive() const { return caseSensitive_; }
    size_t Count() const { return count_; }
    const TQDBEntryInfo& At(size_t position) const;
    TQDBEntryInfo& At(size_t position);
    // Every entry in ascending order (a copy).
    std::vector<TQDBEntryInfo> Entries() const;
    // Calls f(entry) for every entry, ascending or descending.
    template <typename F>
    void ForEach(F f, bool descending = false) const {
        if (!descending) {
            for (const auto& chunk : chunks_) {
                for (const auto& entry : chunk) f(entry);
            }
            return;
        }
        for (auto c = chunks_.rbegin(); c != chunks_.rend(); ++c) {
            for (auto e = c->rbegin(); e != c->rend(); ++e) f(*e);
        }
    }

    // Position of the first key that compares equal, or where the key would be inserted.
    size_t LowerBound(std::string_view key) const;
    bool Find(std::string_view key, size_t& position) const;
    // Inserts at the sorted place and returns the position. Throws EQDBIndexError
    // ("Duplicate keys are not allowed") or EQDBListError when the list is full.
    size_t Insert(std::string key, TIndex index);
    // Inserts after any equal keys (loading keeps whatever the file holds).
    void InsertKeepingEqual(std::string key, TIndex index);
    void Append(std::string key, TIndex index);
    void Erase(size_t position);
    void Reverse();
    // Sorts (stably) when the entries are not in ascending order, as in a file whose
    // order came from another key comparison.
    void EnsureSorted();
    void Clear();
    void Reserve(size_t) {}

  private:
    using TChunk = std::vector<TQDBEntryInfo>;
    struct TPlace {
        size_t Chunk = 0;
        size_t Offset = 0;
    };
    bool Less(const TQDBEntryInfo& a, const TQDBEntryInfo& b) const;
    // The chunk where `key` belongs: the first whose last key is not below it (or, with
    // `after`, above it); the last chunk when every key is below.
    size_t ChunkFor(std::string_view key, bool after) const;
    size_t StartOf(size_t chunk) const;
    TPlace Locate(size_t position) const;
    // Inserts at `offset` of `chunk`, splitting a full chunk; returns the position.
    size_t InsertAt(size_t chunk, size_t offset, TQDBEntryInfo entry);
    void Rebuild(std::vector<TQDBEntryInfo> all);

    std::vector<TChunk> chunks_;
    mutable std::vector<size_t> starts_;  // position of each chunk's first entry
    mutable size_t startsValid_ = 0;      // starts_[0 .. startsValid_) are right
    size_t count_ = 0;
    bool caseSensitive_ = false;
};

// Reads an index section into the two lists (emptied first). Throws EQDBIndexError with
// "The file <path> is not a valid QDB file" when a count, key or entry passes the end of
// the section, or "Not enough memory to extend the index to <path>"; both lists are empty
// then.
void LoadIndex(std::string_view section, TIndexList& internal, TIndexList& ordinary,
               const std::string& path);
// The index section: N, the internal entries, then the ordinary ones, each group in
// descending key order.
std::string WriteIndex(const TIndexList& internal, const TIndexList& ordinary);
