/*
 * Runs the sync thread behind the keeper. Request and RequestAll fill a queue under the mutex and
 * wake the thread. The thread takes one path at a time, opens or remakes the index file and syncs
 * that mailbox with no lock held. Progress is shared under the same mutex and is cleared once the
 * queue runs dry, which is what WaitIdle waits for. A damaged flag, set by the thread or by a
 * lookup, makes the thread discard the file and queue again every mailbox it has been asked for.
 */
#include "index/IndexKeeper.h"

#include <sys/stat.h>

#include <algorithm>

#include "index/IndexReader.h"
#include "index/MailboxIndexer.h"
#include "index/SearchIndex.h"

namespace {

// The inode number of the file, or 0 when it cannot be stat'ed, so a missing file never matches
// the inode recorded at opening.
unsigned long FileId(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

}  // namespace

TIndexKeeper::TIndexKeeper(std::string indexPath) : indexPath_(std::move(indexPath)) {
    // Started in the body, after every member is built, since Run reads them at once.
    thread_ = std::thread([this] { Run(); });
}

TIndexKeeper::~TIndexKeeper() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the thread cannot miss the wake between its check and its wait. A
        // sync under way sees it through TSyncControl::Stop.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TIndexKeeper::Request(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        known_.insert(path);
        // A path already waiting is not queued twice; known_ keeps every path ever asked for, for
        // StartOver.
        if (std::find(queue_.begin(), queue_.end(), path) == queue_.end()) queue_.push_back(path);
        progress_.Busy = true;
        progress_.Waiting = static_cast<int>(queue_.size());
    }
    wake_.notify_all();
}

void TIndexKeeper::RequestAll(const std::vector<std::string>& paths) {
    {
        std::lock_guard lock(mutex_);
        // Taken by the thread together with the next path it pops, so the forgetting runs after
        // the file is open.
        all_ = paths;
    }
    for (const std::string& path : paths) Request(path);
}

TIndexProgress TIndexKeeper::Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void TIndexKeeper::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !progress_.Busy; });
}

std::optional<TIndexAnswer> TIndexKeeper::Lookup(const TFindCriteria& criteria,
                                                 const std::string& path) {
    // A reader made per call opens its own connection, so lookups from any thread never share the
    // sync thread's.
    auto answer = TIndexReader(indexPath_, &damaged_).Lookup(criteria, path);
    if (damaged_) wake_.notify_all();  // the thread makes the file anew
    return answer;
}

void TIndexKeeper::Run() {
    for (;;) {
        std::string path;
        std::optional<std::vector<std::string>> all;
        {
            std::unique_lock lock(mutex_);
            if (queue_.empty()) {
                // Nothing left to do: the progress is cleared, which releases WaitIdle.
                progress_ = TIndexProgress{};
                idle_.notify_all();
            }
            wake_.wait(lock, [this] { return stop_ || !queue_.empty() || damaged_; });
            if (stop_) return;
            if (queue_.empty()) {
                // Damaged with nothing asked for: every mailbox known is asked for again.
                lock.unlock();
                StartOver();
                continue;
            }
            path = queue_.front();
            queue_.pop_front();
            // Leaves all_ empty again, so the list is acted on once.
            all.swap(all_);
            progress_ = TIndexProgress{true, static_cast<int>(queue_.size()), path, 0, 0};
        }
        try {
            EnsureOpen();
            if (all) Forget(*all);
            SyncNext(path);
        } catch (const ESearchIndex& e) {
            // A damaged file is made anew; any other failure leaves the mailbox to the
            // search's own reading until it is asked for again.
            if (e.Damaged()) damaged_ = true;
        }
    }
}

void TIndexKeeper::SyncNext(const std::string& path) {
    TSyncControl control;
    control.Stop = &stop_;
    // Called from the sync on this thread while Run holds no lock, so taking mutex_ here cannot
    // deadlock.
    control.Progress = [this](int done, int total) {
        std::lock_guard lock(mutex_);
        progress_.Done = done;
        progress_.Total = total;
    };
    SyncMailbox(*index_, path, control);
}

void TIndexKeeper::EnsureOpen() {
    // A damaged flag or a changed inode (deleted, replaced, or 0 when missing) remakes the file.
    // The path just popped is then queued again as well, and its later turn finds it in step
    // unless it changed.
    if (damaged_ || (index_ && FileId(indexPath_) != fileId_)) StartOver();
    if (index_) return;
    index_ = std::make_unique<TSearchIndex>(indexPath_, true);
    fileId_ = FileId(indexPath_);
}

void TIndexKeeper::StartOver() {
    if (index_) {
        index_->Discard();
        index_.reset();
    } else {
        TSearchIndex::DiscardFile(indexPath_);
    }
    damaged_ = false;
    std::lock_guard lock(mutex_);
    for (const std::string& known : known_) {
        if (std::find(queue_.begin(), queue_.end(), known) == queue_.end()) {
            queue_.push_back(known);
        }
    }
}

void TIndexKeeper::Forget(const std::vector<std::string>& keep) {
    std::set<int64_t> kept;
    for (const std::string& path : keep) {
        // A kept path that is not in the index adds nothing; every indexed mailbox whose id is not
        // kept is removed with its items.
        if (auto box = index_->Mailbox(path)) kept.insert(box->Id);
    }
    for (const std::string& path : index_->MailboxPaths()) {
        auto box = index_->Mailbox(path);
        if (box && !kept.contains(box->Id)) index_->RemoveMailbox(box->Id);
    }
}
