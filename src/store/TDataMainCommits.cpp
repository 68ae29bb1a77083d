// The list of mailboxes with changes not yet committed, and committing them.
#include <algorithm>

#include "qdb/TQDB.h"
#include "store/TDataMain.h"

void TDataMain::Uncommitted(const TQDB& engine) {
    if (std::find(uncommitted_.begin(), uncommitted_.end(), &engine) == uncommitted_.end()) {
        uncommitted_.push_back(&engine);
    }
    // Told at every change, not only the first: the window's delay counts from the last.
    if (onUncommitted_) onUncommitted_();
}

void TDataMain::Committed(const TQDB& engine) {
    uncommitted_.erase(std::remove(uncommitted_.begin(), uncommitted_.end(), &engine),
                       uncommitted_.end());
}

int TDataMain::AddCommitListener(std::function<void(const TQDB&)> listener) {
    commitListeners_.emplace_back(++nextListenerId_, std::move(listener));
    return nextListenerId_;
}

void TDataMain::RemoveCommitListener(int id) {
    std::erase_if(commitListeners_, [id](const auto& entry) { return entry.first == id; });
}

void TDataMain::Durable(const TQDB& engine) {
    // A copy: a listener may remove itself.
    const auto listeners = commitListeners_;
    for (const auto& entry : listeners) entry.second(engine);
}

bool TDataMain::CommitUncommitted() {
    bool waiting = false;
    const std::vector<const TQDB*> pending = uncommitted_;
    for (const TQDB* engine : pending) {
        const cRefData* entry = refs_.FindEngine(engine);
        if (!entry) {
            // Closed meanwhile (the close wrote it): only the address is left to compare.
            uncommitted_.erase(std::remove(uncommitted_.begin(), uncommitted_.end(), engine),
                               uncommitted_.end());
            continue;
        }
        const bool busy = std::any_of(busy_.begin(), busy_.end(),
                                      [&](const BusyEntry& b) { return b.engine == engine; });
        if (busy) {
            waiting = true;  // its own operation is running: the next call commits it
            continue;
        }
        const TQDBRef held = entry->Engine;
        // A failure is reported once; the next change puts the mailbox back on the list.
        if (!CommitMailbox(*held)) Committed(*held);
    }
    return !waiting;
}
