// The one-shot listener a native app's sign-in redirects to (RFC 8252 7.3): it listens on
// 127.0.0.1 on a free port, takes exactly one redirect to its address, answers the browser
// with a short page and stops. Waits call `pump` at least every 50 ms.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "app/Desktop.h"

class TLoopbackRedirect {
  public:
    // Listens at once; throws EOAuth2Error when no port can be had.
    TLoopbackRedirect();
    ~TLoopbackRedirect();
    TLoopbackRedirect(const TLoopbackRedirect&) = delete;
    TLoopbackRedirect& operator=(const TLoopbackRedirect&) = delete;

    uint16_t Port() const { return port_; }
    std::string RedirectUri() const;  // "http://127.0.0.1:PORT/"

    // Waits for the redirect and returns its code. A request for another path is
    // answered 404 and waited past; the redirect itself ends the wait: its "state" must be
    // `state` and its Host this listener's address (else it is refused), and an error the
    // provider sent ends the sign-in. Throws EOAuth2Error for a refusal, the provider's
    // error, Stop and the time-out. The listener is closed afterwards.
    std::string WaitForCode(const std::string& state, std::chrono::milliseconds timeout,
                            const Pump& pump);
    // Ends the wait (from the pump: the Stop button).
    void Stop() { stopped_ = true; }

    static constexpr const char* kDoneText = "You can close this window.";

  private:
    // Reads one request's first line and its Host header; false when none came.
    bool ReadRequest(int fd, std::string& target, std::string& host);
    void Close();
    // Why the redirect is refused; empty when it is taken.
    std::string Refusal(std::map<std::string, std::string>& fields, const std::string& host,
                        const std::string& state) const;

    int listener_ = -1;
    uint16_t port_ = 0;
    bool stopped_ = false;
};
