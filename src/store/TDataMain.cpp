// Open mailboxes, the current mailbox, commits and the one-operation-at-a-time rule.
// Message operations are in TDataMainMessages.cpp.
#include "store/TDataMain.h"

#include <algorithm>

#include "app/ErrorLog.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/AttachmentFiles.h"
#include "store/BusyScope.h"
#include "store/FolderTree.h"
#include "store/IStoreView.h"

namespace {

// AskMailboxPassword and ProtectCurrentMailbox cut longer passwords to this length; for example, a
// 300-character answer keeps its first 255.
constexpr size_t kMaxPasswordLength = 255;

// Takes the part after the last '/', or the whole path when there is none, and passes it through
// RemoveExtension.
std::string MailboxCaption(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return RemoveExtension(slash == std::string::npos ? path : path.substr(slash + 1));
}

// What the engine has to tell besides failures: a journal set aside or damaged at the
// open, a rewrite put off for want of disk space.
void ReportNotice(TQDB& engine) {
    if (std::string notice = engine.TakeNotice(); !notice.empty()) ReportError(notice);
}

}  // namespace

TDataMain::TDataMain(IPrompter* prompter) : prompter_(prompter) {}

TDataMain::~TDataMain() {
    // Dropping current_ first leaves the current engine held only by its entry before every entry
    // is closed by force.
    current_.reset();
    CloseAllMailboxes();
}

void TDataMain::InstallPump(TQDB& engine) {
    // The depth tells an operation started from a window event (inside a pump) apart
    // from one nested in the running operation.
    engine.SetPump([this] {
        PumpScope scope(*this);
        if (pump_) pump_();
    });
}

bool TDataMain::OpenMailbox(const std::string& path, const std::string& label, TQDBRef& engine,
                            TQDBOpenMode mode) {
    // Cleared first, so every failing return leaves `engine` empty.
    engine.reset();
    if (cRefData* entry = refs_.Find(path)) {
        ++entry->RefCount;
        engine = entry->Engine;
        return true;
    }
    auto created = std::make_shared<TQDB>();
    // Captures this; CloseEngine clears the callback so that a closed engine outliving this module
    // calls nothing here.
    created->OnDemandPassword = [this](TQDB& q, std::string& password) {
        AskMailboxPassword(q, password);
    };
    InstallPump(*created);
    // Mailboxes commit through their journal, so a commit writes what changed.
    created->SetJournaled(true);
    // Set only for the length of Open: while opening, the engine has no file name yet, and the
    // password prompt takes its caption from this.
    opening_ = path;
    try {
        created->Open(path, mode);
    } catch (const std::exception& e) {
        opening_.clear();
        ReportError(e.what());
        return false;
    }
    opening_.clear();
    ReportNotice(*created);
    // The entry starts at one use; each later open of the same path raises it.
    refs_.Add(cRefData{path, label, 1, created});
    engine = std::move(created);
    // Only a writer finishes a cut-off move or removes leftover attachment files. Both run after
    // the entry is added, so an open of this path made meanwhile shares this engine.
    if (mode == TQDBOpenMode::ReadWrite) {
        FinishInterruptedMove(path);
        RemoveUncommittedFiles(engine->FileName());
    }
    return true;
}

// Flushes attachments, then closes. Only when both succeed are the listeners told and the
// new-files list emptied. Notices are reported either way, and the callbacks are cleared last.
bool TDataMain::CloseEngine(const TQDBRef& engine) {
    bool ok = true;
    Committed(*engine);
    try {
        FlushSavedAttachments();
    } catch (const std::exception& e) {
        ReportError(std::string("Error finalizing QDB: ") + e.what());
        ok = false;
    }
    // Gone once closed; a reader's close leaves the writer's list alone.
    const std::string file = engine->ReadOnly() ? std::string() : engine->FileName();
    try {
        engine->Close();
        if (ok) {
            Durable(*engine);
            ForgetNewFiles(file);
        }
    } catch (const std::exception& e) {
        ReportError(std::string("Error finalizing QDB: ") + e.what());
        ok = false;
    }
    ReportNotice(*engine);
    // A holder may keep the closed engine past the life of this data module.
    engine->SetPump(nullptr);
    engine->OnDemandPassword = nullptr;
    return ok;
}

// Example: with RefCount 2, the first call leaves 1 and returns true with `closed` false; the
// second removes the entry and closes. `force` ignores the count.
bool TDataMain::CloseMailbox(const TQDBRef& engine, bool force, bool* closed) {
    if (closed) *closed = false;
    cRefData* entry = engine ? refs_.FindEngine(engine.get()) : nullptr;
    if (!entry) return true;
    if (--entry->RefCount >= 1 && !force) return true;
    TQDBRef held = entry->Engine;  // the entry goes away below
    refs_.Remove(held.get());
    if (closed) *closed = true;
    if (std::any_of(busy_.begin(), busy_.end(),
                    [&](const BusyEntry& b) { return b.engine == held.get(); })) {
        // Closing in the middle of the engine's own long operation would pull the file
        // from under it: the close waits until that operation ends.
        WhenIdle([this, held] { CloseEngine(held); });
        return true;
    }
    // A deferred close returned true above before its outcome was known; here the close's own
    // result is returned.
    return CloseEngine(held);
}

// Each forced close removes the first entry, even when the engine's close is deferred, so the loop
// ends.
void TDataMain::CloseAllMailboxes() {
    while (!refs_.Empty()) {
        const TQDBRef engine = refs_.First().Engine;
        CloseMailbox(engine, true);
    }
}

bool TDataMain::SetCurrentMailbox(const std::string& path) {
    // The old mailbox is closed even when the new open then fails, which leaves no current
    // mailbox.
    if (current_) CloseCurrentMailbox();
    TQDBRef engine;
    if (!OpenMailbox(path, "DataModule", engine)) return false;
    current_ = std::move(engine);
    return true;
}

bool TDataMain::CloseCurrentMailbox() {
    if (!current_) return true;
    const TQDBRef engine = std::move(current_);
    current_.reset();
    return CloseMailbox(engine, false);
}

std::string TDataMain::CurrentMailboxFile() const {
    if (!current_) return {};
    const cRefData* entry = refs_.FindEngine(current_.get());
    // Without an entry (after a forced close, for instance) falls back to the engine's file name.
    return entry ? entry->Path : current_->FileName();
}

std::string TDataMain::PathOf(const TQDB& engine) const {
    const cRefData* entry = refs_.FindEngine(&engine);
    return entry ? entry->Path : engine.FileName();
}

int TDataMain::OpenCount(const std::string& path) const {
    const cRefData* entry = refs_.Find(path);
    return entry ? entry->RefCount : 0;
}

bool TDataMain::IsOpenElsewhere(const std::string& path) const {
    const cRefData* entry = refs_.Find(path);
    if (!entry) return false;
    // Example: opened once, as the current mailbox, gives false; a second use (RefCount 2) or an
    // entry whose engine is not current gives true.
    return entry->Engine != current_ || entry->RefCount > 1;
}

bool TDataMain::IsCurrent(const TQDB& engine) const { return current_.get() == &engine; }

bool TDataMain::CommitMailbox(TQDB& engine) {
    try {
        // The scope ends with the try block, so notices and listeners run after the engine is no
        // longer busy.
        BusyScope scope(*this, engine);
        // A message is durable only with its attachment files.
        FlushSavedAttachments();
        engine.Commit();
        // Only after a successful commit is the new-files list emptied; a failure keeps it for
        // cleanup at the next open.
        if (!engine.ReadOnly()) ForgetNewFiles(engine.FileName());
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while saving the mailbox " +
                    engine.FileName());
        return false;
    }
    ReportNotice(engine);
    Committed(engine);
    Durable(engine);
    return true;
}

void TDataMain::AskMailboxPassword(TQDB& engine, std::string& password) {
    if (!prompter_) return;
    // During OpenMailbox the engine has no file name yet, so the caption comes from opening_.
    const std::string path = engine.FileName().empty() ? opening_ : engine.FileName();
    std::string typed;
    if (!prompter_->AskText(
            MailboxCaption(path) + " - password",
            "This folder is protected by a password which you need to enter now to access it",
            typed, true)) {
        // Cancel or a null prompter leaves `password` untouched.
        return;
    }
    password = typed.substr(0, kMaxPasswordLength);
}

bool TDataMain::SetCurrentMailboxPassword(const std::string& password) {
    if (!current_) return false;
    try {
        // An EMailboxBusy from here is caught below and reported like any other failure.
        EnsureIdle(*current_);
        current_->SetPassword(password);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while setting the mailbox password.");
        return false;
    }
    // Written now: until then the file would still hold every message in plain text.
    return CommitMailbox(*current_);
}

bool TDataMain::ProtectCurrentMailbox() {
    if (!current_ || !prompter_) return false;
    const std::string caption = MailboxCaption(CurrentMailboxFile()) + " - password";
    std::string first;
    std::string second;
    if (!prompter_->AskText(caption, "Type the password that is to protect this mailbox", first,
                            true) ||
        first.empty()) {
        return false;
    }
    if (!prompter_->AskText(caption, "Type the same password again", second, true)) return false;
    if (first != second) {
        ReportError("The two passwords differ; the mailbox was left as it was.");
        return false;
    }
    // The cut to the maximum length comes after the comparison, so both answers are compared in
    // full.
    return SetCurrentMailboxPassword(first.substr(0, kMaxPasswordLength));
}

void ReportUnreadable(const TQDB& engine, const std::vector<TQDBUnreadable>& items) {
    for (const TQDBUnreadable& item : items) {
        ReportError("The message " + item.Key + " of " + engine.FileName() +
                    " cannot be read and was left out: " + item.Why);
    }
}

bool TDataMain::CompressCurrentMailbox() {
    if (!current_) return false;
    const TQDBRef engine = current_;
    try {
        BusyScope scope(*this, *engine);
        ReportUnreadable(*engine, engine->CompressAll());
        // The compression is not committed here; the mailbox goes on the uncommitted list instead.
        Uncommitted(*engine);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " happened when compressing the mailbox " +
                    engine->FileName());
        return false;
    }
    return true;
}

bool TDataMain::EmptyCurrentMailbox() {
    if (!current_ || !prompter_) return false;
    if (prompter_->Ask("Empty Mailbox confirmation",
                       "Are you certain you wish to empty this mailbox?", PromptButtons::YesNo,
                       PromptIcon::Warning) != PromptAnswer::Yes) {
        return false;
    }
    // The local copy keeps the engine alive even if current_ changes while it is being emptied.
    const TQDBRef engine = current_;
    EmptyMailbox(*engine);
    return true;
}

// Example: an operation started at pump depth 0 records 0. An event handled inside its pump runs
// at a greater pumpDepth_ and is refused, while a call nested directly in the operation sees the
// same depth and passes.
void TDataMain::EnsureIdle(const TQDB& engine) const {
    for (const BusyEntry& b : busy_) {
        if (b.engine == &engine && pumpDepth_ > b.pumpDepth) {
            throw EMailboxBusy("The mailbox " + engine.FileName() +
                               " is busy with another operation; try again when it ends");
        }
    }
}

void TDataMain::WhenIdle(std::function<void()> work) {
    if (busy_.empty()) {
        work();
        return;
    }
    // Held until RunIdleWork finds busy_ empty.
    idleWork_.push_back(std::move(work));
}

// The swap sends work queued by a running item to a fresh list that the next loop round picks up.
// The loop stops once something makes an engine busy again. A failing item is reported, and the
// rest still run.
void TDataMain::RunIdleWork() {
    while (busy_.empty() && !idleWork_.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(idleWork_);
        for (auto& w : work) {
            try {
                w();
            } catch (const std::exception& e) {
                ReportError(e.what());
            }
        }
    }
}

// Does nothing without a tree or without a node for `path`; `show` also makes the node visible.
void TDataMain::AdjustUnread(const std::string& path, int delta, bool show) {
    if (!tree_) return;
    TFolderNode* node = tree_->FindMailboxNode(path);
    if (!node) return;
    tree_->AdjustUnreadCount(*node, delta);
    if (show) tree_->MakeNodeVisible(*node);
}
