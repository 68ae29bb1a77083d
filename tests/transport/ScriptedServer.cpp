/*
 * Runs a one-connection loopback server on a background thread that replays a script of expected
 * lines and reply pieces. The constructor binds a kernel-chosen port, reads it back and starts
 * Play. Play accepts one client and, for each step, checks the line it expects through ReadLine,
 * then writes that step's pieces with pauses between them. Once the script ends, it drains the
 * socket until the client closes. ReadLine keeps partial reads in pending_ and appends each
 * complete line to received_ under mutex_, so Received can copy the list from the test thread
 * while Play still runs. Finish joins the thread; the destructor calls it before closing the
 * listener.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

// The zeroed storage leaves the port at 0, so bind takes any free port. getsockname then
// overwrites the same storage, with size serving as both input and output length.
ScriptedServer::ScriptedServer(std::vector<Step> script, bool ipv6) : script_(std::move(script)) {
    sockaddr_storage address{};
    socklen_t size = 0;
    if (ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        size = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof *v4;
    }
    auto* any = reinterpret_cast<sockaddr*>(&address);
    listener_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, any, size) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, any, &size) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("cannot listen");
    }
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    thread_ = std::thread([this] { Play(); });
}

ScriptedServer::~ScriptedServer() {
    Finish();
    ::close(listener_);
}

void ScriptedServer::Finish() {
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> ScriptedServer::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

bool ScriptedServer::ReadLine(int fd, std::string& line) {
    for (;;) {
        size_t lf = pending_.find('\n');
        if (lf != std::string::npos) {
            // A trailing CR is dropped, so "USER ann\r\n" and "USER ann\n" both record "USER ann".
            // A bare "\r\n" records "", the empty line of a message.
            line = pending_.substr(0, lf > 0 && pending_[lf - 1] == '\r' ? lf - 1 : lf);
            pending_.erase(0, lf + 1);
            std::lock_guard lock(mutex_);
            received_.push_back(line);
            return true;
        }
        char chunk[4096];
        // recv returns 0 when the client closes and a negative value on error, including the
        // 5-second receive time-out that Play sets. Either way, reading ends with false.
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        pending_.append(chunk, static_cast<size_t>(n));
    }
}

void ScriptedServer::Play() {
    timeval wait{5, 0};
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // If accept fails, Play ends with nothing recorded, and Finish still returns.
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    std::string line;
    bool gone = false;
    bool hungUp = false;
    for (const Step& step : script_) {
        if (gone) break;
        // Every line up to "." is swallowed. If the connection ends first, the script stops before
        // this step's pieces are sent.
        if (step.expect == kMessageData) {
            while (ReadLine(fd, line) && line != ".") {
            }
            if (line != ".") break;
        } else if (step.expect != kNoLine &&
                   (!ReadLine(fd, line) || (step.expect != kAnyLine && line != step.expect))) {
            break;
        }
        // first is reset once per step, not per round. With repeat 2, a pause also comes before
        // the second round, and an empty piece still costs its pause; that is how {"", "250
        // accepted\r\n"} delays a reply by pauseMs.
        bool first = true;
        for (int round = 0; round < step.repeat && !gone; ++round) {
            for (const std::string& piece : step.pieces) {
                if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
                first = false;
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process. A
                // failed send marks the client gone, which ends the remaining steps.
                if (!piece.empty() && ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) {
                    gone = true;
                    break;
                }
            }
        }
        hungUp = step.hangUp;
        if (hungUp) break;
    }
    // Unless the step hung up, lines are read until the client closes, so late lines such as QUIT
    // are in received_ by the time Finish returns.
    while (!hungUp && ReadLine(fd, line)) {
    }  // keep what the client still sends until it closes
    ::close(fd);
}
