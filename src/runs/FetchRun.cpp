// The fetch run's walk over the accounts, the connection of each, and the end of the run.
#include "runs/FetchRun.h"

#include <algorithm>

#include "app/CountTexts.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/Utils.h"
#include "runs/AccountClients.h"
#include "runs/FetchLock.h"
#include "runs/FetchRunState.h"
#include "runs/ImapSyncBook.h"
#include "runs/PendingDeletions.h"
#include "runs/RasSupport.h"
#include "runs/RunLog.h"
#include "runs/RunMailboxes.h"
#include "runs/UidlBook.h"
#include "store/AttachmentFiles.h"
#include "store/TDataMain.h"
#include "transport/TZavIMAP.h"
#include "transport/TZavPOP.h"

namespace {

// The line above each error of a fetch in the error log.
constexpr char kErrorOrigin[] = "Error during mail check:";

// Codes 10061 and 11001 get fixed short texts; any other code keeps the client's own text.
std::string PopErrorText(int code, const std::string& text) {
    if (code == 10061) return "Port not responding.";
    if (code == 11001) return "Host lookup failed.";
    return text;
}

// A text that does not parse (StrToIntOr gives 0), or that is zero or negative, is dropped:
// {"3","x","-1","7"} gives {3,7}. An empty result makes MessageLoop walk the server's listing.
std::vector<uint32_t> ParseMessageNumbers(const std::vector<std::string>& texts) {
    std::vector<uint32_t> numbers;
    for (const std::string& text : texts) {
        const int n = StrToIntOr(text, 0);
        if (n > 0) numbers.push_back(static_cast<uint32_t>(n));
    }
    return numbers;
}

// The folders the incoming rules resolve against: the mail folder and its Inbox and Sent Items
// files.
cRuleFolders RunFolders() {
    const std::string& mailDir = Locations().MailDir;
    return {mailDir, SpecialMailboxFile(mailDir, "Inbox"),
            SpecialMailboxFile(mailDir, "Sent Items")};
}

}  // namespace

// A function-local static, created on the first call and shared by every run in the process, so
// totals add up across runs until the main window resets them.
TNewMailState& NewMailState() {
    static TNewMailState state;
    return state;
}

TFetchRun::TFetchRun(TDataMain& data, IFetchObserver& observer, IRunPrompter& prompts,
                     IPrompter& prompter)
    : data_(data),
      observer_(observer),
      prompts_(prompts),
      prompter_(prompter),
      log_(std::make_unique<TRunLog>(observer)),
      mailboxes_(std::make_unique<TRunMailboxes>(data, "GetMailWindow")),
      uids_(std::make_unique<TUidlBook>()),
      pending_(std::make_unique<TPendingDeletions>()),
      rules_(std::make_unique<TIncomingRuleSet>(Locations().IncomingRulesFile, RunFolders())),
      imapBook_(std::make_unique<TImapSyncBook>()) {
    // The options are read once per run, so a change made during the run is not seen.
    IniFile options(Locations().OptionsFile);
    sizeLimitExists_ = ReadOption(options, opt::FetchSizeLimitExists);
    sizeLimitKB_ = ReadOption(options, opt::FetchSizeLimit);
    // A rules file that fails to load is reported, and the run goes on with whatever the list
    // holds.
    try {
        rules_->list.Load();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while loading the incoming rules");
    }
    observer_.TrayStateChanged(trBusy, "Checking for new mail");
    // The listener captures this, so the destructor must remove it before the run is destroyed.
    commitListener_ = data_.AddCommitListener([this](const TQDB& box) { RecordCommitted(box); });
}

TFetchRun::~TFetchRun() { data_.RemoveCommitListener(commitListener_); }

const std::vector<std::string>& TFetchRun::Errors() const { return log_->Errors(); }

void TFetchRun::Stop() {
    // Only the first request is logged; the flag itself is read only at the check points.
    if (!stopRequested_) log_->Line("Stopping all running tasks", TLogColour::Red);
    stopRequested_ = true;
}

bool TFetchRun::RequestClose() {
    // With no connection the close may go ahead; otherwise the caller has to wait for the stopped
    // run to end.
    if (!pop_ && !imap_) return true;
    Stop();
    return false;
}

// The task shown is the one at accountIndex_, so this must be called while the index points at the
// current account.
void TFetchRun::SetTask(int image) { observer_.TaskImageChanged(accountIndex_, image); }

void TFetchRun::Run(const std::string& account, const std::vector<std::string>& messageNumbers) {
    running_ = true;
    // Either restriction makes MayForgetIds keep every id.
    restricted_ = !account.empty() || !messageNumbers.empty();
    messageNumbers_ = ParseMessageNumbers(messageNumbers);
    IniFile accounts(Locations().AccountsFile);
    if (!account.empty()) {
        // A named account is used even when it carries "DoNotCheckMail".
        accountNames_ = {account};
    } else {
        for (const std::string& name : accounts.ReadSections()) {
            if (!accounts.ReadBool(name, "DoNotCheckMail", false)) accountNames_.push_back(name);
        }
    }
    // Task indexes match the accountIndex_ values that NextAccounts later reports through SetTask.
    for (size_t i = 0; i < accountNames_.size(); ++i) {
        observer_.TaskAdded(static_cast<int>(i),
                            "Check mail on account '" + accountNames_[i] + "'");
    }
    NextAccounts();
    FinishRun();
    running_ = false;
}

void TFetchRun::NextAccounts() {
    for (accountIndex_ = 0; accountIndex_ < static_cast<int>(accountNames_.size());
         ++accountIndex_) {
        // Window events run before the stop check, so a Stop clicked meanwhile is seen before the
        // next account starts.
        observer_.Pump();
        const std::string& name = accountNames_[accountIndex_];
        if (stopRequested_) {
            // The remaining accounts are not visited, but Run still calls FinishRun.
            log_->AddError("Mail transfer cancelled.", kErrorOrigin);
            return;
        }
        if (!LoadAccountSettings(name)) {
            SetTask(tiFailed);
            log_->AddError("Account '" + name + "' is missing information. Skipped.", kErrorOrigin);
            continue;
        }
        SetTask(tiInProgress);
        observer_.CurrentAccountChanged(name);
        FetchAccount();
        // Complete is set only by MessageLoop, and resetting account_ gives the next account a
        // fresh state.
        if (account_->Complete) completeAccounts_.push_back(name);
        account_.reset();
    }
}

bool TFetchRun::LoadAccountSettings(const std::string& name) {
    try {
        IniFile accounts(Locations().AccountsFile);
        auto state = std::make_unique<TAccountState>();
        state->Name = name;
        state->Settings = ReadAccount(accounts, name);
        const cAccount& a = state->Settings;
        // An account without a server or a user id is skipped before any password prompt.
        if (a.POP3Server.empty() || a.UserID.empty()) return false;
        std::string password = a.Password;
        // The prompt is shown only when no password is stored and OAuth2 is not used; a cancelled
        // prompt leaves the password empty.
        if (password.empty() && !a.OAuth2SignIn) {
            std::string typed;
            if (prompts_.AskPop3Password(name, typed)) password = typed;
        }
        // account_ is set before the client exists, because the client's error handler reads
        // account_->Name.
        account_ = std::move(state);
        // An IMAP account gets only imap_, any other gets only pop_; FetchAccount picks its path
        // by which one is set.
        if (account_->Settings.IsImap()) {
            imap_ = std::make_unique<TZavIMAP>();
            ApplyImapSettings(*imap_, account_->Settings);
            imap_->UserPasswd = password;
            AttachImap(*imap_);
            return true;
        }
        pop_ = std::make_unique<TZavPOP>();
        ApplyPop3Settings(*pop_, account_->Settings);
        pop_->UserPasswd = password;
        AttachPop(*pop_);
        return true;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) +
                    " has occured while loading account settings for: " + QuoteFailure(name));
        return false;
    }
}

bool TFetchRun::LockAccount() {
    const std::string& name = account_->Name;
    // The wait pumps window events, so a Stop clicked while another process holds the lock is
    // still handled.
    fetchLock_ = TFetchLock::Take(Locations().AppDir, name, kFetchLockWaitMilliseconds,
                                  [this] { observer_.Pump(); });
    // With no lock, fetchLock_ stays null, and EndSession then leaves this account's ids alone.
    if (!fetchLock_) {
        log_->AddError(FetchedElsewhereText(name), kErrorOrigin);
        return false;
    }
    // Read now, under the lock: a fetch of this account that just ended elsewhere has
    // written what it fetched.
    if (account_->Settings.LeaveMailOnServer || uids_->Loaded()) LoadUids(true);
    if (!account_->Settings.LeaveMailOnServer) LoadPendingDeletions();
    return true;
}

void TFetchRun::LoadUids(bool again) {
    // Without `again`, only the first call reads the file.
    if (uids_->Loaded() && !again) return;
    try {
        uids_->Load(Locations().UidlFile);
    } catch (const std::exception&) {
        // The failure is reported once; the flag makes CloseRun skip the save.
        if (!uidSaveBlocked_)
            ReportError("Error loading UIDL list from file " + Locations().UidlFile);
        // Saving over a file that could not be read would forget every id in it.
        uidSaveBlocked_ = true;
    }
}

void TFetchRun::AttachPop(TZavPOP& pop) {
    // The handlers capture this; pop_ belongs to the run, so they cannot outlive it.
    pop.pump = [this] { observer_.Pump(); };
    pop.OnConnecting = [this](TZavPOP&) { observer_.ConnectionStatusChanged("Connecting..."); };
    pop.OnConnect = [this](TZavPOP&) { observer_.ConnectionStatusChanged("Connected"); };
    pop.OnQuit = [this](TZavPOP&) { observer_.ConnectionStatusChanged("Disconnected"); };
    pop.OnError = [this](TZavPOP&, int code, const std::string& text) {
        // The flag makes MessageLoop break off after the message in hand.
        popError_ = true;
        log_->AddError("(" + account_->Name + ") Error #" + std::to_string(code) + ": " +
                           PopErrorText(code, text),
                       kErrorOrigin);
    };
    // The bar follows the "message #n out of m" beside it, not one message alone.
    pop.OnRetrieveProgress = [this](TZavPOP&, uint16_t percent) { ReportProgress(percent); };
    // After each retrieval the bar shows that message as fully done.
    pop.OnAfterRetrieve = [this](TZavPOP&) { ReportProgress(100); };
    // The log stays attached while connecting and logging in; FetchAccount detaches it over the
    // message loop.
    AttachLog(true);
}

void TFetchRun::ReportProgress(int messagePercent) {
    // A zero total returns early, so there is never a division by zero.
    if (progressTotal_ == 0) return;
    // With 4 messages, 1 done and 50% of the second: (100 + 50) / 4 = 37%. The clamp keeps a bad
    // percent from running into the next message.
    const size_t done =
        progressDone_ * 100 + static_cast<size_t>(std::clamp(messagePercent, 0, 100));
    observer_.ProgressChanged(static_cast<int>(done / progressTotal_));
}

void TFetchRun::AttachLog(bool attach) {
    // Both clients are handled, so one call fits POP3 and IMAP alike.
    AttachCommLog(pop_.get(), *log_, attach);
    AttachCommLog(imap_.get(), *log_, attach);
}

void TFetchRun::FetchAccount() {
    // Reset for each account, so an error on one connection never cuts short the next account's
    // loop.
    popError_ = false;
    if (imap_) return FetchImapAccount();
    try {
        observer_.Pump();
        // A stop, or a lock held elsewhere, ends the session as failed before any connection is
        // made.
        if (stopRequested_ || !LockAccount()) return EndSession(true);
        if (!pop_->Connect()) {
            log_->AddError("Could not connect to server.", kErrorOrigin);
            return EndSession(true);
        }
        observer_.OperationChanged("Authenticating...");
        if (!pop_->Login()) {
            log_->AddError(pop_->LastReplyText(), kErrorOrigin);
            return EndSession(true);
        }
        observer_.OperationChanged("Getting message count");
        if (!pop_->Stat()) {
            log_->AddError(pop_->LastReplyText(), kErrorOrigin);
            return EndSession(true);
        }
        // The per-message traffic is kept out of the log; the log is attached again before the
        // session ends.
        AttachLog(false);
        const bool stopped = !MessageLoop();
        AttachLog(true);
        // Only a Stop counts as failed here; a loop that broke off on an error still ends
        // normally, with Complete false.
        if (stopped) return EndSession(true);
        EndSession(false);
        observer_.OperationChanged("No operation in progress");
    } catch (const std::exception& e) {
        // Any exception ends the session as failed through EndSessionAfter.
        EndSessionAfter(e);
    }
}

void TFetchRun::EndSessionAfter(const std::exception& e) {
    // The log is attached again first, because the exception may come from the loop, where it was
    // detached.
    AttachLog(true);
    log_->AddError(QuoteFailure(e.what()) + " has occured while checking mail on " + account_->Name,
                   kErrorOrigin);
    EndSession(true);
}

bool TFetchRun::MessageLoop() {
    // A copy of the requested numbers; when it is empty, the listing (or the count) decides.
    std::vector<uint32_t> numbers = messageNumbers_;
    serverCount_ = pop_->MessageCount();
    // The count is only the server's claim: the messages visited are those its listing
    // names, and only a server that refuses LIST is walked by number up to the count.
    bool byCount = false;
    // Requested numbers skip the listing, so NoteSharedIds is not called for them.
    if (numbers.empty() && serverCount_ > 0) {
        // One listing of the sizes and ids spares a round trip or two per message.
        if (pop_->ListMessages()) {
            numbers = pop_->ListedNumbers();
            NoteSharedIds(numbers);
        } else if (!pop_->Connected()) {
            // Returns true, so the session does not end as stopped; Complete is left as it was.
            return true;
        } else {
            // The server refused LIST but is still connected: with a count of 3 the numbers walked
            // are 1, 2 and 3.
            byCount = true;
        }
    }
    const size_t total = byCount ? serverCount_ : numbers.size();
    const auto numberAt = [&](size_t i) {
        return byCount ? static_cast<uint32_t>(i + 1) : numbers[i];
    };
    bool complete = true;
    progressTotal_ = total;
    for (size_t i = 0; i < total; ++i) {
        const uint32_t n = numberAt(i);
        // The following message number, 0 for the last one.
        nextNumber_ = i + 1 < total ? numberAt(i + 1) : 0;
        progressDone_ = i;
        ReportProgress(0);
        observer_.Pump();
        if (stopRequested_) return false;
        const bool ok = ProcessMessage(n);
        // A stop is checked again after the message, so a Stop given during retrieval ends the
        // loop at once.
        if (stopRequested_) return false;
        // A failure, a client error or a lost connection breaks the loop; the messages left stay
        // on the server.
        if (!ok || popError_ || !pop_->Connected()) {
            complete = false;
            break;
        }
    }
    // Complete needs both a finished loop and the account's ids listed.
    account_->Complete = complete && account_->IdsListed;
    return true;
}

void TFetchRun::EndSession(bool failed) {
    SetTask(failed ? tiFailed : tiFinished);
    // A failed session clears Complete, so MayForgetIds keeps every id.
    if (failed && account_) account_->Complete = false;
    // Everything stored so far becomes durable before the server may delete anything.
    const bool committed = mailboxes_->CommitAll();
    // A failed commit blocks the id save for the rest of the run and takes the stored messages out
    // again.
    if (!committed) {
        uidSaveBlocked_ = true;
        WithdrawUncommitted();
    }
    // The list is cleared either way: after a commit the messages are durable, after a failure
    // they have been withdrawn.
    uncommittedStores_.clear();
    if (imap_) return EndImapSession(committed, failed);
    // An account fetched elsewhere is left as it is, its lists too.
    if (committed && account_ && fetchLock_) SaveIdsBeforeQuit();
    if (pop_ && pop_->Connected()) {
        if (committed) {
            if (!failed) observer_.OperationChanged("Disconnecting...");
            // Deletions are confirmed only after a successful QUIT, since the server removes
            // DELE'd messages only then.
            if (pop_->Quit() && account_) ForgetConfirmedDeletions();
        } else {
            log_->AddError("The mailboxes could not be saved; nothing was deleted on the server.",
                           kErrorOrigin);
            // Dropping the connection without QUIT keeps every DELE'd message on the server.
            pop_->Disconnect();
        }
    }
    // The client goes first, so the lock is held until the connection is gone.
    pop_.reset();
    fetchLock_.reset();
}

void TFetchRun::FinishRun() {
    observer_.SummaryChanged("", "");
    // The POP3 log is written before the mailboxes close, whatever the outcome.
    if (ReadOption(opt::LogPOP3)) log_->AppendTo(Locations().Pop3LogFile);
    // CloseRun may add a save error, which then counts against the clean check below.
    CloseRun();
    // The SuppressErrors option makes a run with errors report as clean.
    const bool clean = log_->Errors().empty() || ReadOption(opt::Advanced_SuppressErrors);
    if (!clean) {
        // The window stays open on its errors, past "Closing all opened mailboxes...".
        observer_.OperationChanged(kFinishedWithErrors);
        observer_.TrayStateChanged(trErrors, "Errors during mail check - Post Rider");
        observer_.PlaySound("MailErrorSound", false);
        // On this path no new-mail sound plays and the new-mail counters stay as they were.
        observer_.RunFinished(true);
        return;
    }
    observer_.OperationChanged("All tasks completed.");
    observer_.ProgressChanged(100);
    TNewMailState& state = NewMailState();
    // A pending total from an earlier run stays shown even when this run found nothing: 3 pending
    // plus 2 new shows 5.
    if (newCount_ > 0 || state.NewMailPending) {
        if (newCount_ > 0) observer_.PlaySound("NewMailSound", false);
        state.NewMailTotal += newCount_;
        state.NewMailPending = true;
        const std::string total = std::to_string(state.NewMailTotal);
        observer_.MainStatusChanged(NewEmailsText(state.NewMailTotal));
        observer_.TrayStateChanged(trNewMail, total + " new email(s) - Halvorn Post Rider");
    } else {
        observer_.MainStatusChanged("No new emails");
        observer_.TrayStateChanged(trNoNewMail, "No new emails - Post Rider");
    }
    observer_.RunFinished(false);
    // SendUnsentAfterFetch is called only when the option is set; the line is hung up only when no
    // sending follows.
    const bool sending = ReadOption(opt::SendMailAfterFetch) && observer_.SendUnsentAfterFetch();
    if (!sending) HangUpAfterOperation();
}

bool TFetchRun::MayForgetIds() const {
    // A run limited to one account or to some messages never forgets ids.
    if (restricted_) return false;
    // Ids carry no account name: ids of an account that was not listed completely
    // cannot be told apart, so nothing is forgotten then.
    IniFile accounts(Locations().AccountsFile);
    for (const std::string& name : accounts.ReadSections()) {
        const bool checked =
            std::find(accountNames_.begin(), accountNames_.end(), name) != accountNames_.end();
        const bool complete = std::find(completeAccounts_.begin(), completeAccounts_.end(), name) !=
                              completeAccounts_.end();
        // An account checked in this run but not listed completely blocks forgetting.
        if (checked && !complete) return false;
        // An account left out that leaves mail on the server blocks too, since its ids were not
        // listed in this run; one that deletes does not.
        if (!checked && accounts.ReadBool(name, "LeaveMailOnServer", false)) return false;
    }
    return true;
}

void TFetchRun::CloseRun() {
    // Nothing is saved when the ids were never loaded, when they could not be read, or when a
    // commit failed.
    if (uids_->Loaded() && !uidSaveBlocked_) {
        try {
            uids_->Save(Locations().UidlFile, MayForgetIds());
        } catch (const std::exception& e) {
            ReportError(std::string(e.what()) + " has occured while saving the UIDL to file " +
                        Locations().UidlFile);
        }
    }
    observer_.OperationChanged("Closing all opened mailboxes...");
    // The mailboxes close only after the ids are saved.
    mailboxes_->CloseAll();
}
