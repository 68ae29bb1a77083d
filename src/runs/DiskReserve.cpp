/*
 * Holds room as an open unnamed file grown with posix_fallocate; closing it in Release frees the
 * room.
 */
#include "runs/DiskReserve.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

TDiskReserve::~TDiskReserve() { Release(); }

bool TDiskReserve::Hold(const std::string& dir, int64_t bytes) {
    if (fd_ >= 0 && dir == dir_ && size_ >= bytes) return true;
    if (dir != dir_) Release();
    if (fd_ < 0) {
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // Only a lack of room or quota gives false; any other failure, such as a file system
        // without O_TMPFILE, counts as room held.
        if (fd_ < 0) return errno != ENOSPC && errno != EDQUOT;
        dir_ = dir;
        size_ = 0;
    }
    const int err = ::posix_fallocate(fd_, 0, bytes);
    if (err == 0) {
        size_ = bytes;
        return true;
    }
    Release();
    return err != ENOSPC && err != EDQUOT && err != EFBIG;
}

bool TDiskReserve::Release() {
    if (fd_ < 0) return false;
    ::close(fd_);
    fd_ = -1;
    dir_.clear();
    const bool held = size_ > 0;
    size_ = 0;
    return held;
}
