/*
 * Keeps each mailbox a fetch run stores into open once, found by exact path, and remembers paths
 * that failed so they are not opened again. CloseAll commits first, then closes each mailbox and
 * empties the list. The destructor calls CloseAll.
 */
#include "runs/RunMailboxes.h"

#include <algorithm>

#include "app/ErrorLog.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"

std::string SpecialMailboxFile(const std::string& mailDir, const std::string& name) {
    return AddTrailingBackslash(mailDir) + name + ".prm";
}

TRunMailboxes::~TRunMailboxes() { CloseAll(); }

TQDB* TRunMailboxes::GetQDBForFile(const std::string& path) {
    for (auto& [file, engine] : open_) {
        if (file == path) return engine.get();
    }
    // A path that failed once gives null at once, with no new attempt and no new report.
    if (Unavailable(path)) return nullptr;
    TQDBRef engine;
    // OpenMailbox reports its own failure with the engine's text.
    if (!data_.OpenMailbox(path, label_, engine) || !engine) {
        failed_.push_back(path);
        return nullptr;
    }
    open_.emplace_back(path, engine);
    return engine.get();
}

bool TRunMailboxes::Unavailable(const std::string& path) const {
    return std::find(failed_.begin(), failed_.end(), path) != failed_.end();
}

bool TRunMailboxes::CommitAll() {
    bool ok = true;
    // CommitMailbox comes before `&& ok`, so every mailbox is still committed after an earlier
    // failure.
    for (auto& entry : open_) ok = data_.CommitMailbox(*entry.second) && ok;
    return ok;
}

bool TRunMailboxes::CloseAll() {
    bool ok = CommitAll();
    for (auto& entry : open_) {
        try {
            ok = data_.CloseMailbox(entry.second) && ok;
        } catch (const std::exception& e) {
            ReportError(QuoteFailure(e.what()) + " has occured while closing open mailboxes.");
            ok = false;
        }
    }
    // Cleared even after failures, so a second CloseAll finds nothing to close.
    open_.clear();
    return ok;
}
