// The OAuth2 access tokens of the accounts, for the runs and the account test: one token
// source per settings folder and account for the life of the process, so a token got for
// one fetch serves the next send until it nears its expiry. The refresh token is read
// from and kept in the accounts' keyring entries (or the accounts file).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "personal/OAuth2Tokens.h"
#include "personal/cAccounts.h"
#include "transport/HttpClient.h"

class TAccountTokens {
  public:
    // A new sign-in for `account` when its refresh token was refused; nullopt when the
    // user declined. Unset (the command line): no sign-in is started, the login fails
    // saying a new sign-in is needed.
    using TSignInAgain = std::function<std::optional<TTokenGrant>(const std::string& account,
                                                                  const TOAuth2Settings& settings)>;

    // The process's registry, over the real HTTP client (Http()).
    static TAccountTokens& Instance();
    // The real HTTP client under Instance(): the program gives it its pump.
    static CurlHttpClient& Http();
    // Tests: a registry of their own over `http` (not owned).
    explicit TAccountTokens(IHttpClient& http) : http_(http) {}

    void SetSignInAgain(TSignInAgain signInAgain) { signInAgain_ = std::move(signInAgain); }

    // The token source of `account` (its settings as read now). A source whose settings
    // are incomplete fails every login with the reason.
    IAccessTokenSource& For(const std::string& accountsFile, const std::string& optionsFile,
                            const cAccount& account);
    // After a sign-in: the refresh token kept, the access token used from now on.
    void Adopt(const std::string& accountsFile, const std::string& optionsFile,
               const cAccount& account, const TTokenGrant& grant);

  private:
    IHttpClient& http_;
    TSignInAgain signInAgain_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<IAccessTokenSource>> sources_;
};

// The token source of `account` from the process's registry, under the settings
// folder's accounts and options files.
IAccessTokenSource& AccountTokenSource(const cAccount& account);

// The question the program asks before a new sign-in when a refresh was refused.
std::string SignInAgainQuestion(const std::string& account);
