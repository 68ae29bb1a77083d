/*
 * Carries out the commands of a composition window against the data module, the prompter and the
 * send queue. Every store by the user's word goes through StoreContent: it asks when To is empty,
 * builds the record from the view's fields and the accounts, files it with StoreComposition, and
 * then tells the draft keeper and the view that this version is kept. Send now and Send later
 * check the attachments and store into "Unsent" before moving an item that lies elsewhere. stored_
 * is shared with the keeper, which rewrites or undoes the same item on auto-save and closing.
 * Finish sets done_, so MayClose asks nothing afterwards.
 */
#include "compose/CompositionSession.h"

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "compose/SendQueue.h"
#include "personal/cAccounts.h"
#include "store/FolderNode.h"
#include "store/TDataMain.h"

namespace {

// Built anew at each call from the files the current locations name, so each store reads the
// accounts as they stand then.
cAccounts Accounts() { return cAccounts(Locations().AccountsFile, Locations().OptionsFile); }

}  // namespace

CompositionSession::CompositionSession(TDataMain& data, IPrompter& prompter, ISendQueue& queue,
                                       MailboxFileOf mailboxFile, ICompositionView& view,
                                       const std::string& marksFile)
    : data_(data),
      prompter_(prompter),
      queue_(queue),
      mailboxFile_(std::move(mailboxFile)),
      view_(view),
      keeper_(data, marksFile) {}

void CompositionSession::Filled() {
    // SetModified notifies the view only if the flag was set; Unchanged clears the pending change,
    // so text filled in by the program is never auto-saved.
    SetModified(false);
    keeper_.Unchanged();
}

void CompositionSession::EditsStoredItem(const std::string& path, const std::string& key,
                                         const cPR3Message& rec) {
    // With the item recorded, later stores rewrite it instead of adding one; Kept makes `rec` what
    // a discard on closing restores.
    stored_ = {true, path, key};
    keeper_.Kept(stored_, rec);
}

void CompositionSession::SetModified(bool modified) {
    // Returning early means the view hears of real changes only, even when every keystroke sets
    // the flag again.
    if (modified == modified_) return;
    modified_ = modified;
    view_.ModifiedChanged(modified);
}

bool CompositionSession::Store(bool unsent) { return StoreContent(unsent, view_.Content()); }

bool CompositionSession::StoreContent(bool unsent, const cCompositionContent& content) {
    // Any answer but Yes, including a closed prompt, stops before anything is written and leaves
    // the modified flag set.
    if (content.To.empty() &&
        prompter_.Ask("No destination",
                      "The \"To\" field is empty, are you certain you wish to continue?",
                      PromptButtons::YesNo, PromptIcon::Warning) != PromptAnswer::Yes) {
        return false;
    }
    // Used only for a first store: an item already stored is always rewritten in its own mailbox,
    // so Store(true) on an item of "Unfinished" leaves it there until MoveToUnsent.
    const std::string target = mailboxFile_(unsent ? npUnsent : npUnfinished);
    const cPR3Message rec = BuildMessageFromComposition(content, Accounts());
    // On failure stored_, the modified flag and the keeper's pending change all stay, so a later
    // auto-save or store tries again.
    if (!StoreComposition(data_, stored_, target, rec)) return false;
    SetModified(false);
    // From now on a No on closing restores this version, not the one the window opened with, and
    // the crash mark is removed.
    keeper_.Kept(stored_, rec);
    view_.Kept();
    return true;
}

bool CompositionSession::AttachmentsPresent(const cCompositionContent& content) {
    // Every missing file gets a report of its own before the single false.
    const std::vector<std::string> missing = MissingAttachments(content.Attachments);
    for (const std::string& path : missing) {
        ReportError("The attachment \"" + path + "\" no longer exists; the message was not sent.");
    }
    return missing.empty();
}

bool CompositionSession::MoveToUnsent() {
    const std::string unsent = mailboxFile_(npUnsent);
    // The paths are compared as strings.
    if (stored_.MailboxPath == unsent) return true;
    // Only the path changes on success; the key is kept as it was, and later stores rewrite the
    // item in "Unsent".
    if (!data_.MoveSingleMessage(stored_.MailboxPath, unsent, true, stored_.Key)) return false;
    stored_.MailboxPath = unsent;
    return true;
}

void CompositionSession::SendNow() {
    const cCompositionContent content = view_.Content();
    // Attachments are checked before storing, so a missing file stores nothing new; either failure
    // leaves the window open with nothing sent.
    if (!AttachmentsPresent(content) || !StoreContent(true, content)) return;
    // The item is already stored at this point; a failed move brings the window back with the
    // stored item where it lay.
    view_.SendStarting();
    if (!MoveToUnsent()) {
        view_.SendAbandoned();
        return;
    }
    // The queue gets the mailbox and key, so it sends what was just stored.
    queue_.SendStoredMessage(stored_.MailboxPath, stored_.Key);
    Finish();
}

void CompositionSession::SendLater() {
    const cCompositionContent content = view_.Content();
    if (!AttachmentsPresent(content) || !StoreContent(true, content)) return;
    MoveToUnsent();  // a failure is reported; the item stays stored where it was
    Finish();
}

void CompositionSession::FinishLater() {
    // The window closes only after a successful store.
    if (Store(false)) Finish();
}

void CompositionSession::Finish() {
    done_ = true;
    view_.CloseNow();
}

void CompositionSession::AutoSave() {
    // Both flags must hold: the modified flag and a change the keeper has not yet stored.
    if (!modified_ || !keeper_.Pending()) return;
    try {
        // Exceptions from building the record or from the keeper are reported here instead of
        // leaving AutoSave.
        keeper_.AutoSave(stored_, mailboxFile_(npUnfinished),
                         BuildMessageFromComposition(view_.Content(), Accounts()));
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

bool CompositionSession::MayClose() {
    if (!done_ && modified_) {
        const PromptAnswer answer = prompter_.Ask(
            "Close confirmation", "The message has been modified, would you like to save?",
            PromptButtons::YesNoCancel, PromptIcon::Question);
        // Store can itself prompt about an empty To; a No there counts as a failed save and keeps
        // the window open.
        if (answer == PromptAnswer::Cancel || (answer == PromptAnswer::Yes && !Store(false))) {
            return false;
        }
        // Discard acts only when an auto-save overwrote the item; if undoing fails, the window
        // still closes.
        if (answer == PromptAnswer::No) keeper_.Discard(stored_);
    }
    // Reached on every path that allows closing, so the mark is removed even when nothing was
    // changed.
    keeper_.Closed();
    return true;
}
