// Messages stored by a fetch and marked for deletion on a server that has not yet
// confirmed the deletion ("popPending.dat"): one "account<TAB>id" a line, lines ended by
// CR LF. The list is written after the stored messages are committed and before QUIT,
// so a fetch cut off between the two finds these messages still on the server, knows
// them for stored, and deletes them without storing them again.
#pragma once

#include <set>
#include <string>
#include <utility>

class TPendingDeletions {
  public:
    // Reads the file when it exists (again: adds what is not in the list yet); a missing
    // file is an empty list. Throws EFileError when it cannot be read.
    void Load(const std::string& path);
    bool Loaded() const { return loaded_; }

    bool Any(const std::string& account) const;
    bool Pending(const std::string& account, const std::string& uid) const {
        return entries_.count({account, uid}) != 0;
    }
    void Add(const std::string& account, const std::string& uid) {
        entries_.insert({account, uid});
        touched_.insert(account);
    }
    void Remove(const std::string& account, const std::string& uid) {
        entries_.erase({account, uid});
        touched_.insert(account);
    }
    // Forgets every id of the account (its server has applied every deletion asked).
    void RemoveAccount(const std::string& account);

    // Replaces the file atomically, or removes it when the list is empty. The entries of
    // the accounts this list never changed are taken from the file as it is now (another
    // process fetching another account may have changed them). Throws EFileError.
    void Save(const std::string& path) const;

  private:
    bool loaded_ = false;
    using TEntries = std::set<std::pair<std::string, std::string>>;
    static TEntries Read(const std::string& path);
    TEntries entries_;
    std::set<std::string> touched_;  // accounts whose entries this list decides
};
