// The list of open mailboxes: one engine per file, shared by every user of that file.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TQDB;
using TQDBRef = std::shared_ptr<TQDB>;

// One open mailbox file.
struct cRefData {
    std::string Path;   // full path, the key of the entry (compared exactly)
    std::string Label;  // who opened it first; informational only
    int RefCount = 0;   // opens not yet matched by a close
    TQDBRef Engine;     // shared: a user may hold it after a forced close
};

// Insertion-ordered entries keyed by path. Holds no logic beyond lookups; TDataMain
// decides when entries come and go.
class cRefList {
  public:
    cRefData* Find(const std::string& path);
    const cRefData* Find(const std::string& path) const;
    cRefData* FindEngine(const TQDB* engine);
    const cRefData* FindEngine(const TQDB* engine) const;
    cRefData& Add(cRefData data);
    void Remove(const TQDB* engine);
    bool Empty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }
    cRefData& First() { return entries_.front(); }
    const std::vector<cRefData>& Entries() const { return entries_; }

  private:
    std::vector<cRefData> entries_;
};
