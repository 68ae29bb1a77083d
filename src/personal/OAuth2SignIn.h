// One interactive OAuth2 sign-in: the authorization address opened in the user's own
// browser (no embedded browser), the loopback redirect taken, and its code exchanged for
// tokens. Runs on the calling thread; `pump` is called at least every 50 ms, and Stop
// (from the pump: a Stop button) ends it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/Desktop.h"
#include "personal/LoopbackRedirect.h"
#include "personal/OAuth2Flow.h"

class TOAuth2SignIn {
  public:
    // Opens the address in a browser; false when none could be started (the caller then
    // shows or prints the address for the user to open).
    using TOpenBrowser = std::function<bool(const std::string& url)>;
    static constexpr std::chrono::minutes kTimeout{5};

    // `settings` complete (CompleteOAuth2Settings); `loginHint` the account's address.
    // Listens at once (throws EOAuth2Error when it cannot).
    TOAuth2SignIn(IHttpClient& http, TOAuth2Settings settings, const std::string& loginHint);

    // The address the browser is sent to.
    const std::string& AuthorizationUrl() const { return request_.Url; }
    // Opens the browser, waits for the redirect, exchanges the code. Throws EOAuth2Error
    // (stopped, timed out, refused, no answer from the provider).
    TTokenGrant Run(const TOpenBrowser& openBrowser, const Pump& pump,
                    std::chrono::milliseconds timeout = kTimeout);
    void Stop() { listener_.Stop(); }

  private:
    IHttpClient& http_;
    TOAuth2Settings settings_;
    TLoopbackRedirect listener_;
    TAuthorizationRequest request_;
};
