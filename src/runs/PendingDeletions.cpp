#include "runs/PendingDeletions.h"

#include <cerrno>
#include <cstdio>

#include "app/AtomicFile.h"
#include "app/LogFile.h"

void TPendingDeletions::Load(const std::string& path) {
    bool found = false;
    const std::string text = ReadFileIfExists(path, found);
    for (const std::string& line : SplitLines(text)) {
        // Ids never hold a tab; an account name may.
        const size_t tab = line.rfind('\t');
        if (tab != std::string::npos && tab + 1 < line.size()) {
            Add(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    loaded_ = true;
}

bool TPendingDeletions::Any(const std::string& account) const {
    auto it = entries_.lower_bound({account, std::string()});
    return it != entries_.end() && it->first == account;
}

void TPendingDeletions::RemoveAccount(const std::string& account) {
    auto it = entries_.lower_bound({account, std::string()});
    while (it != entries_.end() && it->first == account) it = entries_.erase(it);
}

void TPendingDeletions::Save(const std::string& path) const {
    if (entries_.empty()) {
        if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
            throw EFileError("Cannot remove " + path);
        }
        return;
    }
    std::string text;
    for (const auto& [account, uid] : entries_) text += account + '\t' + uid + "\r\n";
    WriteFileAtomically(path, text, 0600);
}
