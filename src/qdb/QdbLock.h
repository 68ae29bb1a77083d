// One owner per container: a process that opens a container for writing holds an
// advisory lock (flock) on the container file until it closes it.
#pragma once

#include <string>

#include "qdb/QdbFiles.h"

namespace qdbmsg {
inline constexpr char kInUseByAnother[] = "%s is in use by another Post Rider process";
}

// How long a second process waits for the owner to let go before it gives up.
inline constexpr int kLockWaitMilliseconds = 2000;

// Opens the container at `path` and locks it, waiting up to kLockWaitMilliseconds for
// another owner. A container replaced while we waited is locked afresh, so the lock is
// always on the file that `path` names. Throws EQDBFileError with kInUseByAnother when
// the wait ends, or with the system error's text.
TFd LockContainer(const std::string& path);
// Takes the lock on a new container file before it replaces the old one; false with errno.
bool LockNewContainer(int fd);

// Removes the working files ("QDD<number>.tmp") beside `containerPath` that a killed
// process left: those no process holds locked and that are older than a few seconds.
void RemoveAbandonedWorkingFiles(const std::string& containerPath);
