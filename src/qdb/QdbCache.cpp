/*
 * Least-recently-used byte cache: byUse_ holds entries most recent first and byKey_ maps each key
 * to its list node, so lookup, move-to-front and removal need no search. Both containers must
 * always hold the same keys. Add evicts from the list's back until the new bytes fit; stats_
 * counts bytes held, requests, hits and evictions.
 */
#include "qdb/QdbCache.h"

void TCacheList::Add(const std::string& key, std::string_view bytes) {
    // With capacity 100 a 100-byte item is refused; a key already held is neither replaced nor
    // moved to the front.
    if (bytes.size() >= capacity_ || byKey_.count(key) != 0) return;
    // Capacity 100, 90 held, adding 30: back entries go until at most 70 remain held.
    while (stats_.BytesHeld + bytes.size() > capacity_ && !byUse_.empty()) {
        stats_.BytesHeld -= byUse_.back().Bytes.size();
        byKey_.erase(byUse_.back().Key);
        byUse_.pop_back();
        ++stats_.Evictions;
    }
    byUse_.push_front(TCache{key, std::string(bytes)});
    byKey_.emplace(key, byUse_.begin());
    stats_.BytesHeld += bytes.size();
    ++stats_.Requests;
}

bool TCacheList::Lookup(const std::string& key, std::string& out) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) return false;
    // splice moves the node without invalidating the iterator stored in byKey_.
    byUse_.splice(byUse_.begin(), byUse_, found->second);
    out = found->second->Bytes;
    ++stats_.Requests;
    ++stats_.Hits;
    return true;
}

void TCacheList::Remove(const std::string& key) {
    auto found = byKey_.find(key);
    if (found == byKey_.end()) return;
    stats_.BytesHeld -= found->second->Bytes.size();
    byUse_.erase(found->second);
    byKey_.erase(found);
}

void TCacheList::Clear() {
    byUse_.clear();
    byKey_.clear();
    // Requests, hits and evictions are kept; only the held bytes are reset.
    stats_.BytesHeld = 0;
}
