#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "app/AtomicFile.h"
#include "app/Utils.h"

TInstanceLock::TInstanceLock(const std::string& appDir)
    : path_(AddTrailingBackslash(appDir) + kInstanceLockFileName) {}

TInstanceLock::~TInstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // lets the lock go
}

TInstanceLockState TInstanceLock::TryLock() {
    if (held_) return TInstanceLockState::Held;
    if (fd_ < 0) {
        // Closed on exec: a program this one starts never keeps the folder.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return TInstanceLockState::Unavailable;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return TInstanceLockState::Held;
    }
    return errno == EWOULDBLOCK || errno == EINTR ? TInstanceLockState::HeldByAnother
                                                  : TInstanceLockState::Unavailable;
}

void TInstanceLock::Publish(const std::string& socketPath) {
    if (!held_) return;
    const std::string line = socketPath + "\n";
    // A reader that comes in between sees a short or empty name and tries again.
    if (::ftruncate(fd_, 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, line.data(), line.size(), 0);
}

std::string TInstanceLock::HolderSocket() const {
    bool found = false;
    const std::string text = ReadFileIfExists(path_, found);
    const size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}
