// One message of a fetch run: retrieve, convert, apply the incoming rule, store, delete.
#include <algorithm>
#include <memory>
#include <optional>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "mime/TZavMsg.h"
#include "qdb/TQDB.h"
#include "runs/FetchRun.h"
#include "runs/FetchRunState.h"
#include "runs/PendingDeletions.h"
#include "runs/RunLog.h"
#include "runs/RunMailboxes.h"
#include "runs/UidlBook.h"
#include "store/AttachmentFiles.h"
#include "store/MessageConversion.h"
#include "store/TDataMain.h"
#include "transport/TZavPOP.h"

bool TFetchRun::ProcessMessage(uint32_t n) {
    std::unique_ptr<TZavMsg> msg;
    std::string uid;
    TConvertedMessage message;
    std::optional<TExceedingSizeInfo> oversize;
    cIncomingRule rule;
    const std::string number = std::to_string(n);
    try {
        observer_.OperationChanged("Retrieving message #" + number + " out of " +
                                   std::to_string(serverCount_));
        log_->Line("Retrieving message #" + number, TLogColour::Black);
        bool isNew = true;
        if (!CheckNew(n, uid, isNew) || stopRequested_) return false;
        if (!isNew) {
            log_->Line("Msg #" + number + " already downloaded.", TLogColour::Green);
            // Stored by a fetch cut off before the server applied its deletion.
            return account_->Settings.LeaveMailOnServer || DeleteFromServer(n, uid);
        }
        msg = pop_->Retrieve(n);
        if (LeftOnServer(n, msg.get())) return true;  // the next messages still come
        if (!msg || popError_ || stopRequested_) return false;
        // The next message travels while this one is parsed and stored.
        if (nextNumber_ != 0 && WillRetrieve(nextNumber_)) pop_->Prefetch(nextNumber_);
        observer_.SummaryChanged(msg->From, msg->Subject);
        log_->Line("'" + msg->Subject + "' from " + msg->From, TLogColour::Blue);
        oversize = OversizeInfo(*msg);
        message = ConvertMessage(std::move(*msg), account_->Name);
        msg.reset();
        rule = EvaluateIncomingRules(rules_->list, message.Record, rules_->folders, prompter_);
        if (stopRequested_) return false;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while fetching msg #" + number);
        return false;
    }
    try {
        return ApplyAction(n, message, rule, oversize, uid);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured applying an incoming rule for msg #" +
                    number);
        return false;
    }
}

bool TFetchRun::LeftOnServer(uint32_t n, const TZavMsg* msg) {
    if (!msg) {
        if (!pop_->TooLarge() || !pop_->Connected()) return false;
        log_->AddError(pop_->LastReplyText(), "mail check");
        return true;
    }
    // A message that could not be stored as it came is not stored: the server keeps it.
    for (const std::string& note : msg->ParseNotes) {
        log_->AddError("Msg #" + std::to_string(n) + ": " + note + " It stays on the server.",
                       "mail check");
    }
    return !msg->ParseNotes.empty();
}

bool TFetchRun::CheckNew(uint32_t n, std::string& uid, bool& isNew) {
    isNew = true;
    if (!account_->Settings.LeaveMailOnServer) {
        if (!pending_->Any(account_->Name)) return true;
        uid = pop_->GetUidl(n);
        if (!pop_->Connected()) return false;
        isNew = uid.empty() || !pending_->Pending(account_->Name, uid);
        if (!isNew && account_->SharedIds.count(uid)) {
            log_->AddError("Msg #" + std::to_string(n) + " shares its unique id (\"" + uid +
                               "\") with another message of the server; it is fetched again "
                               "rather than deleted unseen.",
                           "mail check");
            isNew = true;
        }
        return true;
    }
    uid = pop_->GetUidl(n);
    if (!pop_->Connected()) return false;
    if (uid.empty()) {
        log_->Line("Server does not support UIDL, \"leave mail on server\" disabled",
                   TLogColour::Black);
        account_->IdsListed = false;
    } else {
        isNew = SameIdVerdict(n, uid);
        uids_->AddSeen(uid);
    }
    return true;
}

bool TFetchRun::SameIdVerdict(uint32_t n, const std::string& uid) {
    const auto [first, added] =
        account_->FirstWithId.try_emplace(uid, TAccountState::TFirstWithId{n, !uids_->Known(uid)});
    if (!added && first->second.Number != n) {
        // Ids cannot tell these apart: each is judged by its number, as the first was, so
        // that none of them is taken for another that was just downloaded.
        const std::string text = "Msg #" + std::to_string(n) + " has the same unique id as msg #" +
                                 std::to_string(first->second.Number) + " (\"" + uid + "\")";
        if (first->second.New)
            log_->AddError(text + "; each is fetched by its number.", "mail check");
        else
            log_->Line(text + ".", TLogColour::Black);
    }
    return first->second.New;
}

bool TFetchRun::WillRetrieve(uint32_t n) const {
    // Without a listed id the message's turn decides (it may have to ask the server).
    const std::string* uid = pop_->ListedUidl(n);
    if (!uid) return false;
    if (account_->Settings.LeaveMailOnServer) return !uids_->Known(*uid);
    return !pending_->Any(account_->Name) || !pending_->Pending(account_->Name, *uid) ||
           account_->SharedIds.count(*uid) != 0;
}

void TFetchRun::NoteSharedIds(const std::vector<uint32_t>& numbers) {
    std::unordered_set<std::string> seen;
    account_->SharedIds.clear();
    for (uint32_t n : numbers) {
        const std::string* uid = pop_->ListedUidl(n);
        if (uid && !uid->empty() && !seen.insert(*uid).second) account_->SharedIds.insert(*uid);
    }
}

std::optional<TExceedingSizeInfo> TFetchRun::OversizeInfo(const TZavMsg& msg) const {
    const int64_t size = msg.Size;
    if (!sizeLimitExists_ || sizeLimitKB_ >= size / 1024) return std::nullopt;
    return TExceedingSizeInfo{sizeLimitKB_, msg.From, msg.Subject, msg.SendTo, msg.Date, size};
}

int TFetchRun::SizeLimitAction(const std::optional<TExceedingSizeInfo>& oversize, int action) {
    if (!oversize) return action;
    switch (prompts_.AskExceedingSize(*oversize)) {
        case TSizeLimitChoice::Fetch:
            return action;
        case TSizeLimitChoice::EraseFromServer:
            return iaDeleteFromServer;
        default:
            return iaIgnore;
    }
}

bool TFetchRun::ApplyAction(uint32_t n, TConvertedMessage& message, cIncomingRule rule,
                            const std::optional<TExceedingSizeInfo>& oversize,
                            const std::string& uid) {
    rule.ActionType = SizeLimitAction(oversize, rule.ActionType);
    const bool leave = account_->Settings.LeaveMailOnServer;
    const cIncomingEffect effect = IncomingRuleEffect(rule, leave);
    std::string keptUid = uid;
    if (rule.ActionType == iaDownloadKeepOnServer && !leave && KeptMessageKnown(n, keptUid)) {
        log_->Line("Msg #" + std::to_string(n) + " already downloaded.", TLogColour::Green);
        return true;
    }
    const bool remember = !keptUid.empty() && (leave || rule.ActionType == iaDownloadKeepOnServer);
    if (effect.Store) {
        TFetchedRecord record;
        if (!FetchedRecordFor(n, effect.DeleteFromServer, remember, keptUid, record)) return false;
        const TStoreResult stored = StoreMessage(n, message, rule.DownloadDestination, record);
        if (stored == TStoreResult::Skipped) return true;  // left on the server, as it is
        if (stored == TStoreResult::Failed) return false;
        ++newCount_;  // the new-mail count counts what was stored
    }
    if (effect.PlaySound) observer_.PlaySound(rule.SoundFile, true);
    if (effect.Forward) ForwardMessage(message.Record, rule.ForwardAddress);
    // The server may remove the message only once it is stored: DELE takes effect at
    // QUIT, which follows the commit of every mailbox the run wrote.
    if (effect.DeleteFromServer && !DeleteFromServer(n, keptUid)) return false;
    if (remember && !effect.Store) uids_->AddKnown(keptUid);  // a store knows it already
    return true;
}

bool TFetchRun::FetchedRecordFor(uint32_t n, bool deletes, bool remember, std::string& uid,
                                 TFetchedRecord& record) {
    if (remember) {
        record = {TFetchedMark::KnownId, uid, {}, 0, false};
        return true;
    }
    if (!deletes || account_->Settings.LeaveMailOnServer || !pending_->Loaded()) return true;
    if (uid.empty()) uid = pop_->GetUidl(n);
    if (!pop_->Connected()) return false;
    if (!uid.empty()) record = {TFetchedMark::PendingDeletion, uid, {}, 0, false};
    return true;
}

bool TFetchRun::KeptMessageKnown(uint32_t n, std::string& uid) {
    // An account that deletes after fetching keeps this message on the server: its id
    // is remembered so the next fetch does not store it again.
    LoadUids();
    uid = pop_->GetUidl(n);
    if (uid.empty()) return false;
    uids_->AddSeen(uid);
    return uids_->Known(uid);
}

TFetchRun::TStoreResult TFetchRun::StoreMessage(uint32_t n, TConvertedMessage& message,
                                                const std::string& mailbox,
                                                const TFetchedRecord& record) {
    const bool triedBefore = mailboxes_->Unavailable(mailbox);
    TQDB* box = mailboxes_->GetQDBForFile(mailbox);
    if (!box) {
        // One message cannot go where its rule sends it: the others still can.
        const std::string stays =
            "Msg #" + std::to_string(n) + " stays on the server: " + mailbox + " cannot be opened.";
        if (triedBefore) {
            log_->Line(stays, TLogColour::Red);
        } else {
            log_->AddError(stays, "mail check");
        }
        return TStoreResult::Skipped;
    }
    const TLineList& files = message.Record.Attachments;
    // Listed beside the mailbox until its commit, so a killed fetch leaves no file that no
    // message names.
    if (SaveAttachments(message, Locations().AttachmentsDir, TAttachmentFlush::WithCommit,
                        data_.NewFilesRecord(*box))) {
        // Noted before the store: a commit of the mailbox may come while the message is
        // being added (the shown list takes it at once), and must find its record.
        const uint64_t serial = ++storeSerial_;
        uncommittedStores_.push_back({box, std::string(), files, account_->Name, record, serial});
        const bool known = record.Mark == TFetchedMark::KnownId;
        if (known) {
            uids_->AddKnown(record.Uid);
            uids_->HoldBack(record.Uid);
        }
        std::string key;
        const bool stored = data_.AddMessage(*box, message.Record, "", &key, TCommit::Later);
        const auto mine = std::find_if(uncommittedStores_.begin(), uncommittedStores_.end(),
                                       [serial](const auto& s) { return s.Serial == serial; });
        if (stored) {
            if (mine != uncommittedStores_.end()) mine->Key = key;
            return TStoreResult::Stored;
        }
        if (mine != uncommittedStores_.end()) uncommittedStores_.erase(mine);
        if (known) uids_->Forget(record.Uid);
    }
    RemoveAttachmentFiles(files);
    // Not stored, so not deleted: the run stops here and says why.
    log_->AddError("The message cannot be stored in " + mailbox + "; it stays on the server.",
                   "mail check");
    return TStoreResult::Failed;
}

void TFetchRun::WithdrawUncommitted() {
    // The server keeps these messages for the next fetch: the mailboxes must not keep
    // them too, not even one whose own commit worked (closing it commits the removal).
    for (const TUncommittedStore& store : uncommittedStores_) {
        data_.DeleteMessage(*store.Box, store.Key, TCommit::Later);
        RemoveAttachmentFiles(store.Files);
    }
    newCount_ -= static_cast<int>(uncommittedStores_.size());
}

bool TFetchRun::ForwardMessage(const cPR3Message& rec, const std::string& address) {
    try {
        TQDBRef unsent;
        if (!data_.OpenMailbox(SpecialMailboxFile(Locations().MailDir, "Unsent"),
                               "ForwardMessageAPI", unsent)) {
            return false;
        }
        const cPR3Message copy = MakeForwardCopy(rec, address);
        const bool ok = data_.AddMessage(*unsent, copy, "", nullptr, TCommit::Later) &&
                        data_.CommitMailbox(*unsent);
        data_.CloseMailbox(unsent);
        return ok;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while forward an email.");
        return false;
    }
}
