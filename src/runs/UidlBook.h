// The unique ids of messages already downloaded from servers that keep them
// ("popUIDL.dat"): plain text, one id a line, lines ended by CR LF, one list for all
// accounts. Ids are compared exactly: servers may tell ids apart by letter case.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class TUidlBook {
  public:
    // Reads the file when it exists (again: adds the ids not known yet); a missing file
    // is an empty list. Throws EFileError when it cannot be read.
    void Load(const std::string& path);
    bool Loaded() const { return loaded_; }

    bool Known(const std::string& uid) const { return known_.count(uid) != 0; }
    // A message handled in this run: known from now on.
    void AddKnown(const std::string& uid);
    // An id listed by a server in this run.
    void AddSeen(const std::string& uid) { seen_.insert(uid); }
    // A known id whose message is stored but not yet committed: left out of the file
    // until Release, so that the file never names a message the disk does not hold.
    void HoldBack(const std::string& uid) { held_.insert(uid); }
    void Release(const std::string& uid) { held_.erase(uid); }
    // A held id whose message could not be stored after all: not known any more.
    void Forget(const std::string& uid);

    // The list to keep: every known id not held back, or with `prune` only those that
    // the servers listed in this run, in the order they became known.
    std::vector<std::string> Result(bool prune) const;
    // Replaces the file atomically with Result(prune) and the ids another process wrote
    // into it since it was read. Throws EFileError.
    void Save(const std::string& path, bool prune) const;

  private:
    bool loaded_ = false;
    std::vector<std::string> order_;
    std::unordered_set<std::string> known_;
    std::unordered_set<std::string> seen_;
    std::unordered_set<std::string> held_;
};
