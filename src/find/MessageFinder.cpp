/*
 * Runs the find window's search on a worker thread and passes results back through a mutex-guarded
 * TFindProgress. Start launches Search, which walks the mailbox list through SearchMailbox. That
 * method asks the index, then publishes sure keys directly, reads only the candidates, or scans
 * the whole mailbox. Every result goes through Publish into pending_, which the owning thread
 * drains with Take. A password prompt passes control between the two threads through
 * WaitForPassword and AnswerPassword on the condition variable.
 */
#include "find/MessageFinder.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/ErrorLog.h"
#include "qdb/TQDB.h"
#include "store/FolderNode.h"
#include "store/MailboxListing.h"

namespace {

// How often a search without finds tells how far it got.
constexpr int kProgressEvery = 1000;

// Depth-first: a mailbox node is taken and not descended into; any other node contributes its
// children in order.
void CollectMailboxes(const TFolderNode& node, std::vector<TFindMailbox>& out) {
    if (node.Info.Kind == nkMailbox) {
        out.push_back({node.Info.Path, node.Text, node.ImageIndex});
        return;
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) CollectMailboxes(node.Child(i), out);
}

std::string ScanFailure(const std::string& what, const std::string& path) {
    return QuoteFailure(what) + " has occured while scanning the mailbox '" + path + "'";
}

std::string NotSearched(const TFindMailbox& mailbox) {
    return "The mailbox '" + mailbox.Caption + "' is protected by a password and was not searched.";
}

}  // namespace

std::vector<TFindMailbox> MailboxesAt(const TFolderNode& node) {
    std::vector<TFindMailbox> out;
    CollectMailboxes(node, out);
    return out;
}

TMessageFinder::~TMessageFinder() {
    Stop();
    Wait();
}

void TMessageFinder::Start(TFindCriteria criteria, std::vector<TFindMailbox> mailboxes) {
    Stop();
    // The old thread reads mailboxes_ and pending_, so it is joined before they are replaced.
    Wait();
    mailboxes_ = std::move(mailboxes);
    {
        std::lock_guard lock(mutex_);
        // Drops finds left from an earlier search, so Take never mixes two searches.
        pending_ = TFindProgress{};
    }
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this, c = std::move(criteria)]() mutable { Search(std::move(c)); });
}

void TMessageFinder::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting stop_ under the lock ensures a thread in WaitForPassword cannot miss it between
        // testing its predicate and sleeping.
        stop_ = true;
    }
    answered_.notify_all();
}

void TMessageFinder::AnswerPassword(std::optional<std::string> password) {
    {
        std::lock_guard lock(mutex_);
        // An answer when no prompt is pending is dropped, so it cannot be taken as the next
        // mailbox's password.
        if (!waiting_) return;
        password_ = std::move(password);
        waiting_ = false;
    }
    answered_.notify_all();
}

std::optional<std::string> TMessageFinder::WaitForPassword(size_t index) {
    std::unique_lock lock(mutex_);
    password_.reset();
    waiting_ = true;
    // The next Take reports this mailbox; Take then resets pending_, so each prompt is reported
    // once.
    pending_.PasswordWanted = index;
    answered_.wait(lock, [this] { return !waiting_ || stop_; });
    // Also cleared when Stop woke the wait; password_ is then still empty, and the caller gets
    // nullopt.
    waiting_ = false;
    return std::exchange(password_, std::nullopt);
}

void TMessageFinder::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool TMessageFinder::Running() const { return running_; }

TFindProgress TMessageFinder::Take() {
    std::lock_guard lock(mutex_);
    TFindProgress out = std::move(pending_);
    pending_ = TFindProgress{};
    // Searched, Finished and Stopped carry over, so Searched is a running total and every Take
    // after the end still reports Finished.
    pending_.Searched = out.Searched;
    pending_.Finished = out.Finished;
    pending_.Stopped = out.Stopped;
    return out;
}

void TMessageFinder::Search(TFindCriteria criteria) {
    TMessageMatcher matcher(std::move(criteria));
    for (size_t i = 0; i < mailboxes_.size() && !stop_; ++i) SearchMailbox(i, matcher);
    std::lock_guard lock(mutex_);
    pending_.Finished = true;
    pending_.Stopped = stop_;
    // running_ drops only after Finished is set, under the same lock.
    running_ = false;
}

void TMessageFinder::SearchMailbox(size_t index, TMessageMatcher& matcher) {
    const std::string& path = mailboxes_[index].Path;
    bool declined = false;  // the user gave no password
    try {
        std::optional<TIndexAnswer> answer;
        if (index_) answer = index_->Lookup(matcher.Criteria(), path);
        // When only keys are wanted and the index is sure of every candidate, the mailbox is never
        // opened, and each key counts as one searched message. An empty answer also takes this
        // path and publishes nothing.
        if (answer && keysOnly_ && std::ranges::all_of(answer->Sure, [](bool s) { return s; })) {
            for (std::string& key : answer->Keys) Publish({index, std::move(key), {}, {}, 0}, 1);
            return;
        }
        TQDB engine;
        // Runs on the search thread and blocks it until the window answers. declined records that
        // no password came back, which the catch below uses to choose a note over an error.
        engine.OnDemandPassword = [this, index, &declined](TQDB&, std::string& password) {
            std::optional<std::string> given = WaitForPassword(index);
            declined = !given;
            password = given.value_or("");
        };
        engine.Open(path, TQDBOpenMode::ReadOnly);
        if (answer) {
            ReadCandidates(index, engine, matcher, *answer);
        } else {
            ScanMailbox(index, engine, matcher);
        }
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        if (declined) {
            // Stopped at the password prompt: nothing to tell.
            if (!stop_) pending_.Notes.push_back(NotSearched(mailboxes_[index]));
        } else {
            pending_.Errors.push_back(ScanFailure(e.what(), path));
        }
    }
}

void TMessageFinder::ScanMailbox(size_t index, TQDB& engine, TMessageMatcher& matcher) {
    // Without the body criterion only the header is read, which is enough for subject and sender.
    const bool full = matcher.Criteria().Body;
    std::string item;
    cPR3Message rec;
    const int count = engine.ItemCount();
    int searched = 0;
    for (int n = 0; n < count && !stop_; ++n) {
        engine.SetItemIndex(n);
        if (full) {
            engine.GetItem(item);
            pr3m_LoadFromStream(item, true, rec);
        } else {
            ReadMessageHeader(engine, item, rec);
        }
        ++searched;
        if (!matcher.Matches(rec)) {
            // Progress goes out after each 1000 messages without a find. A find publishes the
            // count at once and restarts it, so the counter never passes 1000.
            if (searched == kProgressEvery) Publish({}, std::exchange(searched, 0));
            continue;
        }
        Publish({index, engine.CurrentKey(), rec.Subject, rec.FromName, rec.Date}, searched);
        searched = 0;
    }
    // Reports the messages tested since the last publish; the empty key makes Publish only add to
    // Searched.
    Publish({}, searched);
}

void TMessageFinder::ReadCandidates(size_t index, TQDB& engine, TMessageMatcher& matcher,
                                    const TIndexAnswer& answer) {
    const bool full = matcher.Criteria().Body;
    std::string item;
    cPR3Message rec;
    // The messages the index rules out count as searched.
    int searched = engine.ItemCount() - static_cast<int>(answer.Keys.size());
    for (size_t n = 0; n < answer.Keys.size() && !stop_; ++n) {
        ++searched;
        // A message gone since the index was read is not found, as a scan would not find it.
        if (!engine.FindKey(answer.Keys[n])) continue;
        const bool sure = answer.Sure[n];
        // A sure candidate needs only its header, for the found entry's fields. An unsure one is
        // read whole only when the body is searched.
        if (full && !sure) {
            engine.GetItem(item);
            pr3m_LoadFromStream(item, true, rec);
        } else {
            ReadMessageHeader(engine, item, rec);
        }
        if (!sure && !matcher.Matches(rec)) continue;
        Publish({index, engine.CurrentKey(), rec.Subject, rec.FromName, rec.Date}, searched);
        searched = 0;
    }
    Publish({}, std::max(searched, 0));
}

void TMessageFinder::Publish(TFoundMessage&& found, int searched) {
    std::lock_guard lock(mutex_);
    pending_.Searched += searched;
    // An empty key marks a call that only reports progress.
    if (!found.Key.empty()) pending_.Found.push_back(std::move(found));
}
