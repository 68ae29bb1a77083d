/*
 * Holds the fixed provider table and resolves client registrations for its rows.
 * ConfiguredOAuth2Client reads the [OAuth2Clients] section of the user's options file first and
 * falls back to the packager's file only when that gives no id. PackagerOAuth2ClientsFile chooses
 * the packager's path, from the environment or the build. OAuth2ClientIdNote builds the account
 * window's sentence from a row.
 */
#include "personal/OAuth2Providers.h"

#include <cstdlib>

#include "app/IniFile.h"

#ifndef PR_OAUTH2_CLIENTS_FILE
// Can be replaced by a compiler define at build time; the environment variable in
// PackagerOAuth2ClientsFile overrides it when the program runs.
#define PR_OAUTH2_CLIENTS_FILE "/etc/postrider/oauth2-clients.ini"
#endif

namespace {

const char kClientsSection[] = "OAuth2Clients";

// For a provider name p, the keys are "p" for the id and "p.Secret" for the secret. An empty path
// gives an empty client without touching any file.
TOAuth2Client ClientFrom(const std::string& file, const std::string& provider) {
    if (file.empty()) return {};
    try {
        const IniFile ini(file);
        return {ini.ReadString(kClientsSection, provider, ""),
                ini.ReadString(kClientsSection, provider + ".Secret", "")};
    } catch (const std::exception&) {
        return {};  // an unreadable file names no client
    }
}

}  // namespace

const std::vector<TOAuth2Provider>& OAuth2Providers() {
    // Built once on the first call. Each row gives, in order: name, title, authorization URL,
    // token URL, scopes, mechanism, registration place and whether app passwords work. Only the
    // second row pins a mechanism and has AppPasswords false.
    static const std::vector<TOAuth2Provider> rows = {
        {"google", "Google", "https://accounts.google.com/o/oauth2/v2/auth",
         "https://oauth2.googleapis.com/token", "https://mail.google.com/", TOAuthMechanism::Auto,
         "the Google Cloud console (APIs & Services, Credentials: a desktop app client)", true},
        {"microsoft", "Microsoft", "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
         "https://login.microsoftonline.com/common/oauth2/v2.0/token",
         "https://outlook.office.com/POP.AccessAsUser.All https://outlook.office.com/SMTP.Send "
         "offline_access",
         TOAuthMechanism::XOAuth2,
         "the Microsoft Entra admin center (App registrations: a public client with a "
         "loopback redirect)",
         false},
        {"yahoo", "Yahoo", "https://api.login.yahoo.com/oauth2/request_auth",
         "https://api.login.yahoo.com/oauth2/get_token", "mail-w", TOAuthMechanism::Auto,
         "the Yahoo developer network (an app with mail access; it also gives a secret)", true},
        {"aol", "AOL", "https://api.login.aol.com/oauth2/request_auth",
         "https://api.login.aol.com/oauth2/get_token", "mail-w", TOAuthMechanism::Auto,
         "the AOL developer network (an app with mail access; it also gives a secret)", true},
        {"fastmail", "Fastmail", "https://api.fastmail.com/oauth/authorize",
         "https://api.fastmail.com/oauth/refresh",
         "https://www.fastmail.com/dev/protocol-pop https://www.fastmail.com/dev/protocol-smtp",
         TOAuthMechanism::Auto, "Fastmail, which registers clients for developers on request",
         true},
    };
    return rows;
}

const TOAuth2Provider* FindOAuth2Provider(const std::string& name) {
    // A linear, case-insensitive scan. The pointer returned points into the static table and stays
    // valid for the whole run.
    for (const TOAuth2Provider& row : OAuth2Providers())
        if (SameText(row.Name, name)) return &row;
    return nullptr;
}

TOAuth2Client ConfiguredOAuth2Client(const std::string& provider, const std::string& optionsFile,
                                     const std::string& packagerFile) {
    // The registration comes whole from one file. An options file that names a secret but no id
    // falls back entirely to the packager's file, and an id from the options file never picks up
    // the packager's secret.
    TOAuth2Client client = ClientFrom(optionsFile, provider);
    return client.Id.empty() ? ClientFrom(packagerFile, provider) : client;
}

std::string PackagerOAuth2ClientsFile() {
    const char* given = std::getenv("POSTRIDER_OAUTH2_CLIENTS");
    // A variable that is set but empty counts as unset.
    return given && *given ? given : PR_OAUTH2_CLIENTS_FILE;
}

std::string OAuth2ClientIdNote(const TOAuth2Provider& provider) {
    std::string note = "Signing in with " + provider.Title + " needs a client id, registered at " +
                       provider.ClientIdFrom + " and entered here or by your distribution";
    // Rows with AppPasswords add the app-password clause after a semicolon; the others end with a
    // plain period.
    return note + (provider.AppPasswords
                       ? "; an app password made in your " + provider.Title +
                             " account settings also works, with the password sign-in."
                       : ".");
}
