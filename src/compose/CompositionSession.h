// One composition being written: what Save, Send later, Send now and Finish later do
// with it, the checks before it is stored or sent, whether it was changed since it was
// last stored, and the answer to the question when its window closes. The window shows
// the fields and forwards the user's commands; everything decided about them lives here.
// Questions go through the prompter, so the session runs without a display.
#pragma once

#include <functional>
#include <string>

#include "compose/CompositionStore.h"
#include "compose/DraftKeeper.h"
#include "compose/cComposition.h"

class IPrompter;
class ISendQueue;
class TDataMain;

// What the session needs from the window that shows it, and what it tells it.
class ICompositionView {
  public:
    virtual ~ICompositionView() = default;
    // The fields as they stand.
    virtual cCompositionContent Content() const = 0;
    // The modified flag changed.
    virtual void ModifiedChanged(bool /*modified*/) {}
    // The composition was stored by the user's word: nothing waits to be auto-saved.
    virtual void Kept() {}
    // Send now: the composition is on its way and steps out of sight while it goes.
    virtual void SendStarting() {}
    // Send now stopped before anything was sent: the text comes back in front of the user.
    virtual void SendAbandoned() {}
    // The composition is done with: the window closes without asking.
    virtual void CloseNow() {}
};

class CompositionSession {
  public:
    // The file of the special mailbox with that picture number (npUnsent, npUnfinished),
    // asked for at each store: the folders may change while the window is open.
    using MailboxFileOf = std::function<std::string(int picture)>;

    // None of the references is owned; all must outlive the session. `marksFile` holds
    // the marks of auto-saved drafts.
    CompositionSession(TDataMain& data, IPrompter& prompter, ISendQueue& queue,
                       MailboxFileOf mailboxFile, ICompositionView& view,
                       const std::string& marksFile);

    // The window was filled anew: nothing changed yet.
    void Filled();
    // The composition edits the item `key` of the mailbox at `path`, which holds `rec`:
    // every store rewrites it.
    void EditsStoredItem(const std::string& path, const std::string& key, const cPR3Message& rec);
    // Something was typed, attached or removed.
    void NoteChange() { keeper_.Changed(); }

    bool Modified() const { return modified_; }
    // Tells the view when the flag changes.
    void SetModified(bool modified);
    const cStoredItem& Stored() const { return stored_; }

    // Stores the composition into "Unsent" (`unsent`) or "Unfinished", or rewrites its
    // item. Asks first when To is empty. Success clears the modified flag; a failure
    // (reported) keeps it.
    bool Store(bool unsent);
    void Save() { Store(false); }
    // Checks the attachments, stores into "Unsent", moves an item stored elsewhere there
    // and hands it to the send queue; then the window closes. When the move fails nothing
    // is sent and the window comes back.
    void SendNow();
    // As SendNow, without sending: the item waits in "Unsent".
    void SendLater();
    // Stores into "Unfinished" and closes.
    void FinishLater();
    // Stores what changed since the last store into "Unfinished" without asking; failures
    // are reported.
    void AutoSave();
    // The window asks to close. Unchanged, or done with: yes. Changed: the user is asked
    // whether to save; Cancel, or a save that fails, keeps it open; No gives the item
    // back what it held before any auto-save. When it may close, its mark goes.
    bool MayClose();

  private:
    bool StoreContent(bool unsent, const cCompositionContent& content);
    // Every attachment is still there; each one that is not is reported.
    static bool AttachmentsPresent(const cCompositionContent& content);
    // Moves the stored item into "Unsent" when it lies elsewhere; false when it cannot.
    bool MoveToUnsent();
    void Finish();

    TDataMain& data_;
    IPrompter& prompter_;
    ISendQueue& queue_;
    MailboxFileOf mailboxFile_;
    ICompositionView& view_;
    cDraftKeeper keeper_;
    cStoredItem stored_;
    bool modified_ = false;
    bool done_ = false;  // stored and sent or put away: closing asks nothing
};
