#include "runs/UidlBook.h"

#include "app/AtomicFile.h"
#include "app/LogFile.h"
#include "runs/FetchLock.h"

void TUidlBook::Load(const std::string& path) {
    // Read again at each account: what another process added meanwhile is taken in.
    bool found = false;
    const std::string text = ReadFileIfExists(path, found);
    for (const std::string& line : SplitLines(text)) {
        if (!line.empty()) AddKnown(line);
    }
    loaded_ = true;
}

void TUidlBook::AddKnown(const std::string& uid) {
    if (known_.insert(uid).second) order_.push_back(uid);
}

void TUidlBook::Forget(const std::string& uid) {
    held_.erase(uid);
    if (known_.erase(uid)) std::erase(order_, uid);
}

std::vector<std::string> TUidlBook::Result(bool prune) const {
    std::vector<std::string> kept;
    kept.reserve(order_.size());
    for (const std::string& uid : order_) {
        if (held_.count(uid)) continue;
        if (!prune || seen_.count(uid)) kept.push_back(uid);
    }
    return kept;
}

void TUidlBook::Save(const std::string& path, bool prune) const {
    UpdateListFile(path, [&] {
        std::string text;
        for (const std::string& uid : Result(prune)) text += uid + "\r\n";
        // Ids another process wrote since this book last read the file (a fetch of
        // another account) stay: this book never knew them, so never chose to forget them.
        bool found = false;
        for (const std::string& line : SplitLines(ReadFileIfExists(path, found))) {
            if (!line.empty() && !known_.count(line)) text += line + "\r\n";
        }
        WriteFileAtomically(path, text, 0600);
    });
}
