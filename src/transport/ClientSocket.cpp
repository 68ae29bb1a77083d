/*
 * A client TCP connection built on a non-blocking socket but used as if blocking, with optional
 * TLS through OpenSSL. Each wait is cut into 50 ms poll slices, so PumpIfDue can run the pump and
 * notice cancellation. Each error goes through Fail, which closes everything before throwing
 * ESocketError. Connect tries each resolved address in turn, and StartTls may then upgrade the
 * same socket, after which reads and writes go through ssl_. Incoming bytes land in buf_, where
 * start_..end_ is unread and scanned_ records how far NextLine has searched, and every reading
 * call takes from there first. SetReplyDeadline adds one overall limit on reads, on top of each
 * call's idle timeout.
 */
#include "transport/ClientSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "transport/TransportError.h"

namespace {

constexpr int kSliceMs = 50;
// A read always has at least this much free room in buf_, and ReadBytes reads at most this much
// per call.
constexpr size_t kReadChunk = 256 * 1024;
constexpr const char* kDeadlineText = "The server took too long to answer.";

// The handler is replaced only while it is still the default, so a handler the program installed
// stays. Plain sends use MSG_NOSIGNAL, but the TLS path writes through OpenSSL and gets no such
// flag.
void IgnoreSigPipeOnce() {
    static const bool done = [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

std::string SystemText(int error) { return std::strerror(error); }

// Chooses between IP checking and host-name checking of the certificate in StartTls.
bool IsIpAddress(const std::string& host) {
    unsigned char raw[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), raw) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), raw) == 1;
}

// Reports the oldest queued OpenSSL error and clears the queue, so a later failure does not report
// stale entries.
std::string OpenSslErrorText() {
    unsigned long error = ERR_get_error();
    ERR_clear_error();
    if (error == 0) return "unknown TLS failure";
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

ClientSocket::ClientSocket() { IgnoreSigPipeOnce(); }

ClientSocket::~ClientSocket() { Close(); }

// Can be called more than once, since each part is checked and reset. Resetting the buffer indices
// keeps bytes from an old connection from being read on the next one.
void ClientSocket::Close() {
    if (ssl_) {
        if (fd_ >= 0) SSL_shutdown(ssl_);  // one non-blocking try: a courtesy, not awaited
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ctx_) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    start_ = end_ = scanned_ = 0;
}

// Never returns: it closes the connection and throws.
void ClientSocket::Fail(int code, const std::string& text) {
    Close();
    throw ESocketError(code, text);
}

// The pump runs at most once per 50 ms slice, but cancelled_ is checked on every call, whether or
// not the pump ran.
void ClientSocket::PumpIfDue() {
    auto now = Clock::now();
    if (now - lastPump_ >= std::chrono::milliseconds(kSliceMs)) {
        lastPump_ = now;
        if (pump_) pump_();
    }
    if (cancelled_) Fail(TransportErrorCode::Cancelled, "Cancelled.");
}

// A value of zero or less removes the deadline.
void ClientSocket::SetReplyDeadline(int ms) {
    replyDeadline_ =
        ms > 0 ? Clock::now() + std::chrono::milliseconds(ms) : Clock::time_point::max();
}

void ClientSocket::CheckReplyDeadline() {
    if (Clock::now() >= replyDeadline_) Fail(TransportErrorCode::Timeout, kDeadlineText);
}

// The reply deadline replaces this call's timeout only inside a read, and only when it comes
// sooner. A read with a 30000 ms idle timeout but a deadline 5 s away fails after 5 s with the
// deadline text.
void ClientSocket::Wait(Want want, int timeoutMs, const char* timeoutText) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool bounded = reading_ && replyDeadline_ < deadline;
    if (bounded) deadline = replyDeadline_;
    for (;;) {
        PumpIfDue();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            Fail(TransportErrorCode::Timeout, bounded ? kDeadlineText : timeoutText);
        pollfd p{fd_, static_cast<short>(want == Want::Read ? POLLIN : POLLOUT), 0};
        int slice = static_cast<int>(std::min<long long>(left.count(), kSliceMs));
        int n = ::poll(&p, 1, slice);
        if (n > 0) return;  // readable, writable, closed or failed: the next call tells
        if (n < 0 && errno != EINTR) Fail(TransportErrorCode::SocketFailure, SystemText(errno));
        lastPump_ = Clock::time_point{};  // a whole slice passed without data: pump now
    }
}

// Starts clean: it drops any old connection, the cancel flag and the reply deadline. An empty host
// counts as not found without asking the resolver, and EAI_AGAIN is reported as not found too.
void ClientSocket::Connect(const std::string& host, uint16_t port, int timeoutMs) {
    Close();
    cancelled_ = false;
    replyDeadline_ = Clock::time_point::max();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = host.empty()
                 ? EAI_NONAME
                 : ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    std::unique_ptr<addrinfo, AddrInfoFree> list(found);
    if (rc == EAI_NONAME || rc == EAI_AGAIN || rc == EAI_FAIL || rc == EAI_NODATA)
        throw ESocketError(TransportErrorCode::HostNotFound, "Host not found: \"" + host + "\".");
    if (rc != 0) throw ESocketError(TransportErrorCode::SocketFailure, ::gai_strerror(rc));

    // This initial error is thrown only when the address list is empty.
    ESocketError last(TransportErrorCode::SocketFailure, "No address to connect to.");
    for (addrinfo* a = list.get(); a; a = a->ai_next) {
        try {
            ConnectTo(*a, timeoutMs);
            return;
        } catch (const ESocketError& e) {
            // A cancel stops the loop at once instead of trying the remaining addresses.
            if (e.code() == TransportErrorCode::Cancelled) throw;
            // A refusal tells more than a later address's failure; keep the first one.
            if (last.code() != TransportErrorCode::ConnectionRefused) last = e;
        }
    }
    throw ESocketError(last.code(), last.what() + (" (" + host + ":" + std::to_string(port) + ")"));
}

// On failure, Fail closes fd_ and sets it to -1, so the next address in Connect starts from
// nothing. A connect that is still in progress waits for writability, then reads SO_ERROR for the
// outcome.
void ClientSocket::ConnectTo(const addrinfo& address, int timeoutMs) {
    fd_ = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                   address.ai_protocol);
    if (fd_ < 0) Fail(TransportErrorCode::SocketFailure, SystemText(errno));
    if (::connect(fd_, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            int error = errno;
            Fail(error == ECONNREFUSED ? TransportErrorCode::ConnectionRefused
                                       : TransportErrorCode::SocketFailure,
                 error == ECONNREFUSED ? "Connection refused" : SystemText(error));
        }
        Wait(Want::Write, timeoutMs, "The server did not accept the connection in time");
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == ECONNREFUSED)
            Fail(TransportErrorCode::ConnectionRefused, "Connection refused");
        if (error != 0) Fail(TransportErrorCode::SocketFailure, SystemText(error));
    }
    // Turns off Nagle's delay, so short command lines go out at once.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A failed certificate check is reported first, whatever the TLS error code. Clean or abrupt
// closes by the server become ConnectionClosed. Fail throws, so the last line runs only for the
// other two cases.
void ClientSocket::FailTls(const char* during, int sslError) {
    std::string text;
    long verify = ssl_ ? SSL_get_verify_result(ssl_) : X509_V_OK;
    if (verify != X509_V_OK) {
        text = std::string("The server's certificate is not trusted: ") +
               X509_verify_cert_error_string(verify) + ".";
    } else if (sslError == SSL_ERROR_SYSCALL || sslError == SSL_ERROR_ZERO_RETURN ||
               (sslError == SSL_ERROR_SSL &&
                ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING)) {
        ERR_clear_error();
        Fail(TransportErrorCode::ConnectionClosed, "The server closed the connection.");
    } else {
        text = std::string("TLS failed during ") + during + ": " + OpenSslErrorText() + ".";
    }
    Fail(TransportErrorCode::TlsFailed, text);
}

// Needs a connected socket. The peer is checked against the default CA paths plus trustedCAFile_
// when one is set, with TLS 1.2 at least. A host name sets SNI and the name check, while an IP
// literal is checked as an address.
void ClientSocket::StartTls(const std::string& host, int timeoutMs) {
    if (fd_ < 0) throw ESocketError(TransportErrorCode::SocketFailure, "Not connected.");
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) Fail(TransportErrorCode::TlsFailed, OpenSslErrorText());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(ctx_);
    if (!trustedCAFile_.empty() &&
        SSL_CTX_load_verify_locations(ctx_, trustedCAFile_.c_str(), nullptr) != 1) {
        ERR_clear_error();
        Fail(TransportErrorCode::TlsFailed,
             "The trusted CA file \"" + trustedCAFile_ + "\" cannot be read.");
    }
    ssl_ = SSL_new(ctx_);
    if (!ssl_) Fail(TransportErrorCode::TlsFailed, OpenSslErrorText());
    // Partial writes let SSL_write return part of the data as send does, and a moving buffer lets
    // a retry pass a different pointer.
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_fd(ssl_, fd_);
    if (IsIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        SSL_set1_host(ssl_, host.c_str());
    }
    // Bytes read before the upgrade belong to the plain dialogue; none may be pending.
    start_ = end_ = scanned_ = 0;
    // Each WANT_READ or WANT_WRITE waits on the socket and tries again; any other result throws
    // through FailTls.
    for (;;) {
        int rc = SSL_connect(ssl_);
        if (rc == 1) return;
        WaitForTls(SSL_get_error(ssl_, rc), timeoutMs, "the handshake");
    }
}

// A TLS call that could not finish waits for the socket it needs; any other outcome
// ends the connection.
void ClientSocket::WaitForTls(int sslError, int timeoutMs, const char* during) {
    if (sslError == SSL_ERROR_WANT_READ)
        Wait(Want::Read, timeoutMs, kTimeoutText);
    else if (sslError == SSL_ERROR_WANT_WRITE)
        Wait(Want::Write, timeoutMs, kTimeoutText);
    else
        FailTls(during, sslError);
}

// Returns how much was taken, which may be less than asked. The TLS length is capped because
// SSL_write takes an int.
size_t ClientSocket::WriteSome(std::string_view data, int timeoutMs) {
    for (;;) {
        if (ssl_) {
            int rc = SSL_write(ssl_, data.data(),
                               static_cast<int>(std::min<size_t>(data.size(), 1 << 30)));
            if (rc > 0) return static_cast<size_t>(rc);
            WaitForTls(SSL_get_error(ssl_, rc), timeoutMs, "sending");
            continue;
        }
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<size_t>(n);
        // EINTR falls through and simply tries the send again.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            Wait(Want::Write, timeoutMs, kTimeoutText);
        else if (errno == EPIPE || errno == ECONNRESET)
            Fail(TransportErrorCode::ConnectionClosed, "The server closed the connection.");
        else if (errno != EINTR)
            Fail(TransportErrorCode::SocketFailure, SystemText(errno));
    }
}

// PumpIfDue runs once even for empty data, so a cancel is noticed before any byte goes out.
void ClientSocket::Write(std::string_view data, int timeoutMs) {
    if (fd_ < 0) throw ESocketError(TransportErrorCode::SocketFailure, "Not connected.");
    PumpIfDue();
    while (!data.empty()) data.remove_prefix(WriteSome(data, timeoutMs));
}

// The Reset guard clears reading_ however the call ends, including by an exception. Wait relies on
// that flag to apply the reply deadline only to reads.
size_t ClientSocket::ReadSome(char* into, size_t room, int idleTimeoutMs) {
    reading_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{reading_};
    for (;;) {
        CheckReplyDeadline();
        PumpIfDue();
        if (ssl_) {
            // SSL_read is tried before any wait, because OpenSSL may already hold decrypted bytes
            // that poll cannot see.
            int rc = SSL_read(ssl_, into, static_cast<int>(std::min<size_t>(room, 1 << 30)));
            if (rc > 0) return static_cast<size_t>(rc);
            WaitForTls(SSL_get_error(ssl_, rc), idleTimeoutMs, "reading");
            continue;
        }
        ssize_t n = ::recv(fd_, into, room, 0);
        if (n > 0) return static_cast<size_t>(n);
        // A zero-byte recv means the server closed its side.
        if (n == 0) Fail(TransportErrorCode::ConnectionClosed, "The server closed the connection.");
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            Wait(Want::Read, idleTimeoutMs, kTimeoutText);
        else if (errno == ECONNRESET)
            Fail(TransportErrorCode::ConnectionClosed, "The server closed the connection.");
        else if (errno != EINTR)
            Fail(TransportErrorCode::SocketFailure, SystemText(errno));
    }
}

// Traced with a buffer of 256 KiB, start_ at 200 KiB and end_ at 250 KiB: the 50 KiB tail moves to
// the front and end_ becomes 50 KiB. The free 206 KiB is under 256 KiB, so the buffer grows to
// max(512, 306) = 512 KiB.
void ClientSocket::ReadMore(int idleTimeoutMs) {
    if (start_ > 0) {  // keep the unread tail at the front so the buffer never creeps
        std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buf_.size() - end_ < kReadChunk) buf_.resize(std::max(buf_.size() * 2, end_ + kReadChunk));
    end_ += ReadSome(buf_.data() + end_, buf_.size() - end_, idleTimeoutMs);
}

// The returned view points into buf_ and holds only until the next reading call, which may move or
// resize it. With limit 4 and "abcdefg" unread, no LF lies in the first 5 bytes, so "abcd" returns
// incomplete and "efg" waits for the next call. "ab\r\n" returns "ab" complete, and a lone "\n"
// returns an empty complete line.
std::string_view ClientSocket::NextLine(int idleTimeoutMs, size_t limit, bool& complete) {
    if (fd_ < 0) throw ESocketError(TransportErrorCode::SocketFailure, "Not connected.");
    for (;;) {
        const char* begin = buf_.data() + start_;
        // A line of `limit` bytes may still have its LF in the byte after them.
        const size_t window = std::min(end_ - start_, limit + 1);
        const void* lf =
            window > scanned_ ? std::memchr(begin + scanned_, '\n', window - scanned_) : nullptr;
        if (lf) {
            size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
            start_ += length + 1;
            scanned_ = 0;
            if (length > 0 && begin[length - 1] == '\r') --length;
            complete = true;
            return {begin, length};
        }
        if (end_ - start_ > limit) {
            size_t length = limit;
            // Holding back a final CR keeps it with its LF for the next call.
            if (begin[length - 1] == '\r') --length;  // it may be the CR of a CR LF
            start_ += length;
            scanned_ = 0;
            complete = false;
            return {begin, length};
        }
        // The next pass searches only bytes that have arrived since.
        scanned_ = window;
        ReadMore(idleTimeoutMs);
    }
}

// A line longer than maxLength closes the connection as a protocol error.
std::string_view ClientSocket::ReadLine(int idleTimeoutMs, size_t maxLength) {
    bool complete = false;
    std::string_view line = NextLine(idleTimeoutMs, maxLength, complete);
    if (!complete) {
        Fail(TransportErrorCode::Protocol,
             "The server sent a line longer than " + std::to_string(maxLength) + " bytes.");
    }
    return line;
}

std::string_view ClientSocket::ReadLinePart(int idleTimeoutMs, size_t maxPart, bool& complete) {
    // The floor of 2 means holding back a CR still leaves at least one byte, so each incomplete
    // part makes progress.
    return NextLine(idleTimeoutMs, std::max<size_t>(maxPart, 2), complete);
}

// Buffered bytes are used first. The rest is read straight into `into` in pieces of up to
// kReadChunk, bypassing buf_, and `into` is cut back to what actually arrived. scanned_ is reset
// because start_ moved.
void ClientSocket::ReadBytes(size_t count, int idleTimeoutMs, std::string& into) {
    if (fd_ < 0) throw ESocketError(TransportErrorCode::SocketFailure, "Not connected.");
    const size_t buffered = std::min(count, end_ - start_);
    into.append(buf_.data() + start_, buffered);
    start_ += buffered;
    scanned_ = 0;
    count -= buffered;
    while (count > 0) {
        const size_t at = into.size();
        into.resize(at + std::min(count, kReadChunk));
        const size_t got = ReadSome(into.data() + at, into.size() - at, idleTimeoutMs);
        into.resize(at + got);
        count -= got;
    }
}

bool ClientSocket::WaitForData(int timeoutMs) {
    if (fd_ < 0) throw ESocketError(TransportErrorCode::SocketFailure, "Not connected.");
    // Bytes already held in buf_ or inside OpenSSL count as data, because poll would not report
    // them.
    if (end_ > start_ || (ssl_ && SSL_pending(ssl_) > 0)) return true;
    // A timeout of zero or less leaves no time, so only the buffers above are checked and the
    // socket is not polled.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        PumpIfDue();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kSliceMs)));
        // A socket that is readable because it closed also returns true; the next read reports the
        // close.
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) Fail(TransportErrorCode::SocketFailure, SystemText(errno));
        lastPump_ = Clock::time_point{};
    }
}

std::string ClientSocket::LocalAddressLiteral() const {
    if (fd_ < 0) return {};
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (local.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&local);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        return std::string("[IPv6:") + text + "]";
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&local);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string("[") + text + "]";
}
