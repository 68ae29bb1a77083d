// The OAuth2 sign-in against a local identity provider, the browser played by the test:
// the whole flow, the redirects that are refused, stop and time-out, and the access tokens
// renewed from the refresh token.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

#include "personal/OAuth2SignIn.h"
#include "personal/OAuth2Tokens.h"
#include "transport/fixtures/OAuthProviderFixture.h"

namespace {

using namespace std::chrono_literals;

// One provider serves the whole suite, created before the first test and deleted after the last,
// so its counters keep growing across tests and are compared before and after.
class OAuth2SignIn : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { provider_ = new OAuthProviderFixture(); }
    static void TearDownTestSuite() { delete provider_; }

    // Endpoints come from the provider's discovery document; client id and scope are set
    // afterwards.
    TOAuth2Settings Settings() const {
        TOAuth2Settings s = DiscoverOAuth2Issuer(http_, provider_->Url(""));
        s.ClientId = provider_->ClientId();
        s.Scopes = "mail";
        return s;
    }

    // Runs a sign-in whose browser is played by `browse` (on a thread of its own, as the
    // user's browser is another program); the visit and the grant, or the error's text.
    struct Outcome {
        OAuthProviderFixture::BrowserVisit visit;
        std::optional<TTokenGrant> grant;
        std::string error;
    };
    Outcome SignIn(const std::function<OAuthProviderFixture::BrowserVisit(std::string)>& browse,
                   std::chrono::milliseconds timeout = 10s) {
        // The open-browser callback starts browse on its own thread and returns true at once, so
        // Run goes on to wait for the redirect. With no browse nothing visits the page, and only
        // the timeout or Stop ends Run.
        TOAuth2SignIn signIn(http_, Settings(), "tester@example.org");
        std::future<OAuthProviderFixture::BrowserVisit> browser;
        Outcome outcome;
        try {
            outcome.grant = signIn.Run(
                [&](const std::string& url) {
                    if (browse) browser = std::async(std::launch::async, browse, url);
                    return true;
                },
                {}, timeout);
        } catch (const EOAuth2Error& e) {
            outcome.error = e.what();
        }
        // The browser's future is read after Run has returned or thrown, so the status of a
        // refused visit is collected too.
        if (browser.valid()) outcome.visit = browser.get();
        return outcome;
    }

    static OAuthProviderFixture* provider_;
    // Mutable so the const Settings can use it for discovery.
    mutable CurlHttpClient http_;
};
OAuthProviderFixture* OAuth2SignIn::provider_ = nullptr;

// Returns the value after the first name= up to the next & or the end, still percent-encoded: for
// x?a=1&b=2 and a, it gives 1. An absent name gives an empty string.
std::string Param(const std::string& url, const std::string& name) {
    const size_t at = url.find(name + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

}  // namespace

TEST_F(OAuth2SignIn, TheBrowserFlowGivesTokensAndTheListenerStops) {
    std::string address;
    const Outcome outcome = SignIn([&](std::string url) {
        address = url;
        return OAuthProviderFixture::PlayBrowser(url);
    });
    ASSERT_TRUE(outcome.grant) << outcome.error;
    EXPECT_FALSE(outcome.grant->AccessToken.empty());
    EXPECT_FALSE(outcome.grant->RefreshToken.empty());
    EXPECT_EQ(outcome.visit.status, 200);
    EXPECT_NE(outcome.visit.page.find("You can close this window."), std::string::npos);
    EXPECT_EQ(Param(address, "code_challenge_method"), "S256");
    EXPECT_EQ(Param(address, "redirect_uri").substr(0, 25), "http%3A%2F%2F127.0.0.1%3A");
    EXPECT_EQ(Param(address, "login_hint"), "tester%40example.org");
    // One redirect only: the listener is gone.
    const std::string encoded = Param(address, "redirect_uri");
    // The port is what lies between that prefix and the encoded slash.
    const std::string port = encoded.substr(25, encoded.find("%2F", 25) - 25);
    const std::string redirect =
        "http://127.0.0.1:" + port + "/?code=x&state=" + Param(address, "state");
    EXPECT_EQ(
        OAuthProviderFixture::PlayBrowser(address, [&](std::string) { return redirect; }).status,
        0);
}

// Each case spoils the redirect differently: the state changed, the state dropped, or a different
// host given with the redirect left as is. All end with the same error and a 400 page, and the
// unchanged authorization_code count shows no code was exchanged.
TEST_F(OAuth2SignIn, ARedirectNotOfThisSignInIsRefused) {
    struct Case {
        const char* name;
        std::function<std::string(std::string)> rewrite;
        std::string host;
    };
    const auto otherState = [](std::string redirect) {
        // Overwrites the four characters after state= with XXXX.
        return redirect.replace(redirect.find("state=") + 6, 4, "XXXX");
    };
    const Case cases[] = {
        {"wrong state", otherState, ""},
        {"no state", [](std::string r) { return r.substr(0, r.find("&state=")); }, ""},
        {"other port", {}, "127.0.0.1:1"},
    };
    const int exchanges = provider_->Count("authorization_code");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = SignIn([&](std::string url) {
            return OAuthProviderFixture::PlayBrowser(url, c.rewrite, c.host);
        });
        EXPECT_FALSE(outcome.grant);
        EXPECT_NE(outcome.error.find("did not come from this sign-in"), std::string::npos)
            << outcome.error;
        EXPECT_EQ(outcome.visit.status, 400);
    }
    EXPECT_EQ(provider_->Count("authorization_code"), exchanges);
}

TEST_F(OAuth2SignIn, StopAndTimeOutEndTheWait) {
    // With no browser and a 300 ms limit, the wait ends in a timeout error.
    EXPECT_NE(SignIn({}, 300ms).error.find("timed out"), std::string::npos);
    TOAuth2SignIn signIn(http_, Settings(), "");
    try {
        // Stop, called from the second callback while Run waits, makes Run throw the stopped error
        // instead of returning.
        signIn.Run({}, [&] { signIn.Stop(); });
        ADD_FAILURE() << "the sign-in went on after Stop";
    } catch (const EOAuth2Error& e) {
        EXPECT_STREQ(e.what(), "The sign-in was stopped.");
    }
}

// The grant is made to expire in 10 seconds. The first AccessToken refreshes it early, the next
// reuses it, and a true argument forces another refresh. Once refresh tokens are revoked, three
// calls each throw but ask for a new sign-in only once.
TEST_F(OAuth2SignIn, AccessTokensAreRenewedBeforeExpiryAndARefusedRefreshAsksOnce) {
    const Outcome first =
        SignIn([](std::string url) { return OAuthProviderFixture::PlayBrowser(url); });
    ASSERT_TRUE(first.grant) << first.error;
    std::string kept = first.grant->RefreshToken;
    int asked = 0;
    // The pair reads and stores the refresh token, here held in kept; the last callback stands for
    // a new interactive sign-in.
    TOAuth2Tokens tokens("Work", Settings(), http_,
                         {[&] { return kept; }, [&](const std::string& t) { kept = t; }},
                         [&]() -> std::optional<TTokenGrant> {
                             ++asked;
                             return std::nullopt;  // the user declines
                         });
    TTokenGrant nearlyExpired = *first.grant;
    nearlyExpired.ExpiresAt = std::chrono::system_clock::now() + 10s;
    tokens.Adopt(nearlyExpired);
    const int refreshes = provider_->Count("refresh_token");
    const std::string renewed = tokens.AccessToken(false);
    EXPECT_NE(renewed, first.grant->AccessToken);
    EXPECT_EQ(tokens.AccessToken(false), renewed);  // in memory while it lives
    EXPECT_EQ(provider_->Count("refresh_token"), refreshes + 1);
    EXPECT_NE(tokens.AccessToken(true), renewed);  // a server refused it
    EXPECT_EQ(provider_->Count("refresh_token"), refreshes + 2);

    provider_->RevokeRefreshTokens();
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            tokens.AccessToken(true);
            ADD_FAILURE() << "a token came from a revoked refresh token";
        } catch (const ETokenUnavailable& e) {
            EXPECT_NE(std::string(e.what()).find("Work needs a new OAuth2 sign-in"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(kept, "");  // the refused refresh token is not kept
}
