/*
 * Tracks, for one composition, whether something changed since the last store, what the item held
 * by the user's word, and whether an auto-save has overwritten that. AutoSave writes only into the
 * "Unfinished" mailbox through StoreComposition, then records a section named by the item's key in
 * an INI marks file; Kept and Closed remove that section again. At start TakeRecoveredDrafts reads
 * the sections left behind and deletes the file, and RecoveredDraftsText turns them into the
 * notice shown to the user.
 */
#include "compose/DraftKeeper.h"

#include <filesystem>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"

namespace {

// Paths are compared in weakly canonical form, so "dir/./Unfinished" and "dir/Unfinished" match;
// if either form cannot be built, the strings are compared as they are.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return a == b;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return ec ? a == b : ca == cb;
}

}  // namespace

cDraftKeeper::cDraftKeeper(TDataMain& data, std::string marksFile)
    : data_(data), marksFile_(std::move(marksFile)) {}

void cDraftKeeper::Kept(const cStoredItem& item, const cPR3Message& rec) {
    // With no stored item, kept_ stays empty, and Discard then deletes what an auto-save added
    // instead of restoring anything.
    kept_ = item.StoredInMailbox ? std::optional<cPR3Message>(rec) : std::nullopt;
    autoSaved_ = false;
    pending_ = false;
    // After a store by the user's word the item holds nothing unstored, so its mark goes.
    Unmark();
}

bool cDraftKeeper::AutoSave(cStoredItem& item, const std::string& unfinishedPath,
                            const cPR3Message& rec) {
    if (!pending_ || unfinishedPath.empty()) return false;
    // An item in another mailbox, such as "Unsent", is left alone; this returns false without any
    // report.
    if (item.StoredInMailbox && !SamePath(item.MailboxPath, unfinishedPath)) return false;
    // A failed store leaves pending_ set, so the next call tries again.
    if (!StoreComposition(data_, item, unfinishedPath, rec)) return false;
    pending_ = false;
    autoSaved_ = true;
    // The mark is written only after the store, so it names the key the item has now.
    Mark(item, rec.Subject);
    return true;
}

void cDraftKeeper::Discard(cStoredItem& item) {
    if (!autoSaved_ || !item.StoredInMailbox) return;
    // Rewrites the item with the kept record when there is one, else deletes it; a failure leaves
    // autoSaved_ set.
    const bool undone = kept_ ? StoreComposition(data_, item, item.MailboxPath, *kept_)
                              : DeleteComposition(data_, item);
    if (undone) autoSaved_ = false;
}

void cDraftKeeper::Closed() { Unmark(); }

void cDraftKeeper::Mark(const cStoredItem& item, const std::string& subject) {
    try {
        IniFile marks(marksFile_);
        // When the item was added again under a new key, the old section is erased, so each keeper
        // leaves at most one mark.
        if (!markedKey_.empty() && markedKey_ != item.Key) marks.EraseSection(markedKey_);
        marks.WriteString(item.Key, "Mailbox", item.MailboxPath);
        marks.WriteString(item.Key, "Subject", subject);
        marks.UpdateFile();
        markedKey_ = item.Key;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while marking an auto-saved message.");
    }
}

void cDraftKeeper::Unmark() {
    // With nothing marked the file is not touched.
    if (markedKey_.empty()) return;
    try {
        IniFile marks(marksFile_);
        marks.EraseSection(markedKey_);
        marks.UpdateFile();
        // Cleared only after the file was written; a failure keeps markedKey_, so a later Unmark
        // tries again.
        markedKey_.clear();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while marking an auto-saved message.");
    }
}

std::vector<cRecoveredDraft> TakeRecoveredDrafts(const std::string& marksFile) {
    std::vector<cRecoveredDraft> drafts;
    std::error_code ec;
    // No marks file means no drafts and no report.
    if (!std::filesystem::exists(marksFile, ec)) return drafts;
    try {
        const IniFile marks(marksFile);
        // Each section becomes one draft; a missing value reads as an empty string.
        for (const std::string& key : marks.ReadSections()) {
            drafts.push_back(
                {marks.ReadString(key, "Mailbox", ""), key, marks.ReadString(key, "Subject", "")});
        }
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while looking for recovered messages.");
    }
    // The file is removed even after a read failure, so the same marks are not reported at the
    // next start.
    std::filesystem::remove(marksFile, ec);
    return drafts;
}

std::string DraftMarksFile() { return Locations().AppDir + "PR35_Drafts.ini"; }

std::string RecoveredDraftsText(const std::vector<cRecoveredDraft>& drafts) {
    if (drafts.empty()) return std::string();
    std::string text = drafts.size() == 1
                           ? "Post Rider ended while a message was being written. What had been "
                             "written was saved in \"Unfinished\":\n"
                           : "Post Rider ended while messages were being written. What had been "
                             "written was saved in \"Unfinished\":\n";
    for (const cRecoveredDraft& draft : drafts) {
        // Each subject follows on a line of its own; an empty subject reads "(no subject)".
        text += "\n" + (draft.Subject.empty() ? std::string("(no subject)") : draft.Subject);
    }
    return text;
}
