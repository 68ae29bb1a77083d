/*
 * Keeps the set of account and id pairs whose deletion awaits the server's confirmation, in a file
 * that several processes may update. Load merges the file into memory; Add, Remove and
 * RemoveAccount change the set and mark the account as decided here; Save rewrites the file from a
 * fresh read, taking pairs from memory only for touched accounts.
 */
#include "runs/PendingDeletions.h"

#include <cerrno>
#include <cstdio>

#include "app/AtomicFile.h"
#include "app/LogFile.h"
#include "runs/FetchLock.h"

TPendingDeletions::TEntries TPendingDeletions::Read(const std::string& path) {
    bool found = false;
    const std::string text = ReadFileIfExists(path, found);
    TEntries entries;
    for (const std::string& line : SplitLines(text)) {
        // Ids never hold a tab; an account name may.
        const size_t tab = line.rfind('\t');
        // Lines without a tab, or with nothing after it, are dropped.
        if (tab != std::string::npos && tab + 1 < line.size()) {
            entries.insert({line.substr(0, tab), line.substr(tab + 1)});
        }
    }
    return entries;
}

void TPendingDeletions::Load(const std::string& path) {
    // merge adds only the pairs not already in memory.
    entries_.merge(Read(path));
    loaded_ = true;
}

bool TPendingDeletions::Any(const std::string& account) const {
    // Pairs sort by account, then id, and the empty id sorts first, so lower_bound lands on the
    // account's first pair.
    auto it = entries_.lower_bound({account, std::string()});
    return it != entries_.end() && it->first == account;
}

void TPendingDeletions::RemoveAccount(const std::string& account) {
    auto it = entries_.lower_bound({account, std::string()});
    while (it != entries_.end() && it->first == account) it = entries_.erase(it);
    // The account is marked even when it had no pairs, so Save drops the file's pairs for it.
    touched_.insert(account);
}

void TPendingDeletions::Save(const std::string& path) const {
    UpdateListFile(path, [&] {
        TEntries all;
        for (const auto& entry : Read(path)) {
            if (!touched_.count(entry.first)) all.insert(entry);
        }
        for (const auto& entry : entries_) {
            if (touched_.count(entry.first)) all.insert(entry);
        }
        if (all.empty()) {
            // With nothing pending the file is deleted; a file that is already missing is not an
            // error.
            if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
                throw EFileError("Cannot remove " + path);
            }
            return;
        }
        std::string text;
        for (const auto& [account, uid] : all) text += account + '\t' + uid + "\r\n";
        WriteFileAtomically(path, text, 0600);
    });
}
