// One account's send run: settings, connection, the queue, the end of the run.
#include "runs/SendRun.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/Digest.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "mime/HeaderUtils.h"
#include "mime/MessageReferences.h"
#include "mime/TZavMsg.h"
#include "personal/cAccounts.h"
#include "rules/OutgoingRules.h"
#include "runs/AccountClients.h"
#include "runs/ImapSentCopies.h"
#include "runs/RasSupport.h"
#include "runs/RunLog.h"
#include "runs/RunMailboxes.h"
#include "runs/SentFiling.h"
#include "store/MessageConversion.h"
#include "transport/TZavSMTP.h"

namespace {

// The line above each error of a send run in the error log.
constexpr char kErrorOrigin[] = "While Sending mail:";

// Room held back beyond the item itself: journal records and their headers.
constexpr int64_t kReserveSlack = 64 * 1024;

// What a queued item says, with its key: the same bytes for the same item, whenever read.
std::string ItemIdentity(const cQueuedItem& item) {
    // The key comes first, then each field after a NUL byte, so that text shifting from one field
    // into the next changes the result; the date follows as decimal text.
    const cPR3Message& r = item.Record;
    std::string text = item.Key;
    for (const std::string* field : {&r.Subject, &r.From, &r.ReplyTo, &r.SendTo, &r.CC, &r.BCC}) {
        text += '\0' + *field;
    }
    text += '\0' + std::to_string(r.Date);
    for (const TLineList* lines : {&r.Body, &r.Headers, &r.Attachments}) {
        // The line count before each list keeps a line that moves from Body into Headers from
        // giving the same text.
        text += '\0' + std::to_string(lines->size());
        for (const std::string& line : *lines) text += '\n' + line;
    }
    return text;
}

// The Message-Id a queued item is sent with: the same at every try, so that the copies
// of a message that went out twice (the connection was lost before the server confirmed
// it) are known as one message. The domain is the sender's.
std::string QueuedMessageId(const cQueuedItem& item, const std::string& sender) {
    // With no envelope sender, the address comes from the record's From header, so the id's domain
    // is still the sender's.
    const std::string address = sender.empty() ? ExtractAddress(item.Record.From, false) : sender;
    const std::string digest = Sha256Hex(ItemIdentity(item));
    // Only the first 32 hex digits of the SHA-256 digest are kept, which is 128 bits of it; the
    // result reads "<ZAV." + 32 hex digits + "@" + the domain MessageIdDomain gives for the
    // address + ">".
    return "<ZAV." + digest.substr(0, 32) + "@" + MessageIdDomain(address) + ">";
}

// The queue index counts from zero and the user sees it from one: index 0 gives "Message #1".
std::string MessageNumber(size_t index) { return "Message #" + std::to_string(index + 1); }

// Built afresh from Locations() at each call: the mail folder, then the files of "Inbox" and "Sent
// Items" inside it.
cRuleFolders SendFolders() {
    const std::string& mailDir = Locations().MailDir;
    return {mailDir, SpecialMailboxFile(mailDir, "Inbox"),
            SpecialMailboxFile(mailDir, "Sent Items")};
}

}  // namespace

struct TSendRun::TRules {
    // Read from the outgoing rules file; the constructor loads it once, so rules changed during a
    // run are not seen.
    cOutgoingRuleList list{Locations().OutgoingRulesFile};
};

TSendRun::TSendRun(std::string account, TDataMain& data, IPrompter& prompter)
    : account_(std::move(account)),
      data_(data),
      prompter_(prompter),
      silent_(std::make_unique<ISendObserver>()),
      rules_(std::make_unique<TRules>()) {
    // From here on observer_ is never null: without a real observer, the plain ISendObserver
    // swallows every call.
    observer_ = silent_.get();
    log_ = std::make_unique<TRunLog>(*observer_);
    try {
        rules_->list.Load();
    } catch (const std::exception& e) {
        // A failed load is reported, and the run goes on with whatever the list holds.
        ReportError(QuoteFailure(e.what()) + " has occured while loading the outgoing rules");
    }
}

TSendRun::~TSendRun() = default;

const std::vector<std::string>& TSendRun::Errors() const { return log_->Errors(); }

void TSendRun::SetObserver(ISendObserver* observer) {
    // A null observer falls back to silent_, so every observer_-> call below stays valid.
    observer_ = observer ? observer : silent_.get();
    // The log is bound to one observer, so it is made anew for the new one.
    log_ = std::make_unique<TRunLog>(*observer_);
    // The tray turns busy as soon as an observer is attached, before Run().
    observer_->TrayStateChanged(trBusy, "Sending mail - Halvorn Post Rider");
}

bool TSendRun::EnqueueMessage(const std::string& path, const std::string& key, cPR3Message record) {
    // The search covers the whole queue, items already sent included, so the same path and key are
    // refused for the rest of the run.
    for (const cQueuedItem& item : queue_) {
        if (item.MailboxPath == path && item.Key == key) return false;
    }
    // Once queueClosed_ is set (end of queue, Finish, or "Sent Items" not opening), a late item is
    // refused and its record dropped.
    if (!AcceptsItems()) return false;
    queue_.push_back({path, key, std::move(record)});
    // images_ runs parallel to queue_: the item and its picture share an index.
    images_.push_back(tiWaiting);
    observer_->QueueLengthChanged(static_cast<int>(queue_.size()));
    // Observers get the length and a zero-based task index: queuing a third item sends
    // QueueLengthChanged(3), then TaskAdded(2, subject).
    observer_->TaskAdded(static_cast<int>(queue_.size() - 1), queue_.back().Record.Subject);
    return true;
}

void TSendRun::Stop() {
    // The line is logged once; later calls only set the flag again. NextMessage and SendOne check
    // the flag.
    if (!stopRequested_) log_->Line("Stopping all tasks", TLogColour::Red);
    stopRequested_ = true;
}

void TSendRun::SetImage(size_t index, int image) {
    // An index with no item is ignored: with an empty queue, current_ is 0 and has no picture.
    if (index >= images_.size()) return;
    images_[index] = image;
    observer_->TaskImageChanged(static_cast<int>(index), image);
}

// mailboxes is declared before filing, so it is built first and destroyed last; the filing's
// destructor flushes through those held mailboxes.
struct TSendRun::THold {
    THold(TDataMain& data, const cOutgoingRuleList& rules, IPrompter& prompter)
        : mailboxes(data, "SendRun"), filing(data, rules, SendFolders(), prompter, mailboxes) {}
    TRunMailboxes mailboxes;
    TSentFiling filing;
};

void TSendRun::Run() {
    // Set before the first observer call, since those calls may pump window events that ask
    // whether the run has started.
    started_ = true;
    observer_->AccountUsedChanged(account_);
    observer_->ShowRun();
    observer_->Pump();
    // Each step is reported before Perform carries it out, and Perform names the next one; Done
    // ends the loop unreported.
    for (TSendStep step = TSendStep::Settings; step != TSendStep::Done; step = Perform(step)) {
        step_ = step;
        observer_->StepChanged(step);
    }
    step_ = TSendStep::Done;
}

TSendStep TSendRun::Perform(TSendStep step) {
    // Finish is handled outside the try, so an exception from FinishRun leaves Run() itself.
    if (step == TSendStep::Finish) {
        queueClosed_ = true;
        FinishRun();
        return TSendStep::Done;
    }
    try {
        return PerformStep(step);
    } catch (const std::exception& e) {
        // Dropping the hold flushes what was filed so far and closes the held mailboxes; the run
        // then goes straight to Finish, past EndQueue and the server copies.
        hold_.reset();
        ReportError(QuoteFailure(e.what()) + " has occured in unitSendMail -> StartSendingMail");
        return TSendStep::Finish;
    }
}

TSendStep TSendRun::PerformStep(TSendStep step) {
    switch (step) {
        case TSendStep::Settings:
            return LoadSmtpSettings() ? TSendStep::Connect : TSendStep::Finish;
        case TSendStep::Connect:
            return ConnectServer() ? TSendStep::HoldSentItems : TSendStep::Finish;
        case TSendStep::HoldSentItems:
            return HoldSentItems() ? TSendStep::NextMessage : TSendStep::Finish;
        case TSendStep::NextMessage:
            return NextMessage();
        case TSendStep::SendMessage:
            // next_ moves on whatever the outcome; a failure is seen at NextMessage through the
            // client's error flag or halted_.
            SendOne(next_++);
            return TSendStep::NextMessage;
        case TSendStep::EndQueue:
            EndQueue();
            // Only an IMAP account that keeps its sent copies on the server goes through
            // CopyToServer.
            return sentCopies_ ? TSendStep::CopyToServer : TSendStep::Finish;
        case TSendStep::CopyToServer:
            DeliverSentCopies();
            return TSendStep::Finish;
        default:
            return TSendStep::Finish;
    }
}

void TSendRun::DeliverSentCopies() {
    if (!sentCopies_ || sentCopies_->Count() == 0) return;
    observer_->OperationChanged("Copying sent mail to the server...");
    try {
        // An empty string means the copies went in; pumping keeps the window answering meanwhile.
        const std::string failure = sentCopies_->Deliver([this] { observer_->Pump(); });
        if (!failure.empty()) {
            log_->AddError(
                "The sent mail could not be copied to the server's Sent folder: " + failure,
                kErrorOrigin);
        }
    } catch (const std::exception& e) {
        log_->AddError(QuoteFailure(e.what()) +
                           " has occured while copying sent mail to the "
                           "server's Sent folder",
                       kErrorOrigin);
    }
}

bool TSendRun::LoadSmtpSettings() {
    try {
        IniFile accounts(Locations().AccountsFile);
        // The account is looked up by name in the accounts file at every run.
        const cAccount a = ReadAccount(accounts, account_);
        if (a.SMTPServer.empty()) {
            log_->AddError(account_ + " has missing vital info.", kErrorOrigin);
            return false;
        }
        auto smtp = std::make_unique<TZavSMTP>(timeOuts_);
        ApplySmtpSettings(*smtp, a);
        // sentCopies_ is made only for an IMAP account with ImapSentCopy set.
        if (a.IsImap() && a.ImapSentCopy) sentCopies_ = std::make_unique<TImapSentCopies>(a);
        smtp->EncodeProgressStep = 10;
        smtp->SendProgressStep = 5;
        // An account without an email address leaves the envelope sender empty, and
        // QueuedMessageId then takes its domain from the From header.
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
        const std::string line = "Err #" + std::to_string(code) + ": " + text;
        // quitting_ is true only inside QuitServer.
        if (quitting_) {
            // Every message was done with before QUIT: its failure takes none of them back.
            log_->Line("Warning: " + line, TLogColour::Black);
            return;
        }
        log_->AddError(line, kErrorOrigin);
        // current_ is the item of the last SendOne, so the failure is pinned on the message in
        // hand.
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
    // Deliver detaches the log while it installs its own send and receive handlers, and attaches
    // it again afterwards.
    AttachLog(true);
}

void TSendRun::AttachLog(bool attach) { AttachCommLog(smtp_.get(), *log_, attach); }

bool TSendRun::ConnectServer() {
    // Both must hold: Connect reporting success and no error flag left by the greeting or login.
    if (smtp_->Connect() && !smtp_->ErrorFlag()) return true;
    log_->AddError("Could not connect: " + smtp_->LastReplyText(), kErrorOrigin);
    return false;
}

bool TSendRun::HoldSentItems() {
    // "Sent Items" stays open for the whole queue: every message sent is filed into it
    // without the mailbox being opened and read again each time.
    hold_ = std::make_unique<THold>(data_, rules_->list, prompter_);
    // Without "Sent Items", nothing more is queued, the server is quit, and the run goes to
    // Finish.
    if (!hold_->mailboxes.GetQDBForFile(SendFolders().SentItemsFile)) {
        queueClosed_ = true;
        log_->AddError("Nothing was sent: the \"Sent Items\" mailbox cannot be opened.",
                       kErrorOrigin);
        QuitServer();
        hold_.reset();
        return false;
    }
    // When a mark cannot be committed for lack of room, the filing may release the reserve and try
    // again.
    hold_->filing.FreeRoom = [this] { return reserve_.Release(); };
    next_ = 0;
    return true;
}

TSendStep TSendRun::NextMessage() {
    const size_t i = next_;
    // On the first call (i is 0) there is no previous item; otherwise it turns finished unless it
    // already failed.
    if (i > 0 && images_[i - 1] != tiFailed) SetImage(i - 1, tiFinished);
    // The remaining items stay in "Unsent" after a failed message.
    if (i >= queue_.size() || smtp_->ErrorFlag() || halted_) {
        observer_->OperationChanged("All tasks completed, quitting...");
        return TSendStep::EndQueue;
    }
    // This is checked only after the queue-end test, so a stop that comes after the last message
    // is logged as no cancellation.
    if (stopRequested_) {
        log_->AddError("Mail transfer cancelled.", kErrorOrigin);
        return TSendStep::EndQueue;
    }
    observer_->OperationChanged("Proceeding to next message...");
    observer_->Pump();
    return TSendStep::SendMessage;
}

void TSendRun::EndQueue() {
    queueClosed_ = true;
    // Flush commits the copies, then deletes the filed items from their mailboxes; if it fails,
    // they keep their "#sent" mark.
    if (!hold_->filing.Flush()) {
        log_->AddError(
            "The messages sent could not all be filed; they stay marked as sent, and the next "
            "send files them without sending them again.",
            kErrorOrigin);
    }
    // The reserve is given back before QUIT, once no mark needs room any more.
    reserve_.Release();
    QuitServer();
    // Destroying the hold flushes once more, which does nothing after a good Flush, then closes
    // the held mailboxes.
    hold_.reset();
}

void TSendRun::QuitServer() {
    // While the flag is set, OnError logs a failure as a warning rather than an error.
    quitting_ = true;
    smtp_->Quit();
    quitting_ = false;
}

void TSendRun::SendOne(size_t index) {
    current_ = index;
    observer_->CurrentMessageChanged(static_cast<int>(index + 1));
    observer_->OperationChanged("Sending message...");
    SetImage(index, tiInProgress);
    // A stop found here fails this item and sends QUIT; the next NextMessage sees the flag and
    // ends the queue.
    if (stopRequested_) {
        SetImage(index, tiFailed);
        QuitServer();
        return;
    }
    cQueuedItem& item = queue_[index];
    try {
        // A key ending in "#sent" was marked by an earlier run.
        if (TSentFiling::MarkedSent(item.Key)) {
            // Sent by a run cut off before it had filed it: filed now, not sent again.
            log_->Line("Queued msg #" + std::to_string(index + 1) + " was sent already",
                       TLogColour::Green);
            Filed(index, hold_->filing.File(item.Record, item.MailboxPath, item.Key));
        } else if (MakeRoomFor(item)) {
            Deliver(index);
        }
    } catch (const std::exception& e) {
        // The exception may have come while Deliver had the log detached.
        AttachLog(true);
        // Nothing went out for this message: it stays in "Unsent" and is not shown as sent.
        SetImage(index, tiFailed);
        ReportError(QuoteFailure(e.what()) + " has occured when sending message #" +
                    std::to_string(index + 1) + " on account " + account_);
    }
    // The record is disposed after each try, whatever the outcome.
    pr3m_Dispose(item.Record);
}

bool TSendRun::MakeRoomFor(const cQueuedItem& item) {
    // The mark is a copy of the item in its mailbox's journal; a commit may also rewrite
    // the whole mailbox file.
    std::error_code error;
    const auto container = std::filesystem::file_size(item.MailboxPath, error);
    // need is twice the saved record, plus the mailbox file, plus 64 KiB: a 10,000-byte record in
    // a 1,000,000-byte mailbox needs 20,000 + 1,000,000 + 65,536 bytes. If the file size cannot be
    // read, that term is 0.
    const int64_t need = 2 * static_cast<int64_t>(pr3m_SaveToStream(item.Record).size()) +
                         (error ? 0 : static_cast<int64_t>(container)) + kReserveSlack;
    const std::string dir = std::filesystem::path(item.MailboxPath).parent_path().string();
    // A path with no folder part is measured in the current directory.
    if (reserve_.Hold(dir.empty() ? "." : dir, need)) return true;
    halted_ = true;
    SetImage(current_, tiFailed);
    log_->AddError(
        "Nothing more was sent: the disk of the mail folder is full, so a message "
        "sent could not be marked as sent.",
        kErrorOrigin);
    return false;
}

void TSendRun::Deliver(size_t index) {
    cQueuedItem& item = queue_[index];
    TZavMsg msg;
    BuildZavMsg(item.Record, msg);
    // An item stored before messages carried their own id gets one made from the item.
    if (msg.MessageId.empty()) msg.MessageId = QueuedMessageId(item, envelopeSender_);
    log_->Line("Sending queued msg #" + std::to_string(index + 1), TLogColour::Black);
    AttachLog(false);
    // Whether the server took the message is told by its reply to the end of the data,
    // whatever happens to the connection afterwards.
    handedOver_ = false;
    dataReply_.clear();
    smtp_->OnSendTextToSocket = [this](TZavSMTP&, const std::string& s) {
        // Only a send of exactly the terminating sequence as one string counts as the hand-over.
        if (s == "\r\n.\r\n") handedOver_ = true;
    };
    smtp_->OnReceiveTextFromSocket = [this](TZavSMTP&, const std::string& s) {
        // Only the first line received after the hand-over is kept.
        if (handedOver_ && dataReply_.empty()) dataReply_ = s;
    };
    const bool sent = smtp_->SendMail(msg, envelopeSender_);
    AttachLog(true);
    observer_->ProgressChanged(0);
    // A reply of "250 OK" to the data files the message even if the connection then fails and
    // SendMail reports failure.
    if ((sent && !smtp_->ErrorFlag()) || DataAccepted()) {
        if (sentCopies_) sentCopies_->Add(msg);
        Filed(index, hold_->filing.File(item.Record, item.MailboxPath, item.Key));
    } else if (handedOver_ && dataReply_.empty()) {
        log_->AddError(MessageNumber(index) + " (\"" + item.Record.Subject +
                           "\") may have been delivered; it will be sent again.",
                       kErrorOrigin);
    }
}

// Only a 2xx reply is positive: "250 OK" is accepted, "550 rejected" is not.
bool TSendRun::DataAccepted() const { return !dataReply_.empty() && dataReply_[0] == '2'; }

void TSendRun::Filed(size_t index, TFiling outcome) {
    // Filed needs nothing more. Marked fails the picture but lets the run go on; any other outcome
    // also halts the run.
    if (outcome == TFiling::Filed) return;
    SetImage(index, tiFailed);
    if (outcome == TFiling::Marked) {
        log_->AddError(MessageNumber(index) +
                           " was sent but could not be filed; it stays marked as sent, and the "
                           "next send files it without sending it again.",
                       kErrorOrigin);
        return;
    }
    halted_ = true;
    log_->AddError(MessageNumber(index) +
                       " was sent, but the mark that it was sent could not be saved, so a "
                       "later send may send it again. Nothing more is sent now.",
                   kErrorOrigin);
}

void TSendRun::FinishRun() {
    // The session log is appended whether or not the run had errors.
    if (ReadOption(opt::LogSMTP)) log_->AppendTo(Locations().SmtpLogFile);
    observer_->OperationChanged("Closing window...");
    // Errors count only when the option to suppress them is off.
    const bool clean = log_->Errors().empty() || ReadOption(opt::Advanced_SuppressErrors);
    // Set before the observer calls, so their handlers already see the run as finished.
    finished_ = true;
    if (!clean) {
        // The window stays open on its errors: it must not go on saying it closes.
        observer_->OperationChanged(kFinishedWithErrors);
        observer_->TrayStateChanged(trErrors, "Errors during mail sending - Post Rider");
        observer_->MainStatusChanged("Error sending mail");
        observer_->PlaySound("MailErrorSound", false);
        // true tells the observer the run ended with errors.
        observer_->RunFinished(true);
        return;
    }
    observer_->TrayStateChanged(trNoNewMail, "Halvorn Post Rider");
    observer_->OperationChanged("All tasks completed.");
    // The count is the length of the queue.
    observer_->MainStatusChanged(" " + std::to_string(queue_.size()) + " email(s) sent.");
    observer_->RunFinished(false);
    observer_->PlaySound("MailSentSound", false);
    // The hang-up happens only after a run without errors.
    HangUpAfterOperation();
}
