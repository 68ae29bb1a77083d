/*
 * Builds the browser address for a PKCE sign-in and performs the token endpoint's grants.
 * MakeAuthorizationRequest draws a random state and verifier and puts only the verifier's S256
 * challenge in the address. The same TAuthorizationRequest must then go to
 * ExchangeAuthorizationCode, which sends back the verifier and the identical redirect URI. Code
 * exchange and refresh both go through AskTokenEndpoint, which posts a form, turns transport
 * failures and refusals into EOAuth2Error (flagging invalid_grant) and turns expires_in into an
 * absolute expiry. DiscoverOAuth2Issuer fills in only the two endpoint addresses, from an issuer's
 * metadata documents.
 */
#include "personal/OAuth2Flow.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>

namespace {

// Used for both the token requests and the discovery fetches: 20 seconds.
constexpr int kTokenTimeoutMs = 20000;
// Assumed lifetime when the answer carries no integer expires_in: one hour.
constexpr int kDefaultLifetimeSeconds = 3600;

nlohmann::json ParsedBody(const HttpResponse& response) {
    // Parsing without exceptions: a malformed body or a non-object JSON value becomes an empty
    // object, so every Field lookup on it simply yields an empty string.
    nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    return body.is_object() ? body : nlohmann::json::object();
}

std::string Field(const nlohmann::json& body, const char* name) {
    const auto found = body.find(name);
    // A missing member and a non-string member both give "", so a numeric access_token counts as
    // absent.
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// One grant at the token endpoint (client_secret_post when the client has a secret).
TTokenGrant AskTokenEndpoint(IHttpClient& http, const TOAuth2Settings& settings,
                             std::vector<std::pair<std::string, std::string>> fields) {
    // Client fields go after the grant's own fields, and the secret is sent only when one is
    // configured.
    fields.emplace_back("client_id", settings.ClientId);
    if (!settings.ClientSecret.empty()) fields.emplace_back("client_secret", settings.ClientSecret);
    HttpRequest request;
    request.url = settings.TokenUrl;
    request.method = "POST";
    request.body = FormEncode(fields);
    request.headers = {{"Accept", "application/json"}};
    request.timeoutMs = kTokenTimeoutMs;
    HttpResponse response;
    try {
        response = http.Send(request);
    } catch (const EHttpError& e) {
        // A transport failure never sets SignInNeeded, so TOAuth2Tokens::Refresh reports it
        // without discarding the stored refresh token.
        throw EOAuth2Error(std::string("The sign-in provider could not be reached: ") + e.what());
    }
    const nlohmann::json body = ParsedBody(response);
    const std::string error = Field(body, "error");
    // A 200 that carries an error member or lacks access_token is also treated as a refusal.
    if (response.status != 200 || !error.empty() || Field(body, "access_token").empty()) {
        // Example: status 400 with error "invalid_grant" and error_description "expired" gives
        // "The sign-in provider refused: invalid_grant (expired)" with SignInNeeded set. A 500
        // with an unparsable body gives "... refused: HTTP 500".
        const std::string why = error.empty() ? "HTTP " + std::to_string(response.status) : error;
        const std::string detail = Field(body, "error_description");
        throw EOAuth2Error(
            "The sign-in provider refused: " + why + (detail.empty() ? "" : " (" + detail + ")"),
            error == "invalid_grant");
    }
    TTokenGrant grant;
    grant.AccessToken = Field(body, "access_token");
    // Empty when the answer holds no refresh_token. Callers decide what that means: Adopt keeps
    // the stored one, while TOAuth2SignIn::Run rejects it.
    grant.RefreshToken = Field(body, "refresh_token");
    const auto lifetime = body.find("expires_in");
    // expires_in must be a JSON integer. A string or fractional value falls back to 3600;
    // expires_in 3599 gives now plus 3599 s.
    const long long seconds = lifetime != body.end() && lifetime->is_number_integer()
                                  ? lifetime->get<long long>()
                                  : kDefaultLifetimeSeconds;
    // Measured after the answer arrived, so the expiry is slightly later than the provider's own
    // clock. TOAuth2Tokens renews 60 s before it.
    grant.ExpiresAt = std::chrono::system_clock::now() + std::chrono::seconds(seconds);
    return grant;
}

}  // namespace

std::string Base64Url(std::string_view bytes) {
    // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a NUL terminator, hence
    // the extra byte. Example: 16 bytes need 24 characters and 25 bytes of buffer.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    // n excludes the NUL terminator. Empty input yields n = 0 and an empty result.
    out.resize(static_cast<size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    // Maps the standard alphabet to the URL-safe one after the padding is stripped. Example: 32
    // bytes give 44 characters, one of them '=', so 43 remain.
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

std::string RandomUrlToken(std::size_t bytes) {
    std::string raw(bytes, '\0');
    // The size is cast to int for RAND_bytes. Any failure to fill the buffer throws rather than
    // returning a predictable token.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw EOAuth2Error("The system gave no random numbers for the sign-in.");
    return Base64Url(raw);
}

std::string PkceChallenge(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // Hashes the verifier's Base64url text, not the random bytes behind it: the provider checks
    // the challenge against the verifier string sent at exchange.
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

TAuthorizationRequest MakeAuthorizationRequest(const TOAuth2Settings& settings,
                                               const std::string& redirectUri,
                                               const std::string& loginHint) {
    TAuthorizationRequest r;
    // 16 random bytes encode to a 22-character state that the redirect must echo back.
    r.State = RandomUrlToken(16);
    r.Verifier = RandomUrlToken(32);  // 43 characters, as RFC 7636 4.1 asks at least
    r.RedirectUri = redirectUri;
    // The verifier itself stays in r and never appears in the address; only its challenge does.
    std::vector<std::pair<std::string, std::string>> query = {
        {"response_type", "code"},
        {"client_id", settings.ClientId},
        {"redirect_uri", redirectUri},
        {"scope", settings.Scopes},
        {"state", r.State},
        {"code_challenge", PkceChallenge(r.Verifier)},
        {"code_challenge_method", "S256"},
    };
    if (!loginHint.empty()) query.emplace_back("login_hint", loginHint);
    // An authorization address that already has a query gets the parameters joined with '&'. For
    // example, ".../auth?prompt=consent" becomes ".../auth?prompt=consent&response_type=code&...".
    const char joiner = settings.AuthorizationUrl.find('?') == std::string::npos ? '?' : '&';
    r.Url = settings.AuthorizationUrl + joiner + FormEncode(query);
    return r;
}

TTokenGrant ExchangeAuthorizationCode(IHttpClient& http, const TOAuth2Settings& settings,
                                      const TAuthorizationRequest& request,
                                      const std::string& code) {
    // The redirect URI and verifier come from the same request that built the address, since the
    // token endpoint compares both with what it saw at authorization.
    return AskTokenEndpoint(http, settings,
                            {{"grant_type", "authorization_code"},
                             {"code", code},
                             {"redirect_uri", request.RedirectUri},
                             {"code_verifier", request.Verifier}});
}

TTokenGrant RefreshAccessToken(IHttpClient& http, const TOAuth2Settings& settings,
                               const std::string& refreshToken) {
    // Asks for no scope. The answer may omit refresh_token, leaving grant.RefreshToken empty.
    return AskTokenEndpoint(http, settings,
                            {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}});
}

TOAuth2Settings DiscoverOAuth2Issuer(IHttpClient& http, const std::string& issuer) {
    std::string base = issuer;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The OAuth metadata path is tried first, then the OpenID configuration path.
    for (const char* path :
         {"/.well-known/oauth-authorization-server", "/.well-known/openid-configuration"}) {
        HttpRequest request;
        request.url = base + path;
        request.timeoutMs = kTokenTimeoutMs;
        try {
            const HttpResponse response = http.Send(request);
            const nlohmann::json body = ParsedBody(response);
            TOAuth2Settings s;
            s.AuthorizationUrl = Field(body, "authorization_endpoint");
            s.TokenUrl = Field(body, "token_endpoint");
            // A non-200 status or a missing endpoint moves on to the next path. The returned
            // settings hold only the two addresses; client id, scopes and mechanism stay empty for
            // CompleteOAuth2Settings to check.
            if (response.status == 200 && !s.AuthorizationUrl.empty() && !s.TokenUrl.empty())
                return s;
        } catch (const EHttpError&) {
            // the other document may still answer
        }
    }
    // Reached when neither document gave both endpoints, including when both requests failed in
    // transport.
    throw EOAuth2Error("\"" + issuer + "\" publishes no OAuth2 endpoints.");
}
