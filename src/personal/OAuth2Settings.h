// An account's OAuth2 sign-in settings as the accounts file keeps them, and their
// completion from the provider table and the configured client registrations.
//
// Keys: "SignIn" (0 password, 1 OAuth2), "OAuth2Provider" (a row of the provider table),
// "OAuth2AuthorizationURL", "OAuth2TokenURL", "OAuth2ClientID", "OAuth2ClientSecret",
// "OAuth2Scopes", "OAuth2Mechanism" (0 OAUTHBEARER when offered, else XOAUTH2; 1 XOAUTH2;
// 2 OAUTHBEARER). The refresh token is kept as passwords are ("OAuth2RefreshToken": the
// keyring, else scrambled in the file); the access token only in memory.
#pragma once

#include <stdexcept>
#include <string>

#include "transport/SaslOAuth.h"

class IniFile;

struct TOAuth2Settings {
    std::string Provider;          // a row name ("google"), or empty for an issuer of its own
    std::string AuthorizationUrl;  // empty: the provider row's
    std::string TokenUrl;          // empty: the provider row's
    std::string ClientId;          // empty: the registration configured for the provider
    std::string ClientSecret;
    std::string Scopes;  // blank-separated; empty: the provider row's
    TOAuthMechanism Mechanism = TOAuthMechanism::Auto;
};

// The sign-in cannot go on: settings missing, the provider refused, no answer, the user
// stopped it. `SignInNeeded`: the refresh token is no longer good (invalid_grant).
class EOAuth2Error : public std::runtime_error {
  public:
    explicit EOAuth2Error(const std::string& text, bool signInNeeded = false)
        : std::runtime_error(text), signInNeeded_(signInNeeded) {}
    bool SignInNeeded() const { return signInNeeded_; }

  private:
    bool signInNeeded_;
};

TOAuth2Settings ReadOAuth2Settings(const IniFile& ini, const std::string& account);
void WriteOAuth2Settings(IniFile& ini, const std::string& account, const TOAuth2Settings& s);

// The settings with every empty field filled from the provider row and the configured
// client (see ConfiguredOAuth2Client). Throws EOAuth2Error naming what is still missing.
TOAuth2Settings CompleteOAuth2Settings(const TOAuth2Settings& settings,
                                       const std::string& optionsFile,
                                       const std::string& packagerFile);

// Whether the sign-in has a client id: its own, or one configured for its provider row.
bool HasOAuth2Client(const TOAuth2Settings& settings, const std::string& optionsFile,
                     const std::string& packagerFile);

// The one sentence an account window shows under the sign-in: where a client id comes
// from, and that an app password also works where the provider allows it.
std::string OAuth2ClientIdSentence(const TOAuth2Settings& settings);
