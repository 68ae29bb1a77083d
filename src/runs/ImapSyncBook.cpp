/*
 * Keeps per-folder IMAP fetch progress in memory and in a tab-separated file that other processes
 * share. Read parses the file; Load merges it without overriding accounts already touched; Folder
 * hands out an entry and marks its account as owned by this book. Save rereads the file inside
 * UpdateListFile and writes this book's entries only for touched accounts, keeping the file's
 * lines for every other account.
 */
#include "runs/ImapSyncBook.h"

#include <algorithm>

#include "app/AtomicFile.h"
#include "app/LogFile.h"
#include "runs/FetchLock.h"
#include "transport/ImapCommands.h"
#include "transport/ImapResponses.h"

namespace {

// Far more than a folder's messages; a set past it in the file is damage.
constexpr size_t kMaxSetSize = 10000000;

// Every tab splits, and empty fields are kept: "a\t\tb" gives three fields, and a line with no tab
// gives one.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    return fields;
}

std::set<uint32_t> SetOf(const std::string& text) {
    const auto uids = ParseUidSet(text, kMaxSetSize);
    // When ParseUidSet yields nothing, the set is empty rather than an error.
    return uids ? std::set<uint32_t>(uids->begin(), uids->end()) : std::set<uint32_t>();
}

std::string TextOf(const std::set<uint32_t>& uids) {
    return UidSetText(std::vector<uint32_t>(uids.begin(), uids.end()));
}

uint32_t Number(const std::string& text) { return NumberOr(text, 0); }

}  // namespace

bool TImapFolderBook::AdoptValidity(uint32_t validity) {
    // The same validity keeps everything. Any other resets the whole entry, and only a nonzero old
    // value counts as a change: 0 to 5 returns false, while 5 to 7 returns true with LastUid,
    // Known and PendingRemoval cleared.
    if (validity == UidValidity) return false;
    const bool changed = UidValidity != 0;
    *this = TImapFolderBook{};
    UidValidity = validity;
    return changed;
}

void TImapFolderBook::Advance(const std::vector<uint32_t>& serverUids) {
    // serverUids must be ascending. Example: LastUid 3, Known {4,5,7}, server 4,5,6,7: LastUid
    // becomes 5, stops at 6, and the erase leaves Known {7}.
    for (uint32_t uid : serverUids) {
        if (uid <= LastUid) continue;
        if (!Known.count(uid)) break;
        LastUid = uid;
    }
    Known.erase(Known.begin(), Known.upper_bound(LastUid));
}

TImapSyncBook::TEntries TImapSyncBook::Read(const std::string& path) {
    bool found = false;
    TEntries entries;
    for (const std::string& line : SplitLines(ReadFileIfExists(path, found))) {
        const std::vector<std::string> f = Fields(line);
        // Lines with another field count are skipped; for a repeated folder key the later line
        // wins, since all four fields are reassigned.
        if (f.size() != 6) continue;
        TImapFolderBook& book = entries[{f[0], f[1]}];
        book.UidValidity = Number(f[2]);
        book.LastUid = Number(f[3]);
        book.Known = SetOf(f[4]);
        book.PendingRemoval = SetOf(f[5]);
    }
    return entries;
}

void TImapSyncBook::Load(const std::string& path) {
    for (auto& [key, book] : Read(path))
        if (!touched_.count(key.first)) entries_[key] = std::move(book);
    loaded_ = true;
}

TImapFolderBook& TImapSyncBook::Folder(const std::string& account, const std::string& folder) {
    touched_.insert(account);
    return entries_[{account, folder}];
}

void TImapSyncBook::Save(const std::string& path) const {
    UpdateListFile(path, [&] {
        TEntries all;
        for (auto& [key, book] : Read(path))
            if (!touched_.count(key.first)) all[key] = std::move(book);
        for (const auto& [key, book] : entries_)
            if (touched_.count(key.first)) all[key] = book;
        std::string text;
        for (const auto& [key, b] : all) {
            text += key.first + '\t' + key.second + '\t' + std::to_string(b.UidValidity) + '\t' +
                    std::to_string(b.LastUid) + '\t' + TextOf(b.Known) + '\t' +
                    TextOf(b.PendingRemoval) + "\r\n";
        }
        WriteFileAtomically(path, text, 0600);
    });
}
