// One mail fetch over one or more accounts: connect, log in, count, and for each
// message on the server decide whether it is new, retrieve and parse it, apply the
// incoming rules, store it, save its attachments, and delete it on the server or leave
// it there. Everything the fetch window shows is reported through IFetchObserver.
//
// No message is lost: every mailbox the run stored into is committed before QUIT is
// sent (the server removes DELE'd messages only at QUIT), and when a commit fails the
// connection is dropped without QUIT, so the server keeps everything. DELE is sent only
// for a message that was stored completely (mailbox opened, attachments saved, record
// added). Killing the program at any moment leaves every message on the server or in a
// committed mailbox.
//
// Unique ids ("popUIDL.dat", one list for all accounts, compared exactly): a message
// counts as downloaded once it was handled; a message whose retrieval failed is not.
// A full run forgets the ids no longer on the servers only when every account that
// leaves mail on the server listed all its messages without error or Stop; otherwise
// it keeps every id it knew. The file is replaced atomically.
//
// Single-threaded: Run() returns when the run is over; in between it lets window
// events run through IFetchObserver::Pump, from which Stop() and RequestClose() may be
// called.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runs/RunObserver.h"
#include "runs/RunPrompts.h"

class IPrompter;
class TDataMain;
class TQDB;
class TZavPOP;
class TZavMsg;
struct cPR3Message;
struct TConvertedMessage;
struct cIncomingRule;
class TRunLog;
class TRunMailboxes;
class TUidlBook;
class TPendingDeletions;
class TIncomingRuleSet;

// Process-wide new-mail counters; the main window resets them when the user has seen
// the new mail.
struct TNewMailState {
    int NewMailTotal = 0;
    bool NewMailPending = false;
};
TNewMailState& NewMailState();

class TFetchRun {
  public:
    // None of the references is owned; all must outlive the run. `prompter` carries
    // the reports of the incoming rules. Reads the size-limit options and the incoming
    // rules file, and sets the tray to "Checking for new mail".
    TFetchRun(TDataMain& data, IFetchObserver& observer, IRunPrompter& prompts,
              IPrompter& prompter);
    ~TFetchRun();
    TFetchRun(const TFetchRun&) = delete;
    TFetchRun& operator=(const TFetchRun&) = delete;

    // The whole run: every account of the accounts file in order except those with
    // "DoNotCheckMail" (or only `account` when given), and only `messageNumbers` (the
    // texts of server message numbers) when given. Ends with the end-of-run report,
    // the unique ids saved and every mailbox it opened closed. Called once.
    void Run(const std::string& account = "", const std::vector<std::string>& messageNumbers = {});

    // Stop: the run ends at its next check point (before each account and message).
    void Stop();
    // A close request: refused (and turned into Stop) while a server connection exists.
    bool RequestClose();

    bool Running() const { return running_; }
    bool StopRequested() const { return stopRequested_; }
    // The messages stored so far; those of a commit that failed are not counted.
    int NewCount() const { return newCount_; }
    const std::vector<std::string>& AccountNames() const { return accountNames_; }
    // The Errors list.
    const std::vector<std::string>& Errors() const;

  private:
    struct TAccountState;
    void NextAccounts();
    bool LoadAccountSettings(const std::string& name);
    void LoadUids();
    void FetchAccount();
    // False when Stop ended the loop.
    bool MessageLoop();
    bool ProcessMessage(uint32_t n);
    // With "leave mail on server": reads the message's id into `uid` and whether it is
    // new. False when the connection was lost.
    bool CheckNew(uint32_t n, std::string& uid, bool& isNew);
    // Whether message `n` with `uid` is new; a message sharing its id with one met before
    // in this session is reported and judged as that one was.
    bool SameIdVerdict(uint32_t n, const std::string& uid);
    // Whether message `n` stays on the server, reported: over the size limit (`msg` null),
    // or not storable as it came.
    bool LeftOnServer(uint32_t n, const TZavMsg* msg);
    bool ApplyAction(uint32_t n, TConvertedMessage& message, cIncomingRule rule,
                     const std::optional<TExceedingSizeInfo>& oversize, const std::string& uid);
    // What the size-limit prompt needs when the message is over the limit.
    std::optional<TExceedingSizeInfo> OversizeInfo(const TZavMsg& msg) const;
    int SizeLimitAction(const std::optional<TExceedingSizeInfo>& oversize, int action);
    bool StoreMessage(TConvertedMessage& message, const std::string& mailbox);
    bool ForwardMessage(const cPR3Message& rec, const std::string& address);
    bool KeptMessageKnown(uint32_t n, std::string& uid);
    // Deletes message `n`, first noting its id as pending when the account deletes after
    // fetching.
    bool DeleteFromServer(uint32_t n, std::string uid);
    void LoadPendingDeletions();
    // After the commit, before QUIT: the ids that make a cut-off fetch resumable.
    void SaveIdsBeforeQuit();
    void ForgetConfirmedDeletions();
    void EndSession(bool failed);
    // Whether CheckNew will find message `n` new, judged from the listing alone.
    bool WillRetrieve(uint32_t n) const;
    // Takes the messages stored since the last commit out of their mailboxes again.
    void WithdrawUncommitted();
    void FinishRun();
    void CloseRun();
    bool MayForgetIds() const;
    void AttachPop(TZavPOP& pop);
    void AttachLog(bool attach);
    void SetTask(int image);

    TDataMain& data_;
    IFetchObserver& observer_;
    IRunPrompter& prompts_;
    IPrompter& prompter_;
    std::unique_ptr<TRunLog> log_;
    std::unique_ptr<TRunMailboxes> mailboxes_;
    std::unique_ptr<TUidlBook> uids_;
    std::unique_ptr<TPendingDeletions> pending_;
    std::unique_ptr<TIncomingRuleSet> rules_;
    std::unique_ptr<TZavPOP> pop_;
    std::unique_ptr<TAccountState> account_;

    std::vector<std::string> accountNames_;
    std::vector<uint32_t> messageNumbers_;
    uint32_t nextNumber_ = 0;  // the message after the one in hand (0: none)
    // The server's count before this session deleted anything: the client's own count
    // falls with every DELE, and the status shows the count the run started with.
    uint32_t serverCount_ = 0;
    std::vector<std::string> completeAccounts_;
    // Messages stored since the last commit, with their attachment files: taken out again
    // when the commit fails, so that no later commit (of a mailbox another holder keeps
    // open) stores what the server still holds.
    struct TUncommittedStore {
        TQDB* Box;
        std::string Key;
    };
    std::vector<TUncommittedStore> uncommittedStores_;
    std::vector<std::string> uncommittedFiles_;
    int accountIndex_ = -1;
    bool uidSaveBlocked_ = false;  // the list could not be read, or a commit failed
    bool pendingBlocked_ = false;  // the pending list could not be read
    bool restricted_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    bool popError_ = false;  // the POP3 client signalled an error on this connection
    int newCount_ = 0;
    bool sizeLimitExists_ = false;
    int sizeLimitKB_ = 500;
};
