/*
 * Keeps open-mailbox entries in a vector and finds them by linear search, either on the exact path
 * or on the engine pointer. Add and Remove change the vector, so pointers and references returned
 * earlier may no longer point at valid entries.
 */
#include "store/cRefList.h"

#include <algorithm>

cRefData* cRefList::Find(const std::string& path) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const cRefData& d) { return d.Path == path; });
    return it == entries_.end() ? nullptr : &*it;
}

const cRefData* cRefList::Find(const std::string& path) const {
    // The const overload reuses the non-const search and modifies nothing.
    return const_cast<cRefList*>(this)->Find(path);
}

cRefData* cRefList::FindEngine(const TQDB* engine) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const cRefData& d) { return d.Engine.get() == engine; });
    return it == entries_.end() ? nullptr : &*it;
}

const cRefData* cRefList::FindEngine(const TQDB* engine) const {
    return const_cast<cRefList*>(this)->FindEngine(engine);
}

cRefData& cRefList::Add(cRefData data) {
    entries_.push_back(std::move(data));
    return entries_.back();
}

void cRefList::Remove(const TQDB* engine) {
    // Removes every entry holding that engine, and removes nothing when no entry holds it.
    std::erase_if(entries_, [&](const cRefData& d) { return d.Engine.get() == engine; });
}
