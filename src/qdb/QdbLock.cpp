/*
 * Keeps one writer per container with flock. LockContainer opens and locks the container, retrying
 * until a deadline and locking afresh when the path was replaced meanwhile. LockNewContainer locks
 * a replacement file, and RemoveAbandonedWorkingFiles deletes old, unlocked working files beside
 * the container.
 */
#include "qdb/QdbLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "qdb/QdbErrors.h"

namespace {

// The same device and inode mean the open descriptor is still the file that `path` names; a failed
// stat gives false.
bool SameFile(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

TFd LockContainer(const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kLockWaitMilliseconds);
    for (;;) {
        TFd fd(OpenRegularFile(path, O_RDONLY));
        if (!fd) ThrowQdbFileError(errno, path);
        // Non-blocking, so the loop itself keeps the deadline.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (SameFile(fd.get(), path)) return fd;
            continue;  // replaced while we waited: lock the container that is there now
        }
        // A file system without locks cannot keep two owners apart; it is used as before.
        if (errno != EWOULDBLOCK && errno != EINTR) return fd;
        if (Clock::now() >= deadline) {
            throw EQDBFileError(QdbText(qdbmsg::kInUseByAnother, path));
        }
        // A held lock is polled every 25 ms until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

bool LockNewContainer(int fd) {
    // A file system without locks (ENOLCK, EOPNOTSUPP) counts as success, as in LockContainer; a
    // lock held by another gives false.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP;
}

namespace {

constexpr auto kAbandonedAfter = std::chrono::seconds(10);

bool WorkingFileName(const std::string& name) {
    // "QDD", at least one character (the size must exceed 7), then ".tmp": "QDD12.tmp" passes,
    // "QDD.tmp" does not.
    if (name.size() <= 7 || name.rfind("QDD", 0) != 0 || name.substr(name.size() - 4) != ".tmp") {
        return false;
    }
    for (size_t i = 3; i + 4 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

// Removes `path` when it is an old regular file of ours that nobody holds locked.
void RemoveWhenAbandoned(const std::string& path) {
    // O_NOFOLLOW skips symbolic links and O_NONBLOCK keeps the open from waiting on a FIFO of that
    // name, which S_ISREG then rejects.
    TFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // Only regular files owned by this process's effective user are considered.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        return;
    }
    const auto age =
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    // A file younger than ten seconds, or one that someone holds locked, is kept.
    if (age < kAbandonedAfter || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    // The path is unlinked only if it still names the file just locked.
    if (SameFile(fd.get(), path)) ::unlink(path.c_str());
}

}  // namespace

void RemoveAbandonedWorkingFiles(const std::string& containerPath) {
    // A directory error ends the scan quietly; a path with no folder means the current directory.
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::path(containerPath).parent_path();
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (WorkingFileName(name)) RemoveWhenAbandoned(it->path().string());
    }
}
