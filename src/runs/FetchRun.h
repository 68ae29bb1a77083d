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
// Whatever commit carries a fetched message carries the record that it was fetched: the
// run's own commit, and any other commit of a mailbox it stores into (the main window
// commits a shown mailbox a short while after each change), writes the message's id
// among the known ids or the pending deletions at once, so a restart never fetches a
// stored message again. An id is never written before its message is committed.
//
// IMAP accounts: new messages of the server's INBOX are found by UID and go through the
// same rules and stores. What a folder has given is kept in "imapState.dat"
// (ImapSyncBook.h), written with the commit that holds the messages; a message is
// removed from the server (UID EXPUNGE, or \Deleted and EXPUNGE when no other client's
// deletion waits there) only after that commit, and the removal is noted as pending
// first, so a fetch cut off anywhere neither loses a message nor stores it twice (only
// the one in flight may come again). A changed UIDVALIDITY makes the folder's messages
// new again, reported.
//
// Unique ids ("popUIDL.dat", one list for all accounts, compared exactly): a message
// counts as downloaded once it was handled; a message whose retrieval failed is not.
// A full run forgets the ids no longer on the servers only when every account that
// leaves mail on the server listed all its messages without error or Stop; otherwise
// it keeps every id it knew. The file is replaced atomically.
//
// One fetch of an account at a time, across processes (FetchLock.h): a fetch that finds
// the account fetched elsewhere waits briefly, then reports it and leaves the account,
// its server and its lists as they are. A message whose rule sends it to a mailbox that
// cannot be opened (its password not given, say) stays on the server, reported, and the
// fetch goes on with the others.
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
class TZavIMAP;
struct TImapMessage;
class TImapSyncBook;
class TZavMsg;
struct cPR3Message;
struct TConvertedMessage;
struct cIncomingRule;
class TRunLog;
class TRunMailboxes;
class TUidlBook;
class TPendingDeletions;
class TIncomingRuleSet;
class TFetchLock;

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
    // Takes the account's fetch lock and reads its lists under it; false (reported) when
    // another process fetches the account.
    bool LockAccount();
    // Reads the known ids once, or `again` to take in what was added since.
    void LoadUids(bool again = false);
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
    // What tells a later fetch that a stored message was fetched: its id among the known
    // ids, or among the pending deletions of its account.
    enum class TFetchedMark { None, KnownId, PendingDeletion, ImapUid };
    struct TFetchedRecord {
        TFetchedMark Mark = TFetchedMark::None;
        std::string Uid;
        // ImapUid: the folder, the UID and whether the server copy is to be removed.
        std::string Folder;
        uint32_t ImapUid = 0;
        bool Remove = false;
    };
    // The record of a message the rule stores; false when the connection was lost.
    bool FetchedRecordFor(uint32_t n, bool deletes, bool remember, std::string& uid,
                          TFetchedRecord& record);
    // Skipped: the mailbox cannot be opened (a password not given, say); the message
    // stays on the server and the run goes on. Failed: the run stops there.
    enum class TStoreResult { Stored, Skipped, Failed };
    TStoreResult StoreMessage(uint32_t n, TConvertedMessage& message, const std::string& mailbox,
                              const TFetchedRecord& record);
    // A mailbox was committed (by the run or by anyone else holding it): the records of
    // the messages it carries are written now, so that no restart fetches them again.
    void RecordCommitted(const TQDB& box);
    void SaveFetchedRecords(bool uids, bool pending);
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
    // Reports what broke off the session with the account, and ends it as failed.
    void EndSessionAfter(const std::exception& e);
    // Whether CheckNew will find message `n` new, judged from the listing alone.
    bool WillRetrieve(uint32_t n) const;
    // Keeps the ids that the listing gives to more than one of `numbers`.
    void NoteSharedIds(const std::vector<uint32_t>& numbers);
    // Takes the messages stored since the last commit out of their mailboxes again.
    void WithdrawUncommitted();
    void FinishRun();
    void CloseRun();
    bool MayForgetIds() const;
    void AttachPop(TZavPOP& pop);
    // IMAP: the account's fetch (FetchImap.cpp).
    void AttachImap(TZavIMAP& imap);
    void FetchImapAccount();
    bool OpenImapInbox();
    // False when a stop, a failure or a message that could not be handled ended it.
    bool ImapMessageLoop(const std::vector<uint32_t>& uids);
    bool ProcessImapMessage(TImapMessage&& fetched);
    bool ApplyImapAction(uint32_t uid, TConvertedMessage& message, cIncomingRule rule,
                         const std::optional<TExceedingSizeInfo>& oversize);
    void LoadImapBook();
    void SaveImapBook();
    // After the commit: the messages stored and to be removed leave the server.
    void RemoveFromImapServer();
    void EndImapSession(bool committed, bool failed);
    void AttachLog(bool attach);
    void SetTask(int image);
    // The account's progress: the messages done and `messagePercent` of the one in hand.
    void ReportProgress(int messagePercent);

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
    std::unique_ptr<TZavIMAP> imap_;
    std::unique_ptr<TImapSyncBook> imapBook_;
    bool imapBookBlocked_ = false;  // the book could not be read: nothing is removed
    // The INBOX UIDs above the last handled one that the server listed in this session.
    std::vector<uint32_t> imapServerUids_;
    std::unique_ptr<TFetchLock> fetchLock_;
    std::unique_ptr<TAccountState> account_;

    std::vector<std::string> accountNames_;
    std::vector<uint32_t> messageNumbers_;
    uint32_t nextNumber_ = 0;  // the message after the one in hand (0: none)
    // The server's count before this session deleted anything: the client's own count
    // falls with every DELE, and the status shows the count the run started with.
    uint32_t serverCount_ = 0;
    size_t progressDone_ = 0;   // messages of the account's loop done
    size_t progressTotal_ = 0;  // messages of the account's loop
    std::vector<std::string> completeAccounts_;
    // Messages stored since the last commit, with their attachment files: taken out again
    // when the commit fails, so that no later commit (of a mailbox another holder keeps
    // open) stores what the server still holds.
    struct TUncommittedStore {
        TQDB* Box;
        std::string Key;
        std::vector<std::string> Files;
        std::string Account;
        TFetchedRecord Record;
        uint64_t Serial;
    };
    std::vector<TUncommittedStore> uncommittedStores_;
    uint64_t storeSerial_ = 0;
    int commitListener_ = 0;
    int accountIndex_ = -1;
    bool uidSaveBlocked_ = false;  // the list could not be read, or a commit failed
    bool pendingBlocked_ = false;  // the pending list could not be read
    bool restricted_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    bool popError_ = false;  // the mail client signalled an error on this connection
    int newCount_ = 0;
    bool sizeLimitExists_ = false;
    int sizeLimitKB_ = 500;
};
