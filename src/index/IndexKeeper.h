// Keeps the search index in step with the mailboxes, on a thread of its own: a mailbox is
// synced when asked for (at start every mailbox, after each commit the one committed),
// in the order asked, each once however often it was asked. Nothing waits for it: until
// a mailbox is in step, a search reads that mailbox itself.
//
// The index file is always safe to lose. One that is damaged, or deleted while the
// program runs, is made anew and every mailbox asked for so far is synced again.
// Lookup (IFindIndex) answers from the file with a connection of its own, from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "find/FindIndex.h"

class TSearchIndex;

struct TIndexProgress {
    bool Busy = false;    // a mailbox is being synced or waits for it
    int Waiting = 0;      // mailboxes asked for, not yet begun
    std::string Mailbox;  // the one being synced
    int Done = 0;         // its messages read so far
    int Total = 0;        // its messages
};

class TIndexKeeper : public IFindIndex {
  public:
    explicit TIndexKeeper(std::string indexPath);
    // Stops the thread after the batch it is writing.
    ~TIndexKeeper() override;
    TIndexKeeper(const TIndexKeeper&) = delete;
    TIndexKeeper& operator=(const TIndexKeeper&) = delete;

    const std::string& IndexPath() const { return indexPath_; }
    // Asks for the mailbox to be brought in step; returns at once.
    void Request(const std::string& path);
    // Every mailbox there is: each is asked for, and the index forgets any other.
    void RequestAll(const std::vector<std::string>& paths);
    TIndexProgress Progress() const;
    // Blocks until nothing is asked for (for tests and scripts).
    void WaitIdle();

    std::optional<TIndexAnswer> Lookup(const TFindCriteria& criteria,
                                       const std::string& path) override;

  private:
    void Run();
    void SyncNext(const std::string& path);
    // Opens the file, making it anew when it is damaged or was deleted.
    void EnsureOpen();
    void Forget(const std::vector<std::string>& keep);
    void StartOver();

    std::string indexPath_;
    std::unique_ptr<TSearchIndex> index_;  // the thread's
    unsigned long fileId_ = 0;             // inode of the file the thread has open
    std::atomic<bool> stop_{false};
    std::atomic<bool> damaged_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::string> queue_;                // guarded by mutex_
    std::set<std::string> known_;                  // guarded by mutex_
    std::optional<std::vector<std::string>> all_;  // guarded by mutex_: forget the rest
    TIndexProgress progress_;                      // guarded by mutex_
    std::thread thread_;
};
