// A child process for tests that kill work at a random moment: it reports through a pipe.
#pragma once

#include <unistd.h>

#include <functional>

// Forks a child that runs `work` with the writing end of a new pipe; `work` ends the child
// itself (or waits to be killed), and one that throws ends it with exit code 2. Returns the
// child's pid with the reading end in `readEnd`, or -1 when no child could be made.
inline pid_t ForkReporting(const std::function<void(int writeEnd)>& work, int& readEnd) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        try {
            work(fds[1]);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    readEnd = fds[0];
    if (child < 0) ::close(fds[0]);
    return child;
}
