// The in-memory index of an open database and its stored form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qdb/TQDB.h"

// Orders keys by bytes; without case sensitivity ASCII letters compare as lower case.
// The user's locale never plays a part, so the order is the same on every machine.
int CompareKeys(std::string_view a, std::string_view b, bool caseSensitive);

// Entries kept in ascending key order, searched by bisection.
class TIndexList {
  public:
    void SetCaseSensitive(bool on) { caseSensitive_ = on; }
    bool CaseSensitive() const { return caseSensitive_; }
    size_t Count() const { return entries_.size(); }
    const TQDBEntryInfo& At(size_t position) const { return entries_[position]; }
    TQDBEntryInfo& At(size_t position) { return entries_[position]; }
    const std::vector<TQDBEntryInfo>& Entries() const { return entries_; }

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
    void Clear() { entries_.clear(); }
    void Reserve(size_t n) { entries_.reserve(n); }

  private:
    bool Less(const TQDBEntryInfo& a, const TQDBEntryInfo& b) const;
    std::vector<TQDBEntryInfo> entries_;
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
