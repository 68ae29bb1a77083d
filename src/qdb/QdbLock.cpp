#include "qdb/QdbLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "qdb/QdbErrors.h"

namespace {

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
        TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) ThrowQdbFileError(errno, path);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (SameFile(fd.get(), path)) return fd;
            continue;  // replaced while we waited: lock the container that is there now
        }
        // A file system without locks cannot keep two owners apart; it is used as before.
        if (errno != EWOULDBLOCK && errno != EINTR) return fd;
        if (Clock::now() >= deadline) {
            throw EQDBFileError(QdbText(qdbmsg::kInUseByAnother, path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

bool LockNewContainer(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP;
}
