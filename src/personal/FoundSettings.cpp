/*
 * Turns the account settings found by a look-up into lines for the user to confirm and into a new
 * cAccount. PlainText decides whether the settings must go to manual setup. SignsInWithOAuth2 uses
 * the incoming server and the typed password to decide whether AccountFromFound sets up an OAuth2
 * sign-in instead of a password one.
 */
#include "personal/FoundSettings.h"

// True when either server lacks TLS: one plain server is enough to send the whole set to manual
// setup.
bool TFoundSettings::PlainText() const {
    return Incoming.Security == TransportSecurity::None ||
           Outgoing.Security == TransportSecurity::None;
}

// Judged from the incoming server alone: it must take OAuth2 and not a password.
bool TFoundSettings::OAuth2Only() const { return !Incoming.Password && Incoming.OAuth2; }

std::string SourceName(TLookupSource source) {
    switch (source) {
        case TLookupSource::ProviderTable:
            return "built-in table";
        case TLookupSource::Autoconfig:
            return "autoconfig";
        case TLookupSource::Srv:
            return "DNS SRV";
        case TLookupSource::Guess:
            return "guess";
    }
    // Reached only for a value outside the four enumerators, which gets an empty name.
    return {};
}

std::string SecurityName(TransportSecurity security) {
    switch (security) {
        case TransportSecurity::StartTls:
            return "STARTTLS";
        case TransportSecurity::Tls:
            return "TLS";
        case TransportSecurity::None:
            break;
    }
    return "none";
}

std::string SignInName(const TFoundServer& server) {
    // With no user name the server wants no login, so its flags are not looked at.
    if (server.UserName.empty()) return "none";
    if (server.Password && server.OAuth2) return "password or OAuth2";
    // A server with neither flag set reads as "password".
    return server.OAuth2 ? "OAuth2" : "password";
}

namespace {

std::string ServerLine(const char* kind, const TFoundServer& server) {
    // Example: "POP3: pop.example.com:995, TLS, user bob, sign-in password".
    return std::string(kind) + ": " + server.Host + ":" + std::to_string(server.Port) + ", " +
           SecurityName(server.Security) + ", user " +
           (server.UserName.empty() ? "(none)" : server.UserName) + ", sign-in " +
           SignInName(server);
}

}  // namespace

std::vector<std::string> FoundSettingsLines(const TFoundSettings& found) {
    std::vector<std::string> lines = {"Found by " + SourceName(found.Source) + ": " + found.Where,
                                      ServerLine("POP3", found.Incoming),
                                      ServerLine("SMTP", found.Outgoing)};
    // A named provider is shown in place of the autoconfig sign-in URL, because SetOAuth2SignIn
    // uses only one of the two.
    if (!found.OAuth2Provider.empty())
        lines.push_back("OAuth2 provider: " + found.OAuth2Provider);
    else if (!found.OAuth2AuthorizationUrl.empty())
        lines.push_back("OAuth2 sign-in at: " + found.OAuth2AuthorizationUrl);
    if (!found.VisitUrl.empty())
        lines.push_back("First: " + found.VisitText + " (" + found.VisitUrl + ")");
    if (found.NeedsConfirmation)
        lines.push_back("Came over plain HTTP or DNS: check it before you use it.");
    if (found.PlainText()) lines.push_back("A server has no TLS: only Manual setup can take it.");
    return lines;
}

std::string WhyManualSetup(const TFoundSettings& found) {
    if (found.PlainText())
        return "A server found has no TLS: your password would cross the network readable. "
               "Choose \"Manual setup\" if you want it all the same.";
    return {};
}

bool SignsInWithOAuth2(const TFoundSettings& found, const std::string& password) {
    // A server that takes both kinds of sign-in uses OAuth2 only when the typed password is empty.
    // A server that takes no password uses OAuth2 whatever was typed.
    return found.Incoming.OAuth2 && (!found.Incoming.Password || password.empty());
}

namespace {

void SetOAuth2SignIn(cAccount& a, const TFoundSettings& found) {
    a.OAuth2SignIn = true;
    a.Password.clear();
    a.OAuth2.Provider = found.OAuth2Provider;
    // A known provider's row supplies the endpoints, so the autoconfig endpoints and scopes are
    // copied only when no provider is named.
    if (!found.OAuth2Provider.empty()) return;
    a.OAuth2.AuthorizationUrl = found.OAuth2AuthorizationUrl;
    a.OAuth2.TokenUrl = found.OAuth2TokenUrl;
    a.OAuth2.Scopes = found.OAuth2Scopes;
}

}  // namespace

cAccount AccountFromFound(const TFoundSettings& found, const std::string& accountName,
                          const std::string& name, const std::string& address,
                          const std::string& password) {
    cAccount a;
    a.AccountName = accountName;
    a.Name = name;
    a.Email = address;
    a.UserID = found.Incoming.UserName;
    a.Password = password;
    a.POP3Server = found.Incoming.Host;
    a.POP3Port = std::to_string(found.Incoming.Port);
    a.POP3Security = static_cast<int>(found.Incoming.Security);
    a.SMTPServer = found.Outgoing.Host;
    a.SMTPPort = std::to_string(found.Outgoing.Port);
    a.SMTPSecurity = static_cast<int>(found.Outgoing.Security);
    // An outgoing server that wants no login gets no SMTP authentication at all.
    a.SMTPAuth = !found.Outgoing.UserName.empty();
    // A separate SMTP login is kept only when its user name differs from the POP3 one, and it
    // reuses the typed password.
    if (a.SMTPAuth && found.Outgoing.UserName != a.UserID) {
        a.SMTPUserID = found.Outgoing.UserName;
        a.SMTPPassword = password;
    }
    // OAuth2 replaces every password: SetOAuth2SignIn clears the POP3 one, and the SMTP one is
    // cleared here.
    if (SignsInWithOAuth2(found, password)) {
        SetOAuth2SignIn(a, found);
        a.SMTPPassword.clear();
    }
    return a;
}
