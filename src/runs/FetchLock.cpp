/*
 * Serialises work across processes with advisory flock locks: Take polls a per-account lock file
 * without blocking until a deadline, while UpdateListFile blocks on a sibling ".lock" file around
 * one update. Each lock lasts as long as its descriptor stays open.
 */
#include "runs/FetchLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "app/AtomicFile.h"
#include "app/Digest.h"
#include "app/Utils.h"

std::string FetchedElsewhereText(const std::string& account) {
    return account + " is being fetched by another Post Rider process";
}

std::unique_ptr<TFetchLock> TFetchLock::Take(const std::string& dir, const std::string& account,
                                             int waitMs, const std::function<void()>& pump) {
    // A digest: an account name may hold any character a file name cannot.
    const std::string path = AddTrailingBackslash(dir) + "popFetch-" +
                             Sha256Hex(LowerCase(account)).substr(0, 32) + ".lock";
    // O_CLOEXEC keeps a started child process from inheriting the descriptor, and with it the
    // lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
    std::unique_ptr<TFetchLock> lock(new TFetchLock(fd));
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
        // Any other error means flock is not supported here, so the returned object holds no lock.
        if (errno != EWOULDBLOCK && errno != EINTR) return lock;  // no locks here
        // The deadline is checked only after a failed try, so a waitMs of 0 still gives one try.
        if (Clock::now() >= deadline) return nullptr;
        if (pump) pump();
        // With the 2000 ms default this makes about 80 tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

// Closing the descriptor releases the flock.
TFetchLock::~TFetchLock() { ::close(fd_); }

void UpdateListFile(const std::string& path, const std::function<void()>& update) {
    const std::string lockPath = path + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw EFileError("Cannot open " + lockPath + ": " + std::strerror(errno));
    // Held only for the moment of a write; a file system without locks is used as before.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    try {
        update();
    } catch (...) {
        ::close(fd);
        // The descriptor is closed before rethrowing, so a failed update never keeps the lock.
        throw;
    }
    ::close(fd);
}
