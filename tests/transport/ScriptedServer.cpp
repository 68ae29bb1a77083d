#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

ScriptedServer::ScriptedServer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen");
    port_ = ntohs(address.sin_port);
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
            line = pending_.substr(0, lf > 0 && pending_[lf - 1] == '\r' ? lf - 1 : lf);
            pending_.erase(0, lf + 1);
            std::lock_guard lock(mutex_);
            received_.push_back(line);
            return true;
        }
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        pending_.append(chunk, static_cast<size_t>(n));
    }
}

void ScriptedServer::Play() {
    timeval wait{5, 0};
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string line;
    for (const Step& step : script_) {
        if (step.expect != kNoLine &&
            (!ReadLine(fd, line) || (step.expect != kAnyLine && line != step.expect)))
            break;
        for (size_t i = 0; i < step.pieces.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
            ::send(fd, step.pieces[i].data(), step.pieces[i].size(), MSG_NOSIGNAL);
        }
    }
    while (ReadLine(fd, line)) {
    }  // keep what the client still sends until it closes
    ::close(fd);
}
