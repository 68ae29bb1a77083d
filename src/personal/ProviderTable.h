// The mail providers the program knows without asking the network: their POP3 and SMTP
// servers, the form of the user name, how they sign in, and the row of the OAuth2
// providers' table their sign-in goes through. One row a provider, as data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "personal/FoundSettings.h"

struct TProviderRow {
    const char* Name;     // "google"
    const char* Domains;  // the mail domains it serves, separated by blanks
    const char* Pop3Host;
    int Pop3Port;
    TransportSecurity Pop3Security;
    const char* SmtpHost;
    int SmtpPort;
    TransportSecurity SmtpSecurity;
    const char* UserName;        // with %EMAILADDRESS% / %EMAILLOCALPART% / %EMAILDOMAIN%
    bool Password;               // takes a password (often an app password)
    const char* OAuth2Provider;  // the OAuth2 providers' row; "" when it has none
    const char* VisitUrl;        // what to do first, or ""
    const char* VisitText;
};

const std::vector<TProviderRow>& ProviderRows();

// The row serving `domain` (any letter case), or none.
const TProviderRow* FindProviderRow(const std::string& domain);

// The settings the row gives for `address`.
TFoundSettings SettingsFromRow(const TProviderRow& row, const std::string& address);

// %EMAILADDRESS%, %EMAILLOCALPART% and %EMAILDOMAIN% in `pattern` replaced from `address`.
std::string FillAddressPlaceholders(std::string pattern, const std::string& address);
