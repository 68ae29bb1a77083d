// An account's access tokens: kept in memory only, renewed with the refresh token shortly
// before they expire and when a server refused one. A refresh the provider refuses with
// invalid_grant asks for a new sign-in once (when the program can ask at all), never in a
// loop; where it cannot, the login fails with a text that says so.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "personal/OAuth2Flow.h"
#include "transport/SaslOAuth.h"

// Where the refresh token is kept: the keyring (or the accounts file) in the program.
struct TRefreshTokenStore {
    std::function<std::string()> Load;
    std::function<void(const std::string& token)> Save;  // empty: remove it
};

class TOAuth2Tokens : public IAccessTokenSource {
  public:
    // A new sign-in in the user's browser; nullopt when the user declined or it failed.
    using TSignInAgain = std::function<std::optional<TTokenGrant>()>;
    // Time left on an access token below which it is renewed before use.
    static constexpr std::chrono::seconds kRenewMargin{60};

    // `http` must outlive this. `settings` must be complete (CompleteOAuth2Settings).
    TOAuth2Tokens(std::string account, TOAuth2Settings settings, IHttpClient& http,
                  TRefreshTokenStore store, TSignInAgain signInAgain = {});

    std::string AccessToken(bool renew) override;
    // Takes the tokens of a sign-in: the access token for now, the refresh token kept.
    void Adopt(const TTokenGrant& grant);
    // New settings (the account was edited); a token of other endpoints or another client
    // is dropped.
    void Reset(TOAuth2Settings settings);

  private:
    // Renews with the stored refresh token; false when a new sign-in is needed.
    bool Refresh();

    std::string account_;
    TOAuth2Settings settings_;
    IHttpClient& http_;
    TRefreshTokenStore store_;
    TSignInAgain signInAgain_;
    std::string accessToken_;
    std::chrono::system_clock::time_point expiresAt_;
    bool askedAgain_ = false;
};

// "NAME needs a new OAuth2 sign-in: ..." for a login that cannot get a token.
std::string SignInNeededText(const std::string& account);
