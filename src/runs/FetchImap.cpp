// The fetch of an IMAP account: new messages of INBOX by UID, through the incoming rules
// into the mailboxes, their server copies removed only after the commit that holds them.
#include <algorithm>
#include <memory>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "mime/TZavMsg.h"
#include "rules/IncomingRules.h"
#include "runs/FetchLock.h"
#include "runs/FetchRun.h"
#include "runs/FetchRunState.h"
#include "runs/ImapSyncBook.h"
#include "runs/PendingDeletions.h"
#include "runs/RunLog.h"
#include "runs/RunMailboxes.h"
#include "runs/UidlBook.h"
#include "store/MessageConversion.h"
#include "transport/TZavIMAP.h"

namespace {

constexpr char kErrorOrigin[] = "Error during mail check:";
constexpr char kInbox[] = "INBOX";
// What is asked of each new message: its body is taken without marking it read.
constexpr char kMessageItems[] = "(UID FLAGS RFC822.SIZE BODY.PEEK[])";

// Two transport error codes get a short text of their own; any other code shows the text the
// client reported.
std::string ImapErrorText(int code, const std::string& text) {
    if (code == 10061) return "Port not responding.";
    if (code == 11001) return "Host lookup failed.";
    return text;
}

}  // namespace

// Routes the client's pump and connection events to the observer; any reported error sets
// popError_, which the fetch checks after its steps to end the session as failed.
void TFetchRun::AttachImap(TZavIMAP& imap) {
    imap.pump = [this] { observer_.Pump(); };
    imap.OnConnecting = [this](TZavIMAP&) { observer_.ConnectionStatusChanged("Connecting..."); };
    imap.OnConnect = [this](TZavIMAP&) { observer_.ConnectionStatusChanged("Connected"); };
    imap.OnQuit = [this](TZavIMAP&) { observer_.ConnectionStatusChanged("Disconnected"); };
    imap.OnError = [this](TZavIMAP&, int code, const std::string& text) {
        popError_ = true;
        log_->AddError("(" + account_->Name + ") Error #" + std::to_string(code) + ": " +
                           ImapErrorText(code, text),
                       kErrorOrigin);
    };
    AttachLog(true);
}

// A book that cannot be read sets imapBookBlocked_: FetchImapAccount then ends at once and
// SaveImapBook writes nothing, so the unread file is left as it is.
void TFetchRun::LoadImapBook() {
    try {
        imapBook_->Load(Locations().ImapStateFile);
    } catch (const std::exception& e) {
        // Saving over a book that could not be read would forget what it holds.
        imapBookBlocked_ = true;
        log_->AddError(
            QuoteFailure(e.what()) + " has occured while reading " + Locations().ImapStateFile,
            kErrorOrigin);
    }
}

// A failed save blocks every later save of this run, and RemoveFromImapServer then does nothing,
// so no server copy is removed while its record is not on disk.
void TFetchRun::SaveImapBook() {
    if (imapBookBlocked_ || !imapBook_->Loaded()) return;
    try {
        imapBook_->Save(Locations().ImapStateFile);
    } catch (const std::exception& e) {
        // Nothing is removed from a server while its record is not on disk.
        imapBookBlocked_ = true;
        log_->AddError(
            QuoteFailure(e.what()) + " has occured while saving " + Locations().ImapStateFile,
            kErrorOrigin);
    }
}

void TFetchRun::FetchImapAccount() {
    // Cleared first so no list from an earlier account is left while this one has not yet searched
    // its INBOX.
    imapServerUids_.clear();
    try {
        observer_.Pump();
        if (stopRequested_ || !LockAccount()) return EndSession(true);
        LoadImapBook();
        if (imapBookBlocked_ || !OpenImapInbox()) return EndSession(true);
        TImapFolderBook& book = imapBook_->Folder(account_->Name, kInbox);
        // What a cut-off fetch stored and could not remove goes first.
        if (!account_->Settings.LeaveMailOnServer) RemoveFromImapServer();
        if (popError_) return EndSession(true);
        observer_.OperationChanged("Getting message count");
        std::vector<uint32_t> uids;
        // Asks only above the book's last UID (LastUid 40 asks from 41); the full answer is kept
        // in imapServerUids_ for the book's advance at the end, while messages the book already
        // handled are dropped from the work.
        if (!imap_->SearchUids(book.LastUid + 1, uids)) return EndSession(true);
        imapServerUids_ = uids;
        std::erase_if(uids, [&](uint32_t uid) { return book.Handled(uid); });
        AttachLog(false);
        const bool passed = ImapMessageLoop(uids);
        AttachLog(true);
        if (!passed || popError_) return EndSession(true);
        // Set only after a pass with no stop, no failed message and no client error.
        account_->Complete = true;
        EndSession(false);
        observer_.OperationChanged("No operation in progress");
    } catch (const std::exception& e) {
        EndSessionAfter(e);
    }
}

// Connects, logs in unless already logged in, enables sync and selects INBOX; a failure at any
// step returns false and the caller ends the session.
bool TFetchRun::OpenImapInbox() {
    if (!imap_->Connect()) {
        log_->AddError("Could not connect to server.", kErrorOrigin);
        return false;
    }
    observer_.OperationChanged("Authenticating...");
    if (!imap_->LoggedIn() && !imap_->Login()) return false;
    if (!imap_->EnableSync() || !imap_->Select(kInbox)) return false;
    TImapFolderBook& book = imapBook_->Folder(account_->Name, kInbox);
    if (book.AdoptValidity(imap_->Folder().UidValidity)) {
        // The server numbered its messages anew: none of them can be told from another.
        log_->AddError("The server has numbered the messages of " + std::string(kInbox) + " of " +
                           account_->Name + " anew (UIDVALIDITY changed); they are fetched again.",
                       kErrorOrigin);
    }
    // Saved at once so the validity that the following stores are booked under is on disk before
    // any of them; a failed save returns false and ends the session.
    SaveImapBook();
    return !imapBookBlocked_;
}

bool TFetchRun::ImapMessageLoop(const std::vector<uint32_t>& uids) {
    // Sizes first: a message past the account's limit stays on the server, reported.
    std::vector<uint32_t> wanted;
    const uint64_t limit = imap_->MaxMessageSize;
    // A first FETCH asks only UIDs and sizes: with a limit of 1000 bytes, a message of 1000 is
    // wanted and one of 1001 is reported and stays on the server.
    const bool sized = imap_->FetchUids(uids, "(UID RFC822.SIZE)", [&](TImapMessage&& m) {
        if (m.Size <= limit) {
            wanted.push_back(m.Uid);
            return;
        }
        log_->AddError("Message " + std::to_string(m.Uid) + " (" + std::to_string(m.Size) +
                           " bytes) is larger than the limit of " + std::to_string(limit) +
                           " bytes; it stays on the server.",
                       "mail check");
    });
    if (!sized) return false;
    // Sorted so messages are handled in ascending UID order; serverCount_ and the progress total
    // count only the wanted messages, not every new one.
    std::sort(wanted.begin(), wanted.end());
    serverCount_ = static_cast<uint32_t>(wanted.size());
    progressTotal_ = wanted.size();
    progressDone_ = 0;
    bool going = true;
    imap_->FetchUids(wanted, kMessageItems, [&](TImapMessage&& m) {
        // A FETCH under way cannot be taken back: what comes after a stop is let go, and
        // fetched again next time.
        observer_.Pump();
        // After the first failure `going` stays false, so the rest of the answer is received but
        // not processed.
        if (!going || stopRequested_) return;
        ReportProgress(0);
        going = ProcessImapMessage(std::move(m));
        ++progressDone_;
    });
    // A message that could not be handled ends the account's pass, as on POP3.
    return going && !stopRequested_;
}

// The shown number is the message's place in this run (progressDone_ + 1); the UID goes to the log
// beside it.
bool TFetchRun::ProcessImapMessage(TImapMessage&& fetched) {
    const uint32_t uid = fetched.Uid;
    const std::string number = std::to_string(progressDone_ + 1);
    TConvertedMessage message;
    std::optional<TExceedingSizeInfo> oversize;
    cIncomingRule rule;
    try {
        observer_.OperationChanged("Retrieving message #" + number + " out of " +
                                   std::to_string(serverCount_));
        log_->Line("Retrieving message #" + number + " (UID " + std::to_string(uid) + ")",
                   TLogColour::Black);
        auto msg = std::make_unique<TZavMsg>();
        // TZavMsg holds the size in 32 bits: 3,000,000,000 bytes is clamped to INT32_MAX rather
        // than wrapping.
        msg->Size = static_cast<int32_t>(std::min<uint64_t>(fetched.Size, INT32_MAX));
        msg->ParseRaw(fetched.Body);
        // The raw body is released once parsed, before the conversion begins.
        fetched.Body = std::string();
        // Passes the UID where POP3 passes a message number, so any parse note is logged under the
        // UID; a message with notes counts as handled and is not stored.
        if (LeftOnServer(uid, msg.get())) return true;
        observer_.SummaryChanged(msg->From, msg->Subject);
        log_->Line("'" + msg->Subject + "' from " + msg->From, TLogColour::Blue);
        oversize = OversizeInfo(*msg);
        message = ConvertMessage(std::move(*msg), account_->Name);
        // The server's read mark is the message's own.
        message.Record.IsRead = fetched.HasFlag("\\Seen");
        rule = EvaluateIncomingRules(rules_->list, message.Record, rules_->folders, prompter_);
        if (stopRequested_) return false;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while fetching msg #" + number);
        return false;
    }
    try {
        return ApplyImapAction(uid, message, rule, oversize);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured applying an incoming rule for msg #" +
                    number);
        return false;
    }
}

// A stored message is booked only through its record: RecordCommitted adds its UID to Known, and
// to PendingRemoval when the rule deletes, once the mailbox commit holding it succeeds.
bool TFetchRun::ApplyImapAction(uint32_t uid, TConvertedMessage& message, cIncomingRule rule,
                                const std::optional<TExceedingSizeInfo>& oversize) {
    rule.ActionType = SizeLimitAction(oversize, rule.ActionType);
    const bool leave = account_->Settings.LeaveMailOnServer;
    const cIncomingEffect effect = IncomingRuleEffect(rule, leave);
    TImapFolderBook& book = imapBook_->Folder(account_->Name, kInbox);
    if (effect.Store) {
        TFetchedRecord record{TFetchedMark::ImapUid, std::to_string(uid), kInbox, uid,
                              effect.DeleteFromServer};
        const TStoreResult stored = StoreMessage(uid, message, rule.DownloadDestination, record);
        if (stored == TStoreResult::Skipped) return true;  // left on the server, as it is
        if (stored == TStoreResult::Failed) return false;
        ++newCount_;
    } else if (effect.DeleteFromServer || leave) {
        // Handled without a store: nothing waits for a commit.
        book.Known.insert(uid);
        if (effect.DeleteFromServer) book.PendingRemoval.insert(uid);
    }
    if (effect.PlaySound) observer_.PlaySound(rule.SoundFile, true);
    if (effect.Forward) ForwardMessage(message.Record, rule.ForwardAddress);
    return true;
}

// Removes every UID awaiting removal in one request; the list is cleared and saved only when the
// server reports the messages expunged, otherwise they stay listed and are tried again in a later
// session.
void TFetchRun::RemoveFromImapServer() {
    TImapFolderBook& book = imapBook_->Folder(account_->Name, kInbox);
    if (book.PendingRemoval.empty() || imapBookBlocked_ || !imap_->Connected()) return;
    observer_.OperationChanged("Deleting messages on the server");
    const std::vector<uint32_t> uids(book.PendingRemoval.begin(), book.PendingRemoval.end());
    bool expunged = false;
    if (!imap_->RemoveUids(uids, expunged)) return;
    if (!expunged) {
        log_->Line(
            "Another program's deletions wait on the server; the fetched messages are "
            "marked deleted and removed later.",
            TLogColour::Black);
        return;
    }
    book.PendingRemoval.clear();
    SaveImapBook();
}

// With a commit, the book advances over the UIDs the search returned and is saved before any
// server removal, so each removal follows its record; this needs the account lock and a loaded
// book.
void TFetchRun::EndImapSession(bool committed, bool failed) {
    if (committed && account_ && fetchLock_ && imapBook_->Loaded()) {
        imapBook_->Folder(account_->Name, kInbox).Advance(imapServerUids_);
        SaveImapBook();
    }
    if (imap_->Connected()) {
        if (committed) {
            if (!account_->Settings.LeaveMailOnServer) RemoveFromImapServer();
            if (!failed) observer_.OperationChanged("Disconnecting...");
            if (imap_->Connected()) imap_->Logout();
        } else {
            log_->AddError("The mailboxes could not be saved; nothing was deleted on the server.",
                           kErrorOrigin);
            // Without a commit no removal is attempted and the session is dropped without a
            // logout.
            imap_->Disconnect();
        }
    }
    // The client and the account lock are released last, on every path.
    imap_.reset();
    fetchLock_.reset();
}
