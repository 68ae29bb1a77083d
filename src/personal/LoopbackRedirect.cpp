/*
 * Runs a one-shot HTTP listener on the loopback address for an OAuth2 redirect. The constructor
 * binds and listens at once on a port the system picks. WaitForCode then polls the listener in 50
 * ms slices, calling the pump between them, accepts connections one by one and reads each request
 * head with ReadRequest. For a request for "/", it parses the query with QueryFields. That first
 * request closes the listener, is checked by Refusal against the Host and the state, and is
 * answered by Answer with a small HTML page; then the code is returned or EOAuth2Error is thrown.
 */
#include "personal/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include "personal/OAuth2Settings.h"

namespace {

// kSliceMs bounds each poll so the pump runs often; kRequestMs and kMaxRequestBytes bound how long
// one connection's request head may take and how large it may grow.
constexpr int kSliceMs = 50;
constexpr int kRequestMs = 5000;
constexpr size_t kMaxRequestBytes = 16 * 1024;

using Clock = std::chrono::steady_clock;

// Gives the value of one hex digit in either case ('B' gives 11), or -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // In form encoding, '+' stands for a space. A '%' not followed by two hex digits is kept
        // as it is: "a%2Fb" gives "a/b", while "50%" stays "50%".
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> QueryFields(std::string_view query) {
    std::map<std::string, std::string> fields;
    // Splits at each '&' up to the end. An empty pair is skipped, a pair without '=' gets an empty
    // value, and a later repeat of a name overwrites the earlier one; running until `at` passes
    // the size lets the last pair be read.
    for (size_t at = 0; at <= query.size();) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string_view pair = query.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (!pair.empty())
            fields[PercentDecoded(pair.substr(0, equals))] =
                equals == std::string_view::npos ? "" : PercentDecoded(pair.substr(equals + 1));
        at = end + 1;
    }
    return fields;
}

void Answer(int fd, int status, const std::string& text) {
    const std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Post "
        "Rider</title></head><body><p>" +
        text + "</p></body></html>";
    // Only 200, 404 and 400 are sent, so any status other than 200 or 404 is labelled "Bad
    // Request".
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    // Connection: close and an exact Content-Length let the browser end the page once the socket
    // closes. The send result is ignored, and MSG_NOSIGNAL keeps a browser that already hung up
    // from raising SIGPIPE.
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                              "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// Lower-cased copy, for header names.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

TLoopbackRedirect::TLoopbackRedirect() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves port 0, so bind takes any free port, which getsockname then reads
    // back into port_.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Close frees a socket opened before a later step failed, because the destructor does not
        // run for a constructor that throws.
        Close();
        throw EOAuth2Error("No port on 127.0.0.1 could be opened for the sign-in.");
    }
    port_ = ntohs(address.sin_port);
}

TLoopbackRedirect::~TLoopbackRedirect() { Close(); }

void TLoopbackRedirect::Close() {
    // Setting -1 makes a second Close, such as the destructor's after WaitForCode, do nothing.
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

std::string TLoopbackRedirect::RedirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool TLoopbackRedirect::ReadRequest(int fd, std::string& target, std::string& host) {
    std::string head;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestMs);
    // Reads until the blank line that ends the head or until 16 KiB have come; each poll waits at
    // most 50 ms, and the whole read gives up after 5 s.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
        pollfd p{fd, POLLIN, 0};
        if (Clock::now() > deadline || ::poll(&p, 1, kSliceMs) < 0) return false;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char buffer[2048];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A browser closing before the head is complete, or a receive error, counts as no request.
        if (n <= 0) return false;
        head.append(buffer, static_cast<size_t>(n));
    }
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t first = line.find(' '), second = line.rfind(' ');
    // The target lies between the first and last spaces of "GET /?code=... HTTP/1.1"; a line with
    // a single space has no version and is refused.
    if (!line.starts_with("GET ") || first == second) return false;
    target = line.substr(first + 1, second - first - 1);
    for (size_t at = lineEnd + 2; at < head.size();) {
        const size_t end = std::min(head.find("\r\n", at), head.size());
        const std::string header = head.substr(at, end - at);
        if (Lower(header).starts_with("host:")) {
            host = header.substr(5);
            host.erase(0, host.find_first_not_of(" \t"));
        }
        at = end + 2;
    }
    return true;
}

// Takes `fields` by non-const reference because operator[] inserts an empty value for a missing
// name, which then fails the state comparison or reads as empty.
std::string TLoopbackRedirect::Refusal(std::map<std::string, std::string>& fields,
                                       const std::string& host, const std::string& state) const {
    // A page elsewhere may make the browser call this port: only the redirect that names
    // this listener's own address and carries this sign-in's state is taken.
    if (host != "127.0.0.1:" + std::to_string(port_) || fields["state"] != state)
        return "The answer to the sign-in did not come from this sign-in and was refused.";
    // Checked after the Host and the state, so only a matching redirect's error is reported, and
    // an error takes precedence over a code.
    if (!fields["error"].empty()) return "The provider refused the sign-in: " + fields["error"];
    if (fields["code"].empty()) return "The provider's answer to the sign-in has no code.";
    return {};
}

std::string TLoopbackRedirect::WaitForCode(const std::string& state,
                                           std::chrono::milliseconds timeout, const Pump& pump) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked before each poll, so a Stop set through the pump, or the deadline, ends the wait
        // within one 50 ms slice; the listener is closed before the throw.
        if (stopped_ || Clock::now() > deadline) {
            Close();
            throw EOAuth2Error(stopped_
                                   ? "The sign-in was stopped."
                                   : "The sign-in timed out: no answer came from the browser.");
        }
        pollfd p{listener_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kSliceMs);
        // The pump runs after every poll, whether or not a connection is ready, so the window
        // stays live and Stop can be pressed.
        if (pump) pump();
        if (ready <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string target, host;
        const bool read = ReadRequest(fd, target, host);
        const std::string path = target.substr(0, target.find('?'));
        // A request for another path gets 404 and the wait goes on; a connection that sent no
        // readable request is simply closed.
        if (!read || path != "/") {
            if (read) Answer(fd, 404, "Not found.");
            ::close(fd);
            continue;
        }
        const size_t question = target.find('?');
        auto fields = QueryFields(question == std::string::npos ? "" : target.substr(question + 1));
        Close();  // exactly one redirect is taken, good or not
        const std::string refusal = Refusal(fields, host, state);
        // The browser shows kDoneText or the refusal before the throw, so the user also sees the
        // result in the page.
        Answer(fd, refusal.empty() ? 200 : 400, refusal.empty() ? kDoneText : refusal);
        ::close(fd);
        if (!refusal.empty()) throw EOAuth2Error(refusal);
        // Refusal has already made sure the code is not empty.
        return fields["code"];
    }
}
