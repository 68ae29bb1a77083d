// One send run: the queue of one account, sent through one SMTP connection, one
// message after the other. Each message the server accepted is filed by the outgoing
// rules (out of "Unsent", by default into "Sent Items"); a message whose send failed
// stays in "Unsent" and, because the SMTP client's error flag stays set, so do the
// remaining messages of the account.
//
// Nothing is sent twice that the run knows was accepted: a message goes out only while
// the disk has room to mark it as sent (room is held back for that mark), and when the
// mark cannot be saved all the same, the run stops before the next message. A message
// the server may have taken without confirming it (the connection was lost after the
// message was handed over) stays queued and goes out again with the same Message-Id, so
// its copies are known as one. A failing QUIT after the messages is only a warning.
//
// The envelope sender (MAIL FROM) is the account's own address, so a forwarded or
// redirected message whose header From is someone else is not refused by the
// submission server.
//
// The run goes through the steps of TSendStep, one after the other, and tells its
// observer each one it enters.
//
// Single-threaded: Run() returns when the run is over; in between it lets window
// events run through ISendObserver::Pump, from which Stop() and EnqueueMessage() may be
// called (an item queued then is sent in turn).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runs/DiskReserve.h"
#include "runs/RunObserver.h"
#include "runs/SendStep.h"
#include "store/cPR3Message.h"
#include "transport/SmtpTimeOuts.h"

class IPrompter;
class TDataMain;
class TImapSentCopies;
class TRunLog;
class TZavSMTP;
enum class TFiling;

// One queued message: where it lies and its record (owned by the queue).
struct cQueuedItem {
    std::string MailboxPath;
    std::string Key;
    cPR3Message Record;
};

class TSendRun {
  public:
    // Not owned; all must outlive the run. `prompter` carries the reports of the
    // outgoing rules. Reads the outgoing rules file and sets the tray to
    // "Sending mail - Halvorn Post Rider".
    TSendRun(std::string account, TDataMain& data, IPrompter& prompter);
    ~TSendRun();
    TSendRun(const TSendRun&) = delete;
    TSendRun& operator=(const TSendRun&) = delete;

    // Null: nothing is shown. Set before Run().
    void SetObserver(ISendObserver* observer);
    // How long the run's SMTP client waits (the client's defaults unless set). Set
    // before Run().
    void SetSmtpTimeOuts(const TSmtpTimeOuts& timeOuts) { timeOuts_ = timeOuts; }

    // Appends the item unless the same mailbox path and key are queued already (then
    // `record` is discarded and false returned). Items may be queued until the run has
    // reached its end.
    bool EnqueueMessage(const std::string& path, const std::string& key, cPR3Message record);
    // Loads the SMTP settings, connects, sends every queued item and ends with the
    // end-of-run report. Called once.
    void Run();
    void Stop();

    const std::string& Account() const { return account_; }
    // The step the run is in (Settings before it starts).
    TSendStep Step() const { return step_; }
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }
    // Whether an item queued now is still sent by this run.
    bool AcceptsItems() const { return !queueClosed_; }
    const std::vector<cQueuedItem>& Queue() const { return queue_; }
    // Task picture (TTaskImage) of each queued item.
    const std::vector<int>& TaskImages() const { return images_; }
    const std::vector<std::string>& Errors() const;

  private:
    // Carries out `step` and names the next one.
    TSendStep Perform(TSendStep step);
    TSendStep PerformStep(TSendStep step);
    bool LoadSmtpSettings();
    bool ConnectServer();
    // Opens "Sent Items" for the whole queue; without it nothing is sent (a message sent
    // but left in "Unsent" would go out again) and the run says so and quits.
    bool HoldSentItems();
    TSendStep NextMessage();
    void SendOne(size_t index);
    // Holds the disk room the item's mark needs; false (the run stops) when there is none.
    bool MakeRoomFor(const cQueuedItem& item);
    void Deliver(size_t index);
    // The filing's outcome in the task picture and the Errors list.
    void Filed(size_t index, TFiling outcome);
    // Whether the server's reply to the end of the message data was positive.
    bool DataAccepted() const;
    // QUIT, whose failure is logged as a warning.
    void QuitServer();
    // Ends the queue: the filing made durable, then QUIT.
    void EndQueue();
    void FinishRun();
    void DeliverSentCopies();
    void SetImage(size_t index, int image);
    void AttachSmtp();
    void AttachLog(bool attach);
    struct TRules;
    // The mailboxes held and the filing of sent messages while the queue is sent.
    struct THold;

    std::string account_;
    TDataMain& data_;
    IPrompter& prompter_;
    ISendObserver* observer_ = nullptr;
    std::unique_ptr<ISendObserver> silent_;
    std::unique_ptr<TRules> rules_;
    std::unique_ptr<TRunLog> log_;
    std::unique_ptr<TZavSMTP> smtp_;
    // An IMAP account that keeps its sent mail on the server: the copies to put there.
    std::unique_ptr<TImapSentCopies> sentCopies_;
    TSmtpTimeOuts timeOuts_;
    std::string envelopeSender_;
    std::vector<cQueuedItem> queue_;
    std::vector<int> images_;
    bool started_ = false;
    bool finished_ = false;
    bool stopRequested_ = false;
    bool queueClosed_ = false;  // the run has passed the end of its queue
    bool halted_ = false;       // nothing more may be sent: a mark could not be saved
    bool quitting_ = false;     // QUIT is under way
    TSendStep step_ = TSendStep::Settings;
    size_t next_ = 0;     // the item the next SendMessage step sends
    size_t current_ = 0;  // the item being sent
    // While a message is sent: its data has been handed over (the final "." went out),
    // and the first reply line after it.
    bool handedOver_ = false;
    std::string dataReply_;
    TDiskReserve reserve_;
    std::unique_ptr<THold> hold_;  // from HoldSentItems to EndQueue
};
