// One account's send run: settings, connection, the queue, the end of the run.
#include "runs/SendRun.h"

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "mime/HeaderUtils.h"
#include "personal/cAccounts.h"
#include "rules/OutgoingRules.h"
#include "runs/AccountClients.h"
#include "runs/RasSupport.h"
#include "runs/RunLog.h"
#include "runs/RunMailboxes.h"
#include "runs/SentFiling.h"
#include "store/MessageConversion.h"
#include "transport/TZavSMTP.h"

namespace {

// The line above each error of a send run in the error log.
constexpr char kErrorOrigin[] = "While Sending mail:";

cRuleFolders SendFolders() {
    const std::string& mailDir = Locations().MailDir;
    return {mailDir, SpecialMailboxFile(mailDir, "Inbox"),
            SpecialMailboxFile(mailDir, "Sent Items")};
}

}  // namespace

struct TSendRun::TRules {
    cOutgoingRuleList list{Locations().OutgoingRulesFile};
};

TSendRun::TSendRun(std::string account, TDataMain& data, IPrompter& prompter)
    : account_(std::move(account)),
      data_(data),
      prompter_(prompter),
      silent_(std::make_unique<ISendObserver>()),
      rules_(std::make_unique<TRules>()) {
    observer_ = silent_.get();
    log_ = std::make_unique<TRunLog>(*observer_);
    try {
        rules_->list.Load();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while loading the outgoing rules");
    }
}

TSendRun::~TSendRun() = default;

const std::vector<std::string>& TSendRun::Errors() const { return log_->Errors(); }

void TSendRun::SetObserver(ISendObserver* observer) {
    observer_ = observer ? observer : silent_.get();
    log_ = std::make_unique<TRunLog>(*observer_);
    observer_->TrayStateChanged(trBusy, "Sending mail - Halvorn Post Rider");
}

bool TSendRun::EnqueueMessage(const std::string& path, const std::string& key, cPR3Message record) {
    for (const cQueuedItem& item : queue_) {
        if (item.MailboxPath == path && item.Key == key) return false;
    }
    if (!AcceptsItems()) return false;
    queue_.push_back({path, key, std::move(record)});
    images_.push_back(tiWaiting);
    observer_->QueueLengthChanged(static_cast<int>(queue_.size()));
    observer_->TaskAdded(static_cast<int>(queue_.size() - 1), queue_.back().Record.Subject);
    return true;
}

void TSendRun::Stop() {
    if (!stopRequested_) log_->Line("Stopping all tasks", TLogColour::Red);
    stopRequested_ = true;
}

void TSendRun::SetImage(size_t index, int image) {
    if (index >= images_.size()) return;
    images_[index] = image;
    observer_->TaskImageChanged(static_cast<int>(index), image);
}

void TSendRun::Run() {
    started_ = true;
    observer_->AccountUsedChanged(account_);
    observer_->ShowRun();
    observer_->Pump();
    try {
        if (LoadSmtpSettings()) {
            if (!smtp_->Connect() || smtp_->ErrorFlag()) {
                log_->AddError("Could not connect: " + smtp_->LastReplyText(), kErrorOrigin);
            } else {
                SendQueue();
            }
        }
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured in unitSendMail -> StartSendingMail");
    }
    queueClosed_ = true;
    FinishRun();
}

bool TSendRun::LoadSmtpSettings() {
    try {
        IniFile accounts(Locations().AccountsFile);
        const cAccount a = ReadAccount(accounts, account_);
        if (a.SMTPServer.empty()) {
            log_->AddError(account_ + " has missing vital info.", kErrorOrigin);
            return false;
        }
        auto smtp = std::make_unique<TZavSMTP>();
        ApplySmtpSettings(*smtp, a);
        smtp->EncodeProgressStep = 10;
        smtp->SendProgressStep = 5;
        envelopeSender_ = a.Email.empty() ? std::string() : ExtractAddress(a.Email, false);
        smtp_ = std::move(smtp);
        AttachSmtp();
        return true;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) +
                    " has occured while loading settings for the account " + account_);
        return false;
    }
}

void TSendRun::AttachSmtp() {
    TZavSMTP& smtp = *smtp_;
    smtp.pump = [this] { observer_->Pump(); };
    smtp.OnConnecting = [this](TZavSMTP&) { observer_->ConnectionStatusChanged("Connecting..."); };
    smtp.OnConnect = [this](TZavSMTP&) { observer_->ConnectionStatusChanged("Connected"); };
    smtp.OnQuit = [this](TZavSMTP&) { observer_->ConnectionStatusChanged("Disconnected"); };
    smtp.OnError = [this](TZavSMTP&, int code, const std::string& text) {
        log_->AddError("Err #" + std::to_string(code) + ": " + text, kErrorOrigin);
        SetImage(current_, tiFailed);
    };
    smtp.OnSendProgress = [this](TZavSMTP&, uint16_t percent) {
        observer_->ProgressChanged(percent);
        observer_->Pump();
    };
    smtp.OnEncodeStart = [this](TZavSMTP&, const std::string& name, int64_t bytes) {
        observer_->EncodeStarted(name, bytes);
    };
    smtp.OnEncodeProgress = [this](TZavSMTP&, int percent) {
        observer_->EncodeProgressChanged(percent);
        observer_->Pump();
    };
    smtp.OnEncodeEnd = [this](TZavSMTP&) { observer_->EncodeFinished(); };
    AttachLog(true);
}

void TSendRun::AttachLog(bool attach) { AttachCommLog(smtp_.get(), *log_, attach); }

void TSendRun::SendQueue() {
    // "Sent Items" stays open for the whole queue: every message sent is filed into it
    // without the mailbox being opened and read again each time. When it cannot be had
    // (another process holds it), nothing is sent: a message sent but left in "Unsent"
    // would go out again.
    TRunMailboxes held(data_, "SendRun");
    TSentFiling filing(data_, rules_->list, SendFolders(), prompter_, held);
    if (!held.GetQDBForFile(SendFolders().SentItemsFile)) {
        queueClosed_ = true;
        log_->AddError("Nothing was sent: the \"Sent Items\" mailbox cannot be opened.",
                       kErrorOrigin);
        smtp_->Quit();
        return;
    }
    filing_ = &filing;
    for (size_t i = 0;; ++i) {
        if (i > 0 && images_[i - 1] != tiFailed) SetImage(i - 1, tiFinished);
        // The remaining items stay in "Unsent" after a failed message.
        if (i >= queue_.size() || smtp_->ErrorFlag()) {
            observer_->OperationChanged("All tasks completed, quitting...");
            return EndQueue(filing);
        }
        if (stopRequested_) {
            log_->AddError("Mail transfer cancelled.", kErrorOrigin);
            return EndQueue(filing);
        }
        observer_->OperationChanged("Proceeding to next message...");
        observer_->Pump();
        SendOne(i);
    }
}

void TSendRun::EndQueue(TSentFiling& filing) {
    queueClosed_ = true;
    filing_ = nullptr;
    filing.Flush();
    smtp_->Quit();
}

void TSendRun::SendOne(size_t index) {
    current_ = index;
    observer_->CurrentMessageChanged(static_cast<int>(index + 1));
    observer_->OperationChanged("Sending message...");
    SetImage(index, tiInProgress);
    if (stopRequested_) {
        SetImage(index, tiFailed);
        smtp_->Quit();
        return;
    }
    cQueuedItem& item = queue_[index];
    try {
        if (TSentFiling::MarkedSent(item.Key)) {
            // Sent by a run cut off before it had filed it: filed now, not sent again.
            log_->Line("Queued msg #" + std::to_string(index + 1) + " was sent already",
                       TLogColour::Green);
            filing_->File(item.Record, item.MailboxPath, item.Key);
            pr3m_Dispose(item.Record);
            return;
        }
        TZavMsg msg;
        BuildZavMsg(item.Record, msg);
        log_->Line("Sending queued msg #" + std::to_string(index + 1), TLogColour::Black);
        AttachLog(false);
        const bool sent = smtp_->SendMail(msg, envelopeSender_);
        AttachLog(true);
        observer_->ProgressChanged(0);
        if (sent && !smtp_->ErrorFlag()) filing_->File(item.Record, item.MailboxPath, item.Key);
    } catch (const std::exception& e) {
        AttachLog(true);
        // Nothing went out for this message: it stays in "Unsent" and is not shown as sent.
        SetImage(index, tiFailed);
        ReportError(QuoteFailure(e.what()) + " has occured when sending message #" +
                    std::to_string(index + 1) + " on account " + account_);
    }
    pr3m_Dispose(item.Record);
}

void TSendRun::FinishRun() {
    if (ReadOption(opt::LogSMTP)) log_->AppendTo(Locations().SmtpLogFile);
    observer_->OperationChanged("Closing window...");
    const bool clean = log_->Errors().empty() || ReadOption(opt::Advanced_SuppressErrors);
    finished_ = true;
    if (!clean) {
        // The window stays open on its errors: it must not go on saying it closes.
        observer_->OperationChanged(kFinishedWithErrors);
        observer_->TrayStateChanged(trErrors, "Errors during mail sending - Post Rider");
        observer_->MainStatusChanged("Error sending mail");
        observer_->PlaySound("MailErrorSound", false);
        observer_->RunFinished(true);
        return;
    }
    observer_->TrayStateChanged(trNoNewMail, "Halvorn Post Rider");
    observer_->OperationChanged("All tasks completed.");
    observer_->MainStatusChanged(" " + std::to_string(queue_.size()) + " email(s) sent.");
    observer_->RunFinished(false);
    observer_->PlaySound("MailSentSound", false);
    HangUpAfterOperation();
}
