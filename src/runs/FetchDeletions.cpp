// What makes a fetch cut off after its commit resumable: the ids of the messages it
// stored are on disk before the server is told to apply its deletions, so the next
// fetch neither stores them again nor loses them.
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "qdb/TQDB.h"
#include "runs/FetchRun.h"
#include "runs/FetchRunState.h"
#include "runs/ImapSyncBook.h"
#include "runs/PendingDeletions.h"
#include "runs/RunLog.h"
#include "runs/UidlBook.h"
#include "transport/TZavPOP.h"

namespace {
// The line above each error of a fetch in the error log.
constexpr char kErrorOrigin[] = "Error during mail check:";
}  // namespace

void TFetchRun::LoadPendingDeletions() {
    if (pendingBlocked_) return;
    try {
        pending_->Load(Locations().PendingDeletionsFile);
    } catch (const std::exception& e) {
        // Saving over a list that could not be read would forget what it holds.
        pendingBlocked_ = true;
        log_->AddError(QuoteFailure(e.what()) + " has occured while reading " +
                           Locations().PendingDeletionsFile,
                       kErrorOrigin);
    }
}

bool TFetchRun::DeleteFromServer(uint32_t n, std::string uid) {
    if (!account_->Settings.LeaveMailOnServer && pending_->Loaded()) {
        if (uid.empty()) uid = pop_->GetUidl(n);
        if (!pop_->Connected()) return false;
        if (!uid.empty()) account_->DeletedIds.push_back(uid);
    }
    return pop_->Dele(n);
}

void TFetchRun::SaveIdsBeforeQuit() {
    for (const std::string& uid : account_->DeletedIds) pending_->Add(account_->Name, uid);
    SaveFetchedRecords(true, !account_->DeletedIds.empty());
}

void TFetchRun::RecordCommitted(const TQDB& box) {
    bool uids = false;
    bool pending = false;
    bool imapBook = false;
    std::erase_if(uncommittedStores_, [&](const TUncommittedStore& store) {
        if (store.Box != &box) return false;
        const TFetchedRecord& record = store.Record;
        if (record.Mark == TFetchedMark::KnownId) {
            uids_->Release(record.Uid);
            uids = true;
        } else if (record.Mark == TFetchedMark::PendingDeletion) {
            pending_->Add(store.Account, record.Uid);
            pending = true;
        } else if (record.Mark == TFetchedMark::ImapUid) {
            TImapFolderBook& book = imapBook_->Folder(store.Account, record.Folder);
            book.Known.insert(record.ImapUid);
            if (record.Remove) book.PendingRemoval.insert(record.ImapUid);
            imapBook = true;
        }
        return true;
    });
    if (uids || pending) SaveFetchedRecords(uids, pending);
    if (imapBook) SaveImapBook();
}

void TFetchRun::SaveFetchedRecords(bool uids, bool pending) {
    try {
        if (uids && uids_->Loaded() && !uidSaveBlocked_) uids_->Save(Locations().UidlFile, false);
        if (pending && pending_->Loaded()) pending_->Save(Locations().PendingDeletionsFile);
    } catch (const std::exception& e) {
        // The messages are committed; a fetch cut off now would only store them again.
        log_->AddError(QuoteFailure(e.what()) + " has occured while saving the ids of " +
                           (account_ ? account_->Name : std::string("an account")) +
                           "'s fetched messages",
                       kErrorOrigin);
    }
}

void TFetchRun::ForgetConfirmedDeletions() {
    if (!pending_->Loaded() || !pending_->Any(account_->Name)) return;
    // A full pass over the server handled every pending message; otherwise only those
    // deleted now are gone.
    if (account_->Complete) {
        pending_->RemoveAccount(account_->Name);
    } else {
        for (const std::string& uid : account_->DeletedIds) pending_->Remove(account_->Name, uid);
    }
    try {
        pending_->Save(Locations().PendingDeletionsFile);
    } catch (const std::exception& e) {
        log_->AddError(QuoteFailure(e.what()) + " has occured while saving " +
                           Locations().PendingDeletionsFile,
                       kErrorOrigin);
    }
}
