// Error numbers and exceptions shared by the socket layer and the protocol clients.
#pragma once

#include <stdexcept>
#include <string>

// Error numbers reported with a socket failure. Refused and unknown-host keep the
// numbers the report texts are keyed on ("Port not responding.", "Host lookup failed.").
namespace TransportErrorCode {
inline constexpr int Timeout = -1;           // no data within the reply time-out
inline constexpr int Cancelled = -2;         // Cancel() was called while waiting
inline constexpr int ConnectionClosed = -3;  // the server closed the connection
inline constexpr int TlsFailed = -4;         // handshake or certificate check failed
inline constexpr int Protocol = -5;          // the server sent something unreadable
inline constexpr int SocketFailure = -6;     // any other system failure
inline constexpr int TooLarge = -7;          // a message grew past the size limit
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostNotFound = 11001;
}  // namespace TransportErrorCode

// The text of a reply time-out, as the fetch and send windows show it.
inline constexpr const char* kTimeoutText = "A timeout has occured.";

// A failure of the connection itself: `code` is one of TransportErrorCode, the text
// says what happened in words a user can act on.
class ESocketError : public std::runtime_error {
  public:
    ESocketError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// A call made in a state or with arguments that cannot work ("Not connected.", an
// address that would change the SMTP dialogue). Thrown before anything is sent.
class ETransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
