// The item cache: plain copies of recently read or written items, up to a byte budget,
// the least recently used evicted first. Keys are compared exactly (the stored key).
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qdb/TQDB.h"

class TCacheList {
  public:
    explicit TCacheList(size_t capacity) : capacity_(capacity) {}
    size_t Capacity() const { return capacity_; }
    // Takes effect for later additions; what is held stays until evicted.
    void SetCapacity(size_t bytes) { capacity_ = bytes; }
    // Keeps a copy unless it is not smaller than the capacity or the key is held already.
    void Add(const std::string& key, std::string_view bytes);
    // Copies the held bytes into `out` and marks them used; false when not held.
    bool Lookup(const std::string& key, std::string& out);
    void Remove(const std::string& key);
    void Clear();
    const TQDBCacheStats& Stats() const { return stats_; }

  private:
    struct TCache {
        std::string Key;
        std::string Bytes;
    };
    size_t capacity_;
    std::list<TCache> byUse_;  // most recently used first
    std::unordered_map<std::string, std::list<TCache>::iterator> byKey_;
    TQDBCacheStats stats_;
};
