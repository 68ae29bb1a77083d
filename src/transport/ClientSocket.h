// A blocking-style TCP client with optional TLS, driven from the user-interface thread.
// Every wait polls in slices of at most 50 ms and calls the pump between slices, so
// the window stays responsive and a Stop button can call Cancel() mid-exchange.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Desktop.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// One connection. Failures throw ESocketError (TransportError.h) with a code and a
// clear text; after a failure the socket is closed. Not copyable; the destructor closes.
// Writing to a connection the server closed never raises SIGPIPE: the process ignores
// SIGPIPE from the first socket on, unless the program installed its own handler.
class ClientSocket {
  public:
    ClientSocket();
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // Called at least every 50 ms while a call waits (may be empty).
    void SetPump(Pump pump) { pump_ = std::move(pump); }
    // An extra CA certificate file (PEM) trusted beside the system's store.
    void SetTrustedCAFile(std::string path) { trustedCAFile_ = std::move(path); }

    // Resolves `host` (a name, a dotted IPv4 or an IPv6 address) and connects to the
    // first address that answers. Refused: 10061; unknown host: 11001; no answer
    // within `timeoutMs`: Timeout.
    void Connect(const std::string& host, uint16_t port, int timeoutMs);
    // TLS handshake over the open connection. The certificate must chain to the
    // system's store or the trusted CA file and name `host` (name or IP address).
    void StartTls(const std::string& host, int timeoutMs);

    bool IsOpen() const { return fd_ >= 0; }
    bool IsSecure() const { return ssl_ != nullptr; }

    // Sends all of `data`; `timeoutMs` bounds each wait for the socket to take more.
    void Write(std::string_view data, int timeoutMs);
    // The next line without its LF and a CR before it. The view stays valid until the
    // next call. `idleTimeoutMs` bounds each wait for data; a closed connection ends
    // the wait at once (ConnectionClosed). Bytes read beyond the line are kept for
    // the next call. A line of more than `maxLength` bytes (its CR included) fails with
    // Protocol: the buffer never holds much more than that.
    std::string_view ReadLine(int idleTimeoutMs, size_t maxLength);
    // As ReadLine, but a longer line comes in parts of at most `maxPart` bytes (at least
    // 2): `complete` tells whether the part ends its line. A CR is never split from its LF.
    std::string_view ReadLinePart(int idleTimeoutMs, size_t maxPart, bool& complete);
    // Appends exactly `count` bytes to `into` (a literal of a known size), taking the
    // bytes already read first; `idleTimeoutMs` bounds each wait as in ReadLine. The
    // caller checks `count` against its limits before calling.
    void ReadBytes(size_t count, int idleTimeoutMs, std::string& into);
    // Whether data is there to read now or arrives within `timeoutMs` (calling the pump
    // meanwhile); no data in that time is no failure. A closed connection counts as data:
    // the next read tells.
    bool WaitForData(int timeoutMs);
    // Every read from now on fails with Timeout once `ms` have passed, however steadily
    // data comes: a server cannot keep one answer alive by sending a byte now and then.
    // 0 or less: no such bound. Writes are not bounded by it.
    void SetReplyDeadline(int ms);

    // Ends the current or next wait with Cancelled; safe to call from the pump.
    void Cancel() { cancelled_ = true; }
    // Closes the connection (a TLS close notice is sent when possible). Idempotent.
    void Close();

    // The address of the local end as an SMTP address literal: "[127.0.0.1]" or
    // "[IPv6:::1]"; empty when not connected.
    std::string LocalAddressLiteral() const;

  private:
    enum class Want { Read, Write };
    using Clock = std::chrono::steady_clock;

    void ConnectTo(const struct addrinfo& address, int timeoutMs);
    void Wait(Want want, int timeoutMs, const char* timeoutText);
    void CheckReplyDeadline();
    std::string_view NextLine(int idleTimeoutMs, size_t limit, bool& complete);
    void PumpIfDue();
    void ReadMore(int idleTimeoutMs);
    size_t ReadSome(char* into, size_t room, int idleTimeoutMs);
    size_t WriteSome(std::string_view data, int timeoutMs);
    [[noreturn]] void Fail(int code, const std::string& text);
    [[noreturn]] void FailTls(const char* during, int sslError);
    void WaitForTls(int sslError, int timeoutMs, const char* during);

    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    Pump pump_;
    std::string trustedCAFile_;
    std::atomic<bool> cancelled_{false};
    Clock::time_point lastPump_{};
    Clock::time_point replyDeadline_ = Clock::time_point::max();
    bool reading_ = false;  // a wait for data to read: the reply deadline applies
    std::vector<char> buf_;
    size_t start_ = 0;    // first unread byte
    size_t end_ = 0;      // one past the last byte read
    size_t scanned_ = 0;  // bytes after start_ known to hold no LF
};
