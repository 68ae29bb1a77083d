// postrider-cli account signin NAME, and the OAuth2 part of account add: the same sign-in
// as the program's, in the user's browser when one can be started; the address to open is
// always printed, so a sign-in works from a terminal without a desktop as well.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>

#include "app/Locations.h"
#include "cli/CliSignIn.h"
#include "cli/CliText.h"
#include "personal/OAuth2Providers.h"
#include "personal/OAuth2SignIn.h"
#include "runs/AccountTokens.h"

extern char** environ;

namespace {

// xdg-open, when a desktop session is there to show it.
bool OpenBrowser(const std::string& url) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Without a non-empty DISPLAY or WAYLAND_DISPLAY there is no session to show a browser, so the
    // user has only the printed address.
    if ((!x || !*x) && (!wayland || !*wayland)) return false;
    pid_t pid = 0;
    char program[] = "xdg-open";
    std::string address = url;
    // posix_spawnp takes char* arguments, so the address is copied into a writable string that
    // lives until the spawn is done.
    char* argv[] = {program, address.data(), nullptr};
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // Succeeds only when xdg-open itself ended with status 0; waitpid blocks until it has exited.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string FillOAuth2Options(std::map<std::string, std::string>& opts, cAccount& a) {
    const std::string issuer = opts["--oauth2"];
    a.OAuth2SignIn = true;
    a.SMTPAuth = true;
    // An http or https value is taken as an issuer whose settings are discovered over the network,
    // with discovery errors returned as the error text; any other value must name a known
    // provider.
    if (issuer.starts_with("https://") || issuer.starts_with("http://")) {
        CurlHttpClient http;
        try {
            a.OAuth2 = DiscoverOAuth2Issuer(http, issuer);
        } catch (const EOAuth2Error& e) {
            return e.what();
        }
    } else if (FindOAuth2Provider(issuer)) {
        a.OAuth2.Provider = FindOAuth2Provider(issuer)->Name;
    } else {
        return "--oauth2 needs an issuer address or a provider (google, microsoft, ...)";
    }
    a.OAuth2.ClientId = opts["--client-id"];
    a.OAuth2.ClientSecret = opts["--client-secret"];
    // Because opts["..."] yields an empty string for an absent option, scopes and mechanism keep
    // their earlier values unless the option was given with a value.
    if (!opts["--scopes"].empty()) a.OAuth2.Scopes = opts["--scopes"];
    const std::string mechanism = opts["--mechanism"];
    if (mechanism == "xoauth2")
        a.OAuth2.Mechanism = TOAuthMechanism::XOAuth2;
    else if (mechanism == "oauthbearer")
        a.OAuth2.Mechanism = TOAuthMechanism::OAuthBearer;
    else if (!mechanism.empty())
        return "--mechanism must be xoauth2 or oauthbearer";
    return {};
}

int SignInAccount(const DataLocations& loc, const cAccount& account) {
    try {
        CurlHttpClient http;
        const TOAuth2Settings settings =
            CompleteOAuth2Settings(account.OAuth2, loc.OptionsFile, PackagerOAuth2ClientsFile());
        TOAuth2SignIn signIn(http, settings, account.Email);
        // The address is printed before Run, so it can be opened by hand when OpenBrowser cannot
        // start a browser.
        std::cout << "Open this address in your browser to sign in:\n"
                  << CliText(signIn.AuthorizationUrl()) << std::endl;
        // Run is given OpenBrowser to show the address, and the token grant it returns is handed
        // to Adopt to be kept with the account.
        const TTokenGrant grant = signIn.Run(OpenBrowser, {});
        TAccountTokens::Instance().Adopt(loc.AccountsFile, loc.OptionsFile, account, grant);
        std::cout << "Signed in." << std::endl;
        return 0;
    } catch (const EOAuth2Error& e) {
        return CliFailure(account.AccountName + ": " + e.what());
    }
}

int SignInCommand(const CliArgs& args) {
    if (args.size() != 2) return CliUsageError("account signin needs NAME");
    const DataLocations& loc = InitLocations();
    cAccounts accounts(loc.AccountsFile, loc.OptionsFile);
    if (!accounts.Exists(args[1])) return CliFailure("no account '" + args[1] + "'");
    // args[0] is "signin" and args[1] is the account name.
    const cAccount account = accounts.Read(args[1], false);
    if (!account.OAuth2SignIn) return CliFailure(args[1] + " signs in with a password");
    return SignInAccount(loc, account);
}
