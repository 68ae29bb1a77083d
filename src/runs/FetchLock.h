// One fetch per account at a time, across every Post Rider process of a settings folder:
// a fetch holds an advisory lock (flock) on the account's lock file in the settings
// folder ("popFetch-<digest of the name>.lock") from before it connects until it has
// quit. Two fetches of one account would each store what the other stores, and each
// would find the messages the other deleted gone.
#pragma once

#include <functional>
#include <memory>
#include <string>

// How long a second fetch of an account waits for the first one before it gives up.
inline constexpr int kFetchLockWaitMilliseconds = 2000;

// "<account> is being fetched by another Post Rider process"
std::string FetchedElsewhereText(const std::string& account);

class TFetchLock {
  public:
    // Locks `account` (names are compared without regard to case, as the accounts file
    // does) in the folder `dir`, trying for up to `waitMs` and calling `pump` (may be
    // empty) between tries. Null when another holder kept it all that time. A folder
    // whose file system has no locks gives a lock that keeps nobody out. Throws
    // std::runtime_error when the lock file cannot be opened.
    static std::unique_ptr<TFetchLock> Take(const std::string& dir, const std::string& account,
                                            int waitMs, const std::function<void()>& pump);
    ~TFetchLock();
    TFetchLock(const TFetchLock&) = delete;
    TFetchLock& operator=(const TFetchLock&) = delete;

  private:
    explicit TFetchLock(int fd) : fd_(fd) {}
    int fd_;
};

// Runs `update` (a read, merge and replace of the list file `path`) while holding the lock
// of "<path>.lock", so that two processes that update the list at once lose neither's
// change. Throws EFileError when the lock file cannot be opened.
void UpdateListFile(const std::string& path, const std::function<void()>& update);
