// The big mail providers' OAuth2 endpoints and scopes, one row each, as data. We hold no
// registered client id of our own: a row works once a client id is configured, by the
// packager (a system file) or the user (the options file), both in the same layout:
//
//   [OAuth2Clients]
//   google=CLIENT-ID
//   google.Secret=CLIENT-SECRET      (only for providers that want one for installed apps)
//
// The lower-case row names ("google", "microsoft", ...) are also what the account set-up
// table refers to.
#pragma once

#include <string>
#include <vector>

#include "transport/SaslOAuth.h"

struct TOAuth2Provider {
    std::string Name;   // lower case: "google"
    std::string Title;  // "Google"
    std::string AuthorizationUrl;
    std::string TokenUrl;
    std::string Scopes;  // blank-separated
    TOAuthMechanism Mechanism = TOAuthMechanism::Auto;
    // Where a client id is registered, for the one sentence the account window shows.
    std::string ClientIdFrom;
    bool AppPasswords = false;  // the provider also takes an app password over POP3/SMTP
};

// Every row, in the order the account window lists them.
const std::vector<TOAuth2Provider>& OAuth2Providers();
// The row named `name` (without regard to case), or nullptr.
const TOAuth2Provider* FindOAuth2Provider(const std::string& name);

// A client registration: the id and, where the provider wants one, the secret.
struct TOAuth2Client {
    std::string Id;
    std::string Secret;
};
// The registration of `provider` from the user's options file, else from the packager's
// file (either may be missing); empty when neither names one.
TOAuth2Client ConfiguredOAuth2Client(const std::string& provider, const std::string& optionsFile,
                                     const std::string& packagerFile);
// The packager's file: POSTRIDER_OAUTH2_CLIENTS when set, else the one named at build time.
std::string PackagerOAuth2ClientsFile();

// The sentence for the account window: where a client id comes from, and that an app
// password also works where the provider allows it.
std::string OAuth2ClientIdNote(const TOAuth2Provider& provider);
