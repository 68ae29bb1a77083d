// The data module: the one owner of open mailboxes and every operation on messages.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Desktop.h"
#include "qdb/TQDB.h"
#include "store/MailboxListing.h"
#include "store/cPR3Message.h"
#include "store/cRefList.h"

class TFolderTree;
class IStoreView;
struct TMoveRecord;

// An operation reached a mailbox that is in the middle of a long operation (compressing,
// emptying, writing back). The operation is refused and reported; nothing changed.
class EMailboxBusy : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What became of messages sent to "Trash" or deleted there: all gone from the mailbox,
// perhaps not all (the mailbox must be read again to know), or nothing done.
enum class TRemoval { Removed, Partly, NotDone };

// Whether an operation makes the mailbox durable (the engine's Commit) before it returns.
// A commit appends to the mailbox's journal and flushes it (the engine folds the journal
// into the file now and then); a fetch stores with Later and commits every mailbox it
// wrote once, before the server deletes anything.
enum class TCommit { Now, Later };

// Mailboxes are opened by path and shared: every OpenMailbox is matched by one
// CloseMailbox, and a file is written back when its last user closes it (or on a forced
// close). Engines are shared pointers, so a forced close never frees an engine that a
// caller still holds: that caller's later operations fail with the engine's "no file
// assigned" error and are reported like any other failure.
//
// Every operation catches its failures and reports them through ReportError with its
// fixed text; the result says whether it succeeded. A key that is not found is not a
// failure to report: fetch, modify and delete then return false silently.
//
// One operation at a time per engine: while a long operation runs, the pump may let a
// window event in; an operation it starts on the same engine is refused with
// EMailboxBusy. Work that can wait goes through WhenIdle.
// Names each message a compression left out because it could not be read.
void ReportUnreadable(const TQDB& engine, const std::vector<TQDBUnreadable>& items);

class TDataMain {
  public:
    // `prompter` (not owned, may be null: every prompt is then cancelled) asks for
    // mailbox passwords and confirmations.
    explicit TDataMain(IPrompter* prompter = nullptr);
    // Closes every open mailbox, writing it back.
    ~TDataMain();
    TDataMain(const TDataMain&) = delete;
    TDataMain& operator=(const TDataMain&) = delete;

    // Not owned; null detaches. The tree receives unread counts, the view row changes.
    void SetView(IStoreView* view) { view_ = view; }
    void SetFolderTree(TFolderTree* tree) { tree_ = tree; }
    void SetPrompter(IPrompter* prompter) { prompter_ = prompter; }
    // Handed to every engine for its long operations.
    void SetPump(Pump pump) { pump_ = std::move(pump); }

    // --- open mailboxes ---

    // Opens the file (creating an empty mailbox when none exists) or shares the engine
    // already open for exactly this path. On failure reports the engine's text and
    // leaves `engine` empty. A read-only open never creates the file, takes no writer's
    // hold and sees the committed state, so it works beside the mailbox's writer.
    bool OpenMailbox(const std::string& path, const std::string& label, TQDBRef& engine,
                     TQDBOpenMode mode = TQDBOpenMode::ReadWrite);
    // Gives up one use; at the last use (or with `force`) writes the file back and drops
    // the entry. An engine with no entry does nothing (`closed` false).
    bool CloseMailbox(const TQDBRef& engine, bool force = false, bool* closed = nullptr);
    void CloseAllMailboxes();
    bool SetCurrentMailbox(const std::string& path);
    bool CloseCurrentMailbox();
    std::string CurrentMailboxFile() const;
    const TQDBRef& CurrentMailbox() const { return current_; }
    // Number of opens not yet closed for exactly this path (0: not open).
    int OpenCount(const std::string& path) const;
    // True when the file is open other than once as the current mailbox: such a mailbox
    // must not be renamed, moved or deleted.
    bool IsOpenElsewhere(const std::string& path) const;
    // Makes everything stored so far durable while the mailbox stays open.
    bool CommitMailbox(TQDB& engine);
    // The list of attachment files saved for messages not yet committed to the mailbox
    // (NewFilesRecordOf its container file), for SaveAttachments. Each commit and the close empty
    // it; at an open, the files a list left by a cut-off program names are removed unless a message
    // of any mailbox names them (see ReleaseAttachmentFiles).
    std::string NewFilesRecord(const TQDB& engine) const;

    // --- changes not yet committed ---
    //
    // A change made without a commit (a read mark, a message stored with TCommit::Later,
    // a compression) leaves its mailbox on the list of uncommitted mailboxes until it is
    // committed or closed. The window commits them a short while after the last change
    // and when the focus moves, so a killed program loses at most that short while.

    // Called (may be empty) at every change that leaves a mailbox uncommitted.
    void SetOnUncommitted(std::function<void()> notify) { onUncommitted_ = std::move(notify); }
    bool HasUncommitted() const { return !uncommitted_.empty(); }
    // Commits every mailbox on the list. A mailbox in the middle of a long operation
    // stays on the list for the next call (the result is then false); one whose commit
    // failed is reported and taken off the list until its next change.
    bool CommitUncommitted();

    // Told after every commit that made a mailbox's changes durable (by whoever asked for
    // it: the window's delay, a move, a close), before anything else happens: a fetch
    // writes down there which of its messages are now safe. Returns an id for
    // RemoveCommitListener; a listener must be removed before it goes away.
    int AddCommitListener(std::function<void(const TQDB&)> listener);
    void RemoveCommitListener(int id);

    // --- messages ---

    // `wanted` when it is free, else prefix + a random number not in use.
    std::string GenerateMessageKey(TQDB& engine, const std::string& prefix,
                                   const std::string& wanted);
    // Stores `rec`; `keyUsed` (may be null) receives its key. An unread message raises
    // its mailbox node's counter; a message stored in the current mailbox gets its row.
    bool AddMessage(TQDB& engine, const cPR3Message& rec, const std::string& wanted,
                    std::string* keyUsed = nullptr, TCommit commit = TCommit::Now);
    // By key (`position` -1) or by position. `rec` is initialized first.
    bool FetchMessage(TQDB& engine, const std::string& key, int position, bool full,
                      cPR3Message& rec);
    bool ModifyMessage(TQDB& engine, const std::string& key, bool refresh, const cPR3Message& rec);
    // An unread message lowers its mailbox node's counter.
    bool DeleteMessage(TQDB& engine, const std::string& key, TCommit commit = TCommit::Later);
    // Deletes every key it finds, then commits once; with `refresh` the message list of a
    // current mailbox is read again.
    bool DeleteMessages(TQDB& engine, const std::vector<std::string>& keys, bool refresh = false);
    // Gives the item `key` the key `newKey`, bytes unchanged; false (nothing changed) when
    // `key` is missing or `newKey` taken. The message list of a current mailbox is read
    // again.
    bool RenameMessage(TQDB& engine, const std::string& key, const std::string& newKey,
                       TCommit commit = TCommit::Later);
    // Copies (or moves) one message; it keeps its key unless the target uses it.
    bool MoveMessages(TQDB& source, TQDB& target, bool refresh, bool move, const std::string& key,
                      TCommit commit = TCommit::Now);
    // MoveMessages for several keys, with one commit of both mailboxes at the end.
    bool MoveMessageBatch(TQDB& source, TQDB& target, bool refresh, bool move,
                          const std::vector<std::string>& keys);
    bool MoveSingleMessage(const std::string& sourcePath, const std::string& targetPath, bool move,
                           const std::string& key);
    // Deletes every message for good (with the attachment files no other message names),
    // packs the file and sets the node's counter to 0.
    void EmptyMailbox(TQDB& engine);
    // Passes every message to `take` header-only, in key order. A message that cannot be
    // read is reported by key ("Error fetching item …") and skipped; the listing goes on
    // and returns false at its end. A complete listing sets the mailbox node's unread
    // counter to the unread messages it found. `unreadable` hears of each one skipped.
    bool ListMessages(TQDB& engine, const TMessageHeaderVisitor& take,
                      const TUnreadableVisitor& unreadable = {});
    // Gives each message that lacks it the read mark `read` (rewriting only those) and moves
    // the mailbox node's unread counter by their number. Returns, key by key, whether it
    // carries the mark afterwards (false for a key not found, or not readable: reported).
    std::vector<bool> MarkMessages(TQDB& engine, const std::vector<std::string>& keys, bool read);
    // The delete command: in "Trash" the messages are deleted for good with the attachment
    // files no other message names (Removed, even when a delete failed and was reported); elsewhere
    // they move to "Trash" (NotDone when it cannot be opened, Partly when a move failed). The
    // counters follow the messages.
    TRemoval DeleteOrTrash(TQDB& engine, const std::vector<std::string>& keys);
    // The engine's password callback: asks through the prompter; Cancel leaves it empty.
    void AskMailboxPassword(TQDB& engine, std::string& password);

    // --- main window commands on the current mailbox ---

    // Sets (empty: removes) the password and rewrites the mailbox at once, so that no
    // message stays readable in the file.
    bool SetCurrentMailboxPassword(const std::string& password);
    // Asks for a new password twice through the prompter and sets it when both answers
    // are the same and not empty; two different answers are reported and change nothing.
    bool ProtectCurrentMailbox();
    bool CompressCurrentMailbox();
    // Asks first; empties the current mailbox on Yes.
    bool EmptyCurrentMailbox();

    // --- one operation at a time ---

    // True while a long operation runs on any engine.
    bool Busy() const { return !busy_.empty(); }
    // Runs `work` now when nothing is busy, else as soon as the last long operation ends.
    void WhenIdle(std::function<void()> work);

  private:
    class BusyScope;
    class PumpScope;
    struct BusyEntry {
        const TQDB* engine;
        int pumpDepth;  // pump depth when the operation started
    };
    void EnsureIdle(const TQDB& engine) const;
    void RunIdleWork();
    void InstallPump(TQDB& engine);
    void AdjustUnread(const std::string& path, int delta, bool show);
    bool IsCurrent(const TQDB& engine) const;
    // The path the engine was opened with (what the folder tree holds), else its file.
    std::string PathOf(const TQDB& engine) const;
    bool IsUnread(TQDB& engine);
    bool CloseEngine(const TQDBRef& engine);
    bool CommitBoth(TQDB& source, TQDB& target, bool move);
    // (key in source, key in target) of each message a move took.
    using TMovedKeys = std::vector<std::pair<std::string, std::string>>;
    // CommitBoth under a move record (MoveRecord.h), so that a crash between the two
    // commits is finished at the next open of either mailbox.
    bool CommitMove(TQDB& source, TQDB& target, bool move, const TMovedKeys& moved);
    // MoveMessages without the commit; `targetKey` receives the key used in the target.
    bool MoveOne(TQDB& source, TQDB& target, bool refresh, bool move, const std::string& key,
                 std::string& targetKey);
    // At the open of `path`: finishes a move from or to it that a crash cut off, when a
    // record of one lies beside it, and says what became of it.
    void FinishInterruptedMove(const std::string& path);
    // Takes out of the source each message of the record that the target holds as moved
    // (`finished` counts them) and leaves the others (`stayed`); false when the source
    // could not be committed.
    bool FinishMove(TQDB& source, TQDB& target, const TMoveRecord& record, int& finished,
                    int& stayed);
    // The existing attachment files that the messages `keys` of `engine` name.
    std::vector<std::string> AttachmentFilesOf(TQDB& engine, const std::vector<std::string>& keys);
    // Removes those of `files` that no message of any mailbox of the tree names (after
    // their messages were deleted for good). Without a tree, or when a mailbox cannot be
    // read (a protected one that is not open, a damaged one), every file is kept.
    void ReleaseAttachmentFiles(std::vector<std::string> files);
    // Takes out of `files` each one a message of a mailbox at `mailboxes` names; false
    // (files left as they were) when one of them cannot be read.
    bool DropNamedFiles(std::vector<std::string>& files, const std::vector<std::string>& mailboxes);
    // Every mailbox whose messages may name an attachment file: the tree's (without a
    // tree, the files "*.prm" under the mail folder) and every one open here. Empty when
    // there is neither tree nor mail folder.
    std::vector<std::string> EveryMailbox() const;
    // At the open of the container `file`: removes the files of a new-files list left
    // beside it that no message names, and the list.
    void RemoveUncommittedFiles(const std::string& file);
    // Empties the new-files list of the container `file`, whose messages are all committed.
    static void ForgetNewFiles(const std::string& file);
    // Puts the engine on the list of uncommitted mailboxes and tells the window.
    void Uncommitted(const TQDB& engine);
    void Committed(const TQDB& engine);
    // The engine's changes are on disk: tells the commit listeners.
    void Durable(const TQDB& engine);

    IPrompter* prompter_ = nullptr;
    IStoreView* view_ = nullptr;
    TFolderTree* tree_ = nullptr;
    Pump pump_;
    cRefList refs_;
    TQDBRef current_;
    std::vector<BusyEntry> busy_;
    int pumpDepth_ = 0;
    std::string opening_;         // path being opened, for the password prompt's caption
    bool finishingMove_ = false;  // an open made to finish a cut-off move starts no other
    std::string item_;            // read buffer reused by every fetch
    std::vector<std::function<void()>> idleWork_;
    std::vector<const TQDB*> uncommitted_;  // open engines only: a close takes them off
    std::function<void()> onUncommitted_;
    std::vector<std::pair<int, std::function<void(const TQDB&)>>> commitListeners_;
    int nextListenerId_ = 0;
};
