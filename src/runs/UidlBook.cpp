#include "runs/UidlBook.h"

#include "app/AtomicFile.h"
#include "app/LogFile.h"

void TUidlBook::Load(const std::string& path) {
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

std::vector<std::string> TUidlBook::Result(bool prune) const {
    std::vector<std::string> kept;
    kept.reserve(order_.size());
    for (const std::string& uid : order_) {
        if (!prune || seen_.count(uid)) kept.push_back(uid);
    }
    return kept;
}

void TUidlBook::Save(const std::string& path, bool prune) const {
    std::string text;
    for (const std::string& uid : Result(prune)) text += uid + "\r\n";
    WriteFileAtomically(path, text, 0600);
}
