/*
 * Serves access tokens to the login code. AccessToken returns the cached token while more than 60
 * s remain; otherwise it refreshes with the stored refresh token. When no refresh token exists or
 * the provider answers invalid_grant, it calls signInAgain_ once, and askedAgain_ blocks further
 * asks until a refresh succeeds again. Failures reach callers as ETokenUnavailable.
 */
#include "personal/OAuth2Tokens.h"

TOAuth2Tokens::TOAuth2Tokens(std::string account, TOAuth2Settings settings, IHttpClient& http,
                             TRefreshTokenStore store, TSignInAgain signInAgain)
    : account_(std::move(account)),
      settings_(std::move(settings)),
      http_(http),
      store_(std::move(store)),
      signInAgain_(std::move(signInAgain)) {}

void TOAuth2Tokens::Reset(TOAuth2Settings settings) {
    // Only a change of token endpoint or client drops the cached token; a scope or mechanism
    // change keeps it.
    if (settings.TokenUrl != settings_.TokenUrl || settings.ClientId != settings_.ClientId)
        accessToken_.clear();
    settings_ = std::move(settings);
}

void TOAuth2Tokens::Adopt(const TTokenGrant& grant) {
    accessToken_ = grant.AccessToken;
    expiresAt_ = grant.ExpiresAt;
    // A provider may keep the refresh token it gave before (no new one in the answer).
    if (!grant.RefreshToken.empty() && store_.Save) store_.Save(grant.RefreshToken);
}

bool TOAuth2Tokens::Refresh() {
    // A store without Load counts as holding no refresh token.
    const std::string refresh = store_.Load ? store_.Load() : std::string();
    if (refresh.empty()) return false;
    try {
        Adopt(RefreshAccessToken(http_, settings_, refresh));
        askedAgain_ = false;  // the sign-in holds again: a later refusal may ask once more
        return true;
    } catch (const EOAuth2Error& e) {
        // Network failures and other refusals keep the stored refresh token and end this login.
        if (!e.SignInNeeded()) throw ETokenUnavailable(e.what());
    }
    // The provider no longer takes it: keeping it would only be refused again.
    if (store_.Save) store_.Save({});
    return false;
}

std::string TOAuth2Tokens::AccessToken(bool renew) {
    const auto now = std::chrono::system_clock::now();
    // Example: a token with 90 s left is returned as is, while one with 45 s left is renewed.
    // renew = true always renews, as after a server refusal.
    if (!renew && !accessToken_.empty() && now + kRenewMargin < expiresAt_) return accessToken_;
    // Cleared first so that no failure below leaves a stale token behind.
    accessToken_.clear();
    if (Refresh()) return accessToken_;
    if (!signInAgain_ || askedAgain_) throw ETokenUnavailable(SignInNeededText(account_));
    // Set before asking, so a failed or declined sign-in is not asked again on the next call.
    askedAgain_ = true;
    std::optional<TTokenGrant> grant;
    try {
        grant = signInAgain_();
    } catch (const EOAuth2Error& e) {
        throw ETokenUnavailable(e.what());
    }
    // nullopt means the user declined or the sign-in failed.
    if (!grant) throw ETokenUnavailable(SignInNeededText(account_));
    Adopt(*grant);
    return accessToken_;
}

std::string SignInNeededText(const std::string& account) {
    return account +
           " needs a new OAuth2 sign-in: sign in again in the account's properties "
           "(or with \"postrider-cli account signin " +
           account + "\").";
}
