/*
 * Runs one background thread per IMAP account that holds an IDLE connection on INBOX and raises a
 * flag when the server reports news. The thread starts in the constructor and alternates WatchOnce
 * and Pause. SetOnline and the destructor change the shared atomics under mutex_ and notify wake_,
 * so a Pause in progress returns early. TImapWatchers rebuilds its watches from the accounts file
 * and polls their flags.
 */
#include "runs/ImapWatch.h"

#include <algorithm>
#include <chrono>

#include "app/IniFile.h"
#include "runs/AccountClients.h"
#include "transport/TZavIMAP.h"

TImapWatch::TImapWatch(cAccount account, TImapWatchTimings timings)
    : account_(std::move(account)), timings_(timings), thread_([this] { Loop(); }) {}

TImapWatch::~TImapWatch() {
    {
        // Setting stop_ under the mutex keeps it from landing between Pause's predicate check and
        // its wait, so the notify cannot be missed.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TImapWatch::SetOnline(bool online) {
    {
        std::lock_guard lock(mutex_);
        online_ = online;
    }
    wake_.notify_all();
}

void TImapWatch::Pause(int ms) {
    std::unique_lock lock(mutex_);
    const bool online = online_;
    // The predicate compares with the online state seen on entry, so a change either way ends the
    // wait, as does a stop.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_ || online_ != online; });
}

void TImapWatch::Loop() {
    int retry = timings_.FirstRetryMs;
    while (!stop_) {
        if (!online_) {
            // Offline the loop only waits, waking each minute or at once on a change.
            Pause(60000);
            continue;
        }
        // A connection that reached IDLE resets the delay before the pause, so the next try always
        // waits at least FirstRetryMs; failures double it: 1000, 2000, 4000, up to LongestRetryMs.
        if (WatchOnce()) retry = timings_.FirstRetryMs;
        if (stop_) break;
        Pause(retry);
        retry = std::min(retry * 2, timings_.LongestRetryMs);
    }
}

bool TImapWatch::WatchOnce() {
    TZavIMAP imap;
    ApplyImapSettings(imap, account_);
    imap.ConnectTimeOut = 15000;
    // Called every 50 ms in every wait: a stop or going offline ends the connection.
    imap.pump = [&] {
        // Cancelling from inside the pump makes the blocking call in progress return.
        if (stop_ || !online_) imap.Cancel();
    };
    bool reached = false;
    if (imap.Connect() && (imap.LoggedIn() || imap.Login()) && imap.HasCapability("IDLE") &&
        imap.Select("INBOX", true)) {
        reached = true;
        watching_ = true;
        // Each Idle lasts at most ReIdleMs and is renewed while it returns true and the watch is
        // still wanted.
        for (bool news = false; !stop_ && online_ && imap.Idle(timings_.ReIdleMs, news);) {
            if (news) newMail_ = true;
        }
        watching_ = false;
    }
    // Logout is sent only when the watch goes on; on a stop or going offline the connection is
    // just dropped.
    if (imap.Connected() && !stop_ && online_) imap.Logout();
    imap.Disconnect();
    return reached;
}

void TImapWatchers::Refresh(const std::string& accountsFile, TImapWatchTimings timings) {
    const IniFile ini(accountsFile);
    std::vector<std::unique_ptr<TImapWatch>> kept;
    for (const std::string& name : ini.ReadSections()) {
        cAccount account = ReadAccount(ini, name);
        if (!account.IsImap() || account.DoNotCheckMail || account.POP3Server.empty()) continue;
        kept.push_back(std::make_unique<TImapWatch>(std::move(account), timings));
        kept.back()->SetOnline(online_);
    }
    // Assigning destroys the old watches, and each destructor joins its thread, so Refresh waits
    // until every old connection has ended; the new watches are already running by then.
    watches_ = std::move(kept);  // the old watches end here
}

void TImapWatchers::SetOnline(bool online) {
    online_ = online;
    for (auto& watch : watches_) watch->SetOnline(online);
}

std::vector<std::string> TImapWatchers::TakeNewMail() {
    std::vector<std::string> accounts;
    for (auto& watch : watches_)
        if (watch->TakeNewMail()) accounts.push_back(watch->AccountName());
    return accounts;
}

size_t TImapWatchers::WatchingCount() const {
    return static_cast<size_t>(std::count_if(watches_.begin(), watches_.end(),
                                             [](const auto& watch) { return watch->Watching(); }));
}
