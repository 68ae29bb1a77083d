// The search of the find window: every message of a list of mailboxes is tested against
// the criteria on a thread of its own, so the window stays usable; what is found is
// collected for the window to take as it comes, in the order found, and the search can be
// stopped at any message.
//
// The thread opens each mailbox read-only with an engine of its own, so it works beside
// the program's open mailboxes and sees what they last committed; a mailbox that cannot be
// opened or read (a password-protected one among them: the search asks for no password)
// is reported with its path and the search goes on with the next.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "find/MessageMatcher.h"

class TFolderNode;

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
    bool Finished = false;            // the search has ended (completed or stopped)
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

    // Ends any search still running, forgets what it found, and starts a new one.
    void Start(TFindCriteria criteria, std::vector<TFindMailbox> mailboxes);
    // Asks the search to end after the message it is testing; returns at once.
    void Stop();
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
    void Publish(TFoundMessage&& found, int searched);

    std::vector<TFindMailbox> mailboxes_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
    TFindProgress pending_;  // guarded by mutex_
};
