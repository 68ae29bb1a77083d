// One message of a fetch run: retrieve, convert, apply the incoming rule, store, delete.
#include <memory>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "mime/TZavMsg.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"
#include "transport/FetchRun.h"
#include "transport/FetchRunState.h"
#include "transport/FetchedMessage.h"
#include "transport/RunLog.h"
#include "transport/RunMailboxes.h"
#include "transport/TZavPOP.h"
#include "transport/UidlBook.h"

namespace {

// Actions after which the message is removed from the server when the account does not leave mail
// there; iaDownloadKeepOnServer is not among them.
bool ActionDeletes(int action) {
    return action == iaDeleteFromServer || action == iaDownloadTo || action == iaPlaySound ||
           action == iaForward;
}

// Actions that save a copy into a local mailbox; iaDeleteFromServer removes the message without
// storing it.
bool ActionStores(int action) {
    return action == iaDownloadTo || action == iaDownloadKeepOnServer || action == iaPlaySound ||
           action == iaForward;
}

}  // namespace

// Returns false to end the run (connection lost, stop requested, a failure reported) and true to
// go on to the next message, even when this one was skipped as already downloaded.
bool TFetchRun::ProcessMessage(uint32_t n) {
    std::unique_ptr<TZavMsg> msg;
    std::string uid;
    cPR3Message rec;
    cIncomingRule rule;
    const std::string number = std::to_string(n);
    try {
        observer_.OperationChanged("Retrieving message #" + number + " out of " +
                                   std::to_string(serverCount_));
        log_->Line("Retrieving message #" + number, TLogColour::Black);
        bool isNew = true;
        // With leave-on-server the UIDL decides whether a message is new: a known id skips
        // retrieval. Every id that is not empty is also passed to AddSeen.
        if (account_->Settings.LeaveMailOnServer) {
            uid = pop_->GetUidl(n);
            // An empty id from a dropped connection is told apart from a server without UIDL by
            // checking the connection first.
            if (!pop_->Connected()) return false;
            if (uid.empty()) {
                log_->Line("Server does not support UIDL, \"leave mail on server\" disabled",
                           TLogColour::Black);
                // Without UIDL every message counts as new, and IdsListed is cleared for the
                // account.
                account_->IdsListed = false;
            } else {
                isNew = !uids_->Known(uid);
                uids_->AddSeen(uid);
            }
        }
        if (stopRequested_) return false;
        if (!isNew) {
            log_->Line("Msg #" + number + " already downloaded.", TLogColour::Green);
            return true;
        }
        msg = pop_->Retrieve(n);
        // A null message or a POP error ends the whole run rather than skipping this message.
        if (!msg || popError_ || stopRequested_) return false;
        ++newCount_;
        observer_.SummaryChanged(msg->From, msg->Subject);
        log_->Line("'" + msg->Subject + "' from " + msg->From, TLogColour::Blue);
        rec = ConvertMessage(*msg, account_->Name);
        // Evaluating the rules may ask the user through prompter_, so a stop requested meanwhile
        // is checked right after.
        rule = EvaluateIncomingRules(rules_->list, rec, rules_->folders, prompter_);
        if (stopRequested_) return false;
    } catch (const std::exception& e) {
        ReportError("'" + std::string(e.what()) + "' has occured while fetching msg #" + number);
        return false;
    }
    // A second try block gives failures while applying the rule their own text, apart from
    // retrieval failures.
    try {
        return ApplyAction(n, *msg, rec, rule, uid);
    } catch (const std::exception& e) {
        ReportError("'" + std::string(e.what()) +
                    "' has occured applying an incoming rule for msg #" + number);
        return false;
    }
}

int TFetchRun::SizeLimitAction(TZavMsg& msg, int action) {
    const int64_t size = msg.Size;
    // The limit is in KB and the size in bytes, with integer division: at a limit of 100, 102400
    // bytes (100 KB) passes and 103424 bytes (101 KB) prompts.
    if (!sizeLimitExists_ || sizeLimitKB_ >= size / 1024) return action;
    TExceedingSizeInfo info{sizeLimitKB_, msg.From, msg.Subject, msg.SendTo, msg.Date, size};
    switch (prompts_.AskExceedingSize(info)) {
        case TSizeLimitChoice::Fetch:
            return action;
        case TSizeLimitChoice::EraseFromServer:
            return iaDeleteFromServer;
        // Any other choice gives iaIgnore, which neither stores nor deletes, so the message stays
        // on the server.
        default:
            return iaIgnore;
    }
}

bool TFetchRun::ApplyAction(uint32_t n, TZavMsg& msg, cPR3Message& rec, cIncomingRule rule,
                            const std::string& uid) {
    const int action = SizeLimitAction(msg, rule.ActionType);
    const bool leave = account_->Settings.LeaveMailOnServer;
    std::string keptUid = uid;
    // Only for accounts that delete after fetching: its UIDL is looked up so the same message is
    // not stored again on each run; a known id ends processing as success.
    if (action == iaDownloadKeepOnServer && !leave && KeptMessageKnown(n, keptUid)) {
        log_->Line("Msg #" + std::to_string(n) + " already downloaded.", TLogColour::Green);
        return true;
    }
    // A failed store returns before any DELE, so the message stays on the server.
    if (ActionStores(action) && !StoreMessage(msg, rec, rule.DownloadDestination)) return false;
    if (action == iaPlaySound) observer_.PlaySound(rule.SoundFile, true);
    if (action == iaForward) ForwardMessage(rec, rule.ForwardAddress);
    // The server may remove the message only once it is stored: DELE takes effect at
    // QUIT, which follows the commit of every mailbox the run wrote.
    if (ActionDeletes(action) && !leave && !pop_->Dele(n)) return false;
    // The id is recorded as known only after the store and the DELE succeeded, so a failure
    // earlier leaves the message to be fetched again on the next run.
    if (!keptUid.empty() && (leave || action == iaDownloadKeepOnServer)) uids_->AddKnown(keptUid);
    return true;
}

bool TFetchRun::KeptMessageKnown(uint32_t n, std::string& uid) {
    // An account that deletes after fetching keeps this message on the server: its id
    // is remembered so the next fetch does not store it again.
    LoadUids();
    // uids_ is used below, so LoadUids runs first.
    uid = pop_->GetUidl(n);
    // A server without UIDL gives an empty id: the message is treated as new and nothing is
    // recorded for it.
    if (uid.empty()) return false;
    uids_->AddSeen(uid);
    return uids_->Known(uid);
}

bool TFetchRun::StoreMessage(TZavMsg& msg, cPR3Message& rec, const std::string& mailbox) {
    TQDB* box = mailboxes_->GetQDBForFile(mailbox);
    // Short-circuit order: no attachments are saved when the mailbox cannot be opened, and no
    // message is added when saving attachments fails; TCommit::Later defers the commit.
    const bool stored = box && SaveAttachments(msg, rec, Locations().AttachmentsDir) &&
                        data_.AddMessage(*box, rec, "", nullptr, TCommit::Later);
    // Not stored, so not deleted: the run stops here and says why.
    if (!stored) {
        log_->AddError("The message cannot be stored in " + mailbox + "; it stays on the server.",
                       "mail check");
    }
    return stored;
}

bool TFetchRun::ForwardMessage(const cPR3Message& rec, const std::string& address) {
    try {
        TQDBRef unsent;
        // Unsent is opened, written, committed and closed for each forward, apart from the run's
        // mailboxes, whose commits wait.
        if (!data_.OpenMailbox(SpecialMailboxFile(Locations().MailDir, "Unsent"),
                               "ForwardMessageAPI", unsent)) {
            return false;
        }
        const cPR3Message copy = MakeForwardCopy(rec, address);
        const bool ok = data_.AddMessage(*unsent, copy, "", nullptr, TCommit::Later) &&
                        data_.CommitMailbox(*unsent);
        // Closed whether or not the add and the commit succeeded.
        data_.CloseMailbox(unsent);
        return ok;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while forward an email.");
        return false;
    }
}
