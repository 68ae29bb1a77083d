/*
 * Maps TOAuth2Settings to and from an account's section of the accounts file and completes them
 * before use. CompleteOAuth2Settings fills empty addresses, scopes, client and mechanism from the
 * provider row and the configured registrations. It then requires both endpoints, https or
 * loopback addresses, and a client id, which TOAuth2SignIn and TOAuth2Tokens expect.
 * HasOAuth2Client and OAuth2ClientIdSentence answer the account window without throwing.
 */
#include "personal/OAuth2Settings.h"

#include "app/IniFile.h"
#include "personal/OAuth2Providers.h"
#include "personal/SectionNames.h"

namespace {

// Only 1 and 2 are recognized; 0, a missing key and any other number read as Auto. MechanismToInt
// writes the same three codes back.
TOAuthMechanism MechanismFromInt(long long value) {
    if (value == 1) return TOAuthMechanism::XOAuth2;
    if (value == 2) return TOAuthMechanism::OAuthBearer;
    return TOAuthMechanism::Auto;
}

int MechanismToInt(TOAuthMechanism mechanism) {
    if (mechanism == TOAuthMechanism::XOAuth2) return 1;
    return mechanism == TOAuthMechanism::OAuthBearer ? 2 : 0;
}

void FillFrom(std::string& field, const std::string& value) {
    // Only an empty field is filled, so a value set on the account wins over the provider row's.
    if (field.empty()) field = value;
}

// Tokens and codes travel only over https, or plain http to this machine's loopback.
void RequireSafeUrl(const std::string& url) {
    if (url.starts_with("https://")) return;
    for (const char* loopback : {"http://127.0.0.1:", "http://127.0.0.1/", "http://[::1]",
                                 "http://localhost:", "http://localhost/"}) {
        if (url.starts_with(loopback)) return;
    }
    throw EOAuth2Error("The OAuth2 address \"" + url + "\" is not https.");
}

}  // namespace

// The account name is the section, and every text key defaults to empty, meaning "take it from the
// row or the configured client" on completion.
TOAuth2Settings ReadOAuth2Settings(const IniFile& ini, const std::string& account) {
    auto text = [&](const char* key) { return ini.ReadString(account, key, ""); };
    TOAuth2Settings s;
    s.Provider = text("OAuth2Provider");
    s.AuthorizationUrl = text("OAuth2AuthorizationURL");
    s.TokenUrl = text("OAuth2TokenURL");
    s.ClientId = text("OAuth2ClientID");
    s.ClientSecret = text("OAuth2ClientSecret");
    s.Scopes = text("OAuth2Scopes");
    s.Mechanism = MechanismFromInt(ini.ReadInteger(account, "OAuth2Mechanism", 0));
    return s;
}

void WriteOAuth2Settings(IniFile& ini, const std::string& account, const TOAuth2Settings& s) {
    auto text = [&](const char* key, const std::string& value) {
        // Each call writes all seven keys, empty fields included, after passing the text values
        // through SingleLine and KeepEnds.
        ini.WriteString(account, key, KeepEnds(SingleLine(value)));
    };
    text("OAuth2Provider", s.Provider);
    text("OAuth2AuthorizationURL", s.AuthorizationUrl);
    text("OAuth2TokenURL", s.TokenUrl);
    text("OAuth2ClientID", s.ClientId);
    text("OAuth2ClientSecret", s.ClientSecret);
    text("OAuth2Scopes", s.Scopes);
    ini.WriteInteger(account, "OAuth2Mechanism", MechanismToInt(s.Mechanism));
}

TOAuth2Settings CompleteOAuth2Settings(const TOAuth2Settings& settings,
                                       const std::string& optionsFile,
                                       const std::string& packagerFile) {
    TOAuth2Settings s = settings;
    // Without a provider row, the settings must already carry both addresses and a client id of
    // their own, as checked below.
    if (!s.Provider.empty()) {
        const TOAuth2Provider* row = FindOAuth2Provider(s.Provider);
        // An unknown row name throws instead of falling back to the account's own addresses.
        if (!row) throw EOAuth2Error("\"" + s.Provider + "\" is not a known OAuth2 provider.");
        FillFrom(s.AuthorizationUrl, row->AuthorizationUrl);
        FillFrom(s.TokenUrl, row->TokenUrl);
        FillFrom(s.Scopes, row->Scopes);
        // The addresses are checked before any client lookup, and again below on the common path
        // that also covers settings without a row.
        RequireSafeUrl(s.AuthorizationUrl);
        RequireSafeUrl(s.TokenUrl);
        // The client is looked up only when the account has no id. Its secret then fills only an
        // empty one: an account with a secret but no id keeps its own secret next to the
        // configured id.
        if (s.ClientId.empty()) {
            const TOAuth2Client client =
                ConfiguredOAuth2Client(row->Name, optionsFile, packagerFile);
            s.ClientId = client.Id;
            FillFrom(s.ClientSecret, client.Secret);
        }
        // The row's mechanism may itself be Auto, which is left for the SASL code.
        if (s.Mechanism == TOAuthMechanism::Auto) s.Mechanism = row->Mechanism;
    }
    // Reached for a provider row only if a row had an empty address; this mainly catches issuer
    // settings without discovery results.
    if (s.AuthorizationUrl.empty() || s.TokenUrl.empty())
        throw EOAuth2Error("The OAuth2 sign-in has no authorization or token address.");
    RequireSafeUrl(s.AuthorizationUrl);
    RequireSafeUrl(s.TokenUrl);
    if (s.ClientId.empty())
        throw EOAuth2Error("The OAuth2 sign-in has no client id: enter one in the account.");
    return s;
}

bool HasOAuth2Client(const TOAuth2Settings& settings, const std::string& optionsFile,
                     const std::string& packagerFile) {
    // An account's own id suffices even without a provider. An empty or unknown provider name
    // gives false.
    if (!settings.ClientId.empty()) return true;
    const TOAuth2Provider* row = FindOAuth2Provider(settings.Provider);
    return row && !ConfiguredOAuth2Client(row->Name, optionsFile, packagerFile).Id.empty();
}

std::string OAuth2ClientIdSentence(const TOAuth2Settings& settings) {
    // Settings whose provider names no row get the general sentence below.
    if (const TOAuth2Provider* row = FindOAuth2Provider(settings.Provider))
        return OAuth2ClientIdNote(*row);
    return "Signing in with this provider needs a client id, registered with the provider for "
           "a desktop app with a loopback redirect and entered here; an app password also "
           "works, with the password sign-in, where the provider allows it.";
}
