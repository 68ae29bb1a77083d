/*
 * Drives one interactive sign-in: the constructor starts listening and builds the request around
 * the listener's redirect URI, and Run opens the browser, awaits the redirect with the matching
 * state and exchanges its code.
 */
#include "personal/OAuth2SignIn.h"

// Relies on member order: settings_ and listener_ are declared before request_, so both exist when
// request_ is built from them.
TOAuth2SignIn::TOAuth2SignIn(IHttpClient& http, TOAuth2Settings settings,
                             const std::string& loginHint)
    : http_(http),
      settings_(std::move(settings)),
      request_(MakeAuthorizationRequest(settings_, listener_.RedirectUri(), loginHint)) {}

TTokenGrant TOAuth2SignIn::Run(const TOpenBrowser& openBrowser, const Pump& pump,
                               std::chrono::milliseconds timeout) {
    // Whether the browser started is ignored here; the caller can show AuthorizationUrl.
    if (openBrowser) openBrowser(request_.Url);
    const std::string code = listener_.WaitForCode(request_.State, timeout, pump);
    TTokenGrant grant = ExchangeAuthorizationCode(http_, settings_, request_, code);
    // A sign-in without a refresh token is rejected, since nothing could renew it.
    if (grant.RefreshToken.empty())
        throw EOAuth2Error("The provider gave no refresh token: the sign-in would not last.");
    return grant;
}
