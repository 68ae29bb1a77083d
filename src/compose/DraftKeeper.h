// Keeping what is being written safe from a crash. An open composition is stored now and
// then without the user's word ("auto-saved") as its own item in "Unfinished": the item
// "Save" writes, made by the first store of either kind. A mark in a small file of the
// settings folder names every auto-saved item until its window closes normally; a mark
// found at the next start means the program ended while the window was open, and the
// draft it names was recovered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compose/CompositionStore.h"
#include "store/cPR3Message.h"

class TDataMain;

class cDraftKeeper {
  public:
    // How long after a change the window auto-saves.
    static constexpr int kAutoSaveDelayMs = 30000;

    // `data` (not owned) outlives the keeper; `marksFile` holds the marks.
    cDraftKeeper(TDataMain& data, std::string marksFile);

    // Something was typed, attached or removed since the last store.
    void Changed() { pending_ = true; }
    // The window was filled anew: nothing typed yet.
    void Unchanged() { pending_ = false; }
    bool Pending() const { return pending_; }
    // The item holds `rec` by the user's word: the window was opened on a stored item, or
    // the user stored it (Save, Send, Finish later, Yes on closing). A discard restores it.
    void Kept(const cStoredItem& item, const cPR3Message& rec);
    // Stores `rec` as the composition's item when something changed since the last store:
    // added to "Unfinished" (`unfinishedPath`) when there is no item yet, else rewritten.
    // An item of another mailbox is left alone (an item of "Unsent" must never go out
    // half-written). Marks the item. Failures are reported by the data module.
    bool AutoSave(cStoredItem& item, const std::string& unfinishedPath, const cPR3Message& rec);
    // The user closed the window without saving: an item that only an auto-save made is
    // deleted, one that held something before gets that back.
    void Discard(cStoredItem& item);
    // The window closes normally: its mark goes.
    void Closed();

  private:
    void Mark(const cStoredItem& item, const std::string& subject);
    void Unmark();

    TDataMain& data_;
    std::string marksFile_;
    bool pending_ = false;
    bool autoSaved_ = false;           // the item holds what the user has not stored
    std::optional<cPR3Message> kept_;  // what it held by the user's word
    std::string markedKey_;
};

// A draft auto-saved by a window that never closed.
struct cRecoveredDraft {
    std::string MailboxPath;
    std::string Key;
    std::string Subject;
};

// The marks left in `marksFile` by windows that never closed; the file is removed.
std::vector<cRecoveredDraft> TakeRecoveredDrafts(const std::string& marksFile);

// The marks file of the current settings folder.
std::string DraftMarksFile();

// What the program says at start about recovered drafts; empty for none.
std::string RecoveredDraftsText(const std::vector<cRecoveredDraft>& drafts);
