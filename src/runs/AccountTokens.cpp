/*
 * Keeps one token source per accounts file and account name for the life of the process, in a
 * registry built on first use over a function-local HTTP client. For reads the account's OAuth2
 * settings afresh on each call. Settings that cannot be completed make the entry a source whose
 * every AccessToken throws the reason. Usable settings reset an existing OAuth2 source, keeping
 * its tokens, or else create one that reads and writes the refresh token through a newly opened
 * cAccounts. Adopt goes through For, so a grant reaches the source later logins use.
 */
#include "runs/AccountTokens.h"

#include "app/Locations.h"
#include "personal/OAuth2Providers.h"

namespace {

// Fails every login with the reason the settings cannot be used.
class TUnusableTokens : public IAccessTokenSource {
  public:
    explicit TUnusableTokens(std::string why) : why_(std::move(why)) {}
    std::string AccessToken(bool) override { throw ETokenUnavailable(why_); }

  private:
    std::string why_;
};

// Only ASCII A to Z is lowered, over the file path and the name alike: ("a.ini", "Work") gives
// "a.ini\nwork", so "Work" and "WORK" in one file share a source.
std::string FoldedKey(const std::string& accountsFile, const std::string& account) {
    std::string key = accountsFile + '\n' + account;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

CurlHttpClient& TAccountTokens::Http() {
    static CurlHttpClient http;
    return http;
}

TAccountTokens& TAccountTokens::Instance() {
    static TAccountTokens tokens(Http());
    return tokens;
}

IAccessTokenSource& TAccountTokens::For(const std::string& accountsFile,
                                        const std::string& optionsFile, const cAccount& account) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<IAccessTokenSource>& source =
        sources_[FoldedKey(accountsFile, account.AccountName)];
    TOAuth2Settings settings;
    try {
        settings = CompleteOAuth2Settings(account.OAuth2, optionsFile, PackagerOAuth2ClientsFile());
    } catch (const EOAuth2Error& e) {
        source = std::make_unique<TUnusableTokens>(account.AccountName + ": " + e.what());
        return *source;
    }
    // An unusable source left by an earlier failure is no TOAuth2Tokens, so it is replaced here
    // once the settings complete.
    if (auto* tokens = dynamic_cast<TOAuth2Tokens*>(source.get())) {
        tokens->Reset(settings);
        return *tokens;
    }
    const std::string name = account.AccountName;
    TRefreshTokenStore store{
        [=] { return cAccounts(accountsFile, optionsFile).RefreshToken(name); },
        [=](const std::string& token) {
            cAccounts(accountsFile, optionsFile).SetRefreshToken(name, token);
        }};
    TOAuth2Tokens::TSignInAgain again;
    // The hook is looked at when the source is made: a source made while none was set never asks,
    // even after one is set, since a reused source only gets Reset with the settings.
    if (signInAgain_) {
        // The hook may be removed later (the program ends): then nobody is asked.
        again = [this, name, settings] {
            return signInAgain_ ? signInAgain_(name, settings) : std::nullopt;
        };
    }
    source = std::make_unique<TOAuth2Tokens>(name, settings, http_, store, again);
    return *source;
}

void TAccountTokens::Adopt(const std::string& accountsFile, const std::string& optionsFile,
                           const cAccount& account, const TTokenGrant& grant) {
    IAccessTokenSource& source = For(accountsFile, optionsFile, account);
    if (auto* tokens = dynamic_cast<TOAuth2Tokens*>(&source)) {
        tokens->Adopt(grant);
    } else if (!grant.RefreshToken.empty()) {
        cAccounts(accountsFile, optionsFile)
            .SetRefreshToken(account.AccountName, grant.RefreshToken);
    }
}

IAccessTokenSource& AccountTokenSource(const cAccount& account) {
    const DataLocations& where = Locations();
    return TAccountTokens::Instance().For(where.AccountsFile, where.OptionsFile, account);
}

std::string SignInAgainQuestion(const std::string& account) {
    return "The provider of " + account +
           " no longer takes its sign-in. Sign in again now, in your browser?";
}
