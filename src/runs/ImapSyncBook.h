// What each IMAP folder of each account has given ("imapState.dat"): one line a folder,
// "account<TAB>folder<TAB>UIDVALIDITY<TAB>last UID<TAB>known UIDs<TAB>UIDs to remove",
// the sets written as UID sets ("4:9,12"), lines ended by CR LF.
//
// The last UID and the known UIDs above it name the messages a fetch has handled: stored
// (and committed) or left on purpose. The UIDs to remove are messages stored and committed
// whose removal from the server is not confirmed yet; the next fetch removes them before
// anything else. A line is written only after the mailbox commit that holds its messages,
// so a restart neither loses nor stores again what was committed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TImapFolderBook {
    uint32_t UidValidity = 0;
    uint32_t LastUid = 0;
    std::set<uint32_t> Known;  // handled UIDs above LastUid (a message before them was not)
    std::set<uint32_t> PendingRemoval;

    bool Handled(uint32_t uid) const { return uid <= LastUid || Known.count(uid) != 0; }
    // Takes the folder's UIDVALIDITY: when it differs from the one kept, every UID kept
    // means nothing any more and is forgotten. True when it changed so.
    bool AdoptValidity(uint32_t validity);
    // Moves LastUid over the known UIDs that follow it among `serverUids` (every UID the
    // server has above the old LastUid, in order), so the known set stays small.
    void Advance(const std::vector<uint32_t>& serverUids);
};

class TImapSyncBook {
  public:
    // Reads the file when it exists (again: the folders of accounts this book has not
    // changed are read anew); a missing file is an empty book. Throws EFileError.
    void Load(const std::string& path);
    bool Loaded() const { return loaded_; }

    // The folder's entry (a new, empty one when there is none); the account's entries
    // are this book's to write from now on.
    TImapFolderBook& Folder(const std::string& account, const std::string& folder);

    // Replaces the file atomically; the entries of accounts this book never changed are
    // taken from the file as it is now. Throws EFileError.
    void Save(const std::string& path) const;

  private:
    using TKey = std::pair<std::string, std::string>;
    using TEntries = std::map<TKey, TImapFolderBook>;
    static TEntries Read(const std::string& path);
    bool loaded_ = false;
    TEntries entries_;
    std::set<std::string> touched_;
};
