// Account settings found from an address alone (see AccountLookup.h): servers, ports,
// security, user name and sign-in, and where they came from. What is found is always
// shown to the user before it is used.
#pragma once

#include <string>
#include <vector>

#include "personal/cAccounts.h"
#include "transport/TransportSecurity.h"

enum class TLookupSource { ProviderTable, Autoconfig, Srv, Guess };

struct TFoundServer {
    std::string Host;
    int Port = 0;
    TransportSecurity Security = TransportSecurity::None;
    std::string UserName;  // empty: the server wants no login (outgoing only)
    bool Password = true;  // takes the user's password
    bool OAuth2 = false;   // takes an OAuth2 sign-in
};

struct TFoundSettings {
    TLookupSource Source = TLookupSource::ProviderTable;
    std::string Where;      // the table row, the URL or the records that answered
    TFoundServer Incoming;  // POP3
    TFoundServer Outgoing;  // SMTP
    // The row of the OAuth2 providers' table the sign-in goes through ("google"); empty
    // when none is known.
    std::string OAuth2Provider;
    std::string OAuth2Issuer;  // as the autoconfig file names it, when it does
    // The endpoints and scopes the autoconfig file names; used only for a provider that is
    // not in the table.
    std::string OAuth2AuthorizationUrl;
    std::string OAuth2TokenUrl;
    std::string OAuth2Scopes;
    // What the user must do first, in the provider's words, and the page to do it on.
    std::string VisitUrl;
    std::string VisitText;
    // Came over plain HTTP or DNS, which anyone on the way can change: the user checks it
    // before it is used.
    bool NeedsConfirmation = false;

    // A server without TLS: such settings are only taken in "Manual setup".
    bool PlainText() const;
    // Neither server can sign in with a password, only with OAuth2.
    bool OAuth2Only() const;
};

// "built-in table", "autoconfig", "DNS SRV", "guess".
std::string SourceName(TLookupSource source);
// "none", "STARTTLS", "TLS".
std::string SecurityName(TransportSecurity security);
// "password", "OAuth2", "password or OAuth2", "none".
std::string SignInName(const TFoundServer& server);

// The lines a window or the command line shows for confirmation: where it came from, then
// each server with its port, security, user name and sign-in method.
std::vector<std::string> FoundSettingsLines(const TFoundSettings& found);

// Why the settings cannot be taken as found, or "" when they can: a server without TLS.
// Such settings go to "Manual setup".
std::string WhyManualSetup(const TFoundSettings& found);

// Whether the account signs in with OAuth2: the server takes it and either takes no
// password or the user typed none.
bool SignsInWithOAuth2(const TFoundSettings& found, const std::string& password);

// A new account from what was found and what the user typed. The SMTP login is the POP3
// one unless the outgoing user name differs; an outgoing server that wants no login gets
// none. An account that signs in with OAuth2 (SignsInWithOAuth2) names the provider's row,
// or else the endpoints the autoconfig file gave, and keeps no password.
cAccount AccountFromFound(const TFoundSettings& found, const std::string& accountName,
                          const std::string& name, const std::string& address,
                          const std::string& password);
