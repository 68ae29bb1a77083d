// Push for IMAP accounts: while the program runs, one connection per IMAP account waits
// in IDLE (RFC 2177) on the server's INBOX and notes when the server announces new mail;
// the program then fetches that account as a timed fetch would. The wait is renewed
// before 29 minutes (servers may end an IDLE after 30); a dropped or refused connection
// is tried again after 1 s, then twice as long each time up to 5 minutes. Offline, no
// connection is kept or made.
//
// Each watch runs on a thread of its own, so a slow or dead server never holds up the
// windows; the folder is only examined (read-only), so the watch changes nothing there.
// A server without IDLE is not watched (the timed fetch still comes).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "personal/cAccounts.h"

struct TImapWatchTimings {
    int ReIdleMs = 28 * 60 * 1000;
    int FirstRetryMs = 1000;
    int LongestRetryMs = 5 * 60 * 1000;
};

class TImapWatch {
  public:
    // Starts watching at once (online).
    explicit TImapWatch(cAccount account, TImapWatchTimings timings = {});
    // Ends the wait and the connection, and waits for the thread.
    ~TImapWatch();
    TImapWatch(const TImapWatch&) = delete;
    TImapWatch& operator=(const TImapWatch&) = delete;

    const std::string& AccountName() const { return account_.AccountName; }
    void SetOnline(bool online);
    // Whether the server announced new mail since the last call.
    bool TakeNewMail() { return newMail_.exchange(false); }
    // Whether the watch is in IDLE on the server now.
    bool Watching() const { return watching_; }

  private:
    void Loop();
    // One connection, up to its end; true when it got as far as IDLE.
    bool WatchOnce();
    // Waits `ms`, or less when the watch is stopped or goes on- or offline.
    void Pause(int ms);

    cAccount account_;
    TImapWatchTimings timings_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> online_{true};
    std::atomic<bool> newMail_{false};
    std::atomic<bool> watching_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

// The watches of every IMAP account of an accounts file that is checked for mail.
class TImapWatchers {
  public:
    // Reads the accounts file anew: watches what is to be watched, ends the rest.
    void Refresh(const std::string& accountsFile, TImapWatchTimings timings = {});
    void SetOnline(bool online);
    // The accounts whose servers announced new mail since the last call.
    std::vector<std::string> TakeNewMail();
    size_t Count() const { return watches_.size(); }
    // How many of them are in IDLE on their servers now.
    size_t WatchingCount() const;

  private:
    std::vector<std::unique_ptr<TImapWatch>> watches_;
    bool online_ = true;
};
