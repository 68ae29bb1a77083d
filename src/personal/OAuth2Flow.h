// The OAuth2 authorization-code flow of a native app (RFC 6749, PKCE RFC 7636 with S256,
// RFC 8252): the authorization address the browser opens, and the token endpoint's
// grants (code exchange and refresh) over IHttpClient. No browser and no listener here;
// see LoopbackRedirect and OAuth2SignIn.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "personal/OAuth2Settings.h"
#include "transport/HttpClient.h"

// Base64url without padding (RFC 4648 5), as PKCE and state use it.
std::string Base64Url(std::string_view bytes);
// `bytes` random bytes from the system's generator, Base64url: a code verifier or a state.
std::string RandomUrlToken(std::size_t bytes);
// BASE64URL(SHA256(verifier)): the S256 code challenge.
std::string PkceChallenge(const std::string& verifier);

// One sign-in attempt: what the browser opens and what must come back.
struct TAuthorizationRequest {
    std::string Url;  // the authorization endpoint with every parameter
    std::string State;
    std::string Verifier;
    std::string RedirectUri;
};
// A fresh state and verifier for `settings` (completed), redirecting to `redirectUri`.
// `loginHint` (the account's address, may be empty) preselects the user at the provider.
TAuthorizationRequest MakeAuthorizationRequest(const TOAuth2Settings& settings,
                                               const std::string& redirectUri,
                                               const std::string& loginHint);

// What a token endpoint granted. RefreshToken is empty when it issued no new one.
struct TTokenGrant {
    std::string AccessToken;
    std::string RefreshToken;
    std::chrono::system_clock::time_point ExpiresAt;
};

// The code of a redirect exchanged for tokens. Throws EOAuth2Error.
TTokenGrant ExchangeAuthorizationCode(IHttpClient& http, const TOAuth2Settings& settings,
                                      const TAuthorizationRequest& request,
                                      const std::string& code);
// A new access token for the refresh token. Throws EOAuth2Error, with SignInNeeded when
// the provider answered invalid_grant (the refresh token is revoked or expired).
TTokenGrant RefreshAccessToken(IHttpClient& http, const TOAuth2Settings& settings,
                               const std::string& refreshToken);

// The authorization and token endpoints an issuer publishes (RFC 8414, else OpenID
// Connect discovery). Throws EOAuth2Error when neither answers with both.
TOAuth2Settings DiscoverOAuth2Issuer(IHttpClient& http, const std::string& issuer);
