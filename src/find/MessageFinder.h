// The search of the find window: every message of a list of mailboxes is tested against
// the criteria on a thread of its own, so the window stays usable; what is found is
// collected for the window to take as it comes, in the order found, and the search can be
// stopped at any message.
//
// The thread opens each mailbox read-only with an engine of its own, so it works beside
// the program's open mailboxes and sees what they last committed; a mailbox that cannot be
// opened or read is reported with its path and the search goes on with the next. For a
// password-protected mailbox the search waits until the window has asked the user
// (TFindProgress::PasswordWanted, AnswerPassword); one the user gives no password for
// is left out with a note.
//
// With a search index (SetIndex), a mailbox the index knows as it is now is read only at
// the messages the index names; every other mailbox is read whole. Either way the same
// messages are found, in the same order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "find/FindIndex.h"
#include "find/MessageMatcher.h"

class TFolderNode;
class TQDB;

struct TFindMailbox {
    std::string Path;
    std::string Caption;  // the folder-tree node's text
    int Picture = 0;      // the folder-tree node's picture
};

struct TFoundMessage {
    size_t Mailbox = 0;  // index into the searched mailbox list
    std::string Key;
    std::string Subject;
    std::string FromName;
    double Date = 0;
};

struct TFindProgress {
    std::vector<TFoundMessage> Found;
    std::vector<std::string> Errors;  // report texts, one per mailbox that failed
    std::vector<std::string> Notes;   // mailboxes left out on the user's word
    // The mailbox (an index into the searched list) whose password the search waits for;
    // given once, answer with AnswerPassword.
    std::optional<size_t> PasswordWanted;
    bool Finished = false;  // the search has ended (completed or stopped)
    bool Stopped = false;
    int Searched = 0;  // messages tested so far
};

// The mailboxes to search from a folder-tree node: the node itself when it is a mailbox,
// else every mailbox below it (folders to any depth), in the tree's order.
std::vector<TFindMailbox> MailboxesAt(const TFolderNode& node);

class TMessageFinder {
  public:
    TMessageFinder() = default;
    // Stops a running search and waits for its thread.
    ~TMessageFinder();
    TMessageFinder(const TMessageFinder&) = delete;
    TMessageFinder& operator=(const TMessageFinder&) = delete;

    // Shared, so the index outlives the search's thread; null searches without an index.
    // Set while no search runs.
    void SetIndex(std::shared_ptr<IFindIndex> index) { index_ = std::move(index); }
    // Only the keys of what is found are wanted (the other fields stay empty): a mailbox
    // the index answers for with certainty is then not even opened. Set while no search runs.
    void SetKeysOnly(bool on) { keysOnly_ = on; }
    // Ends any search still running, forgets what it found, and starts a new one.
    void Start(TFindCriteria criteria, std::vector<TFindMailbox> mailboxes);
    // Asks the search to end after the message it is testing (or the password it waits
    // for); returns at once.
    void Stop();
    // The user's answer to PasswordWanted: the password, or nullopt when none was given
    // (the mailbox is then left out with a note).
    void AnswerPassword(std::optional<std::string> password);
    // Blocks until the search has ended.
    void Wait();
    bool Running() const;
    // What was found since the last call; Finished once the search has ended and all of
    // it was taken.
    TFindProgress Take();
    const std::vector<TFindMailbox>& Mailboxes() const { return mailboxes_; }

  private:
    void Search(TFindCriteria criteria);
    void SearchMailbox(size_t index, TMessageMatcher& matcher);
    // Tests every message of the open mailbox, in key order.
    void ScanMailbox(size_t index, TQDB& engine, TMessageMatcher& matcher);
    // Tests only the index's candidates (those it is sure of are taken as they are).
    void ReadCandidates(size_t index, TQDB& engine, TMessageMatcher& matcher,
                        const TIndexAnswer& answer);
    void Publish(TFoundMessage&& found, int searched);
    // Waits for AnswerPassword (or Stop); nullopt when no password was given.
    std::optional<std::string> WaitForPassword(size_t index);

    std::vector<TFindMailbox> mailboxes_;
    std::shared_ptr<IFindIndex> index_;
    bool keysOnly_ = false;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    TFindProgress pending_;                // guarded by mutex_
    bool waiting_ = false;                 // guarded by mutex_
    std::optional<std::string> password_;  // guarded by mutex_
};
