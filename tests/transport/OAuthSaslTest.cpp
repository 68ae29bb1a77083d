// Logging in with OAuth2 access tokens over SASL against a real Dovecot (POP3 and its
// submission server relaying to the test SMTP server) that checks every token with the
// local identity provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestClients.h"
#include "transport/SaslOAuth.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/OAuthProviderFixture.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

// Hands out the given tokens in turn, the last one again when they run out; counts the
// renewals asked for.
class TokenList : public IAccessTokenSource {
  public:
    explicit TokenList(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}
    // Each call with `renew` set is counted. An empty list throws ETokenUnavailable carrying the
    // text that the login test expects as its error. The front token is removed only while more
    // than one remain, so {"a","b"} yields a, b, b, b and so on.
    std::string AccessToken(bool renew) override {
        if (renew) ++renewals;
        if (tokens_.empty()) throw ETokenUnavailable("Sign in again.");
        const std::string token = tokens_.front();
        if (tokens_.size() > 1) tokens_.erase(tokens_.begin());
        return token;
    }
    int renewals = 0;

  private:
    std::vector<std::string> tokens_;
};

// The provider, the SMTP server and Dovecot are started once for the whole suite. Dovecot is
// created last because it needs the provider's introspection URL and the SMTP relay port. Teardown
// deletes them in the reverse order.
class OAuthSasl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        provider_ = new OAuthProviderFixture();
        smtp_ = new SmtpServerFixture();
        DovecotFixture::Options options;
        options.introspectionUrl = provider_->IntrospectionUrl();
        options.relayPort = smtp_->Port();
        dovecot_ = new DovecotFixture(options);
    }
    static void TearDownTestSuite() {
        delete dovecot_;
        delete smtp_;
        delete provider_;
    }

    static OAuthProviderFixture* provider_;
    static SmtpServerFixture* smtp_;
    static DovecotFixture* dovecot_;
};
OAuthProviderFixture* OAuthSasl::provider_ = nullptr;
SmtpServerFixture* OAuthSasl::smtp_ = nullptr;
DovecotFixture* OAuthSasl::dovecot_ = nullptr;

struct LoginCase {
    const char* name;
    TOAuthMechanism mechanism;
    int tokenBytes;        // 600 bytes make a line longer than either protocol allows
    const char* authLine;  // what the log shows of the command
};

// The short tokens are expected to go out on the AUTH line itself, masked as "****". With 600-byte
// tokens, the AUTH line ends without an initial response, so the token is sent afterwards. Auto is
// expected to choose OAUTHBEARER.
const LoginCase kLogins[] = {
    {"xoauth2", TOAuthMechanism::XOAuth2, 24, "AUTH XOAUTH2 ****\r\n"},
    {"oauthbearer", TOAuthMechanism::OAuthBearer, 24, "AUTH OAUTHBEARER ****\r\n"},
    {"xoauth2_long", TOAuthMechanism::XOAuth2, 600, "AUTH XOAUTH2\r\n"},
    {"auto_long", TOAuthMechanism::Auto, 600, "AUTH OAUTHBEARER\r\n"},
};

}  // namespace

TEST_F(OAuthSasl, Pop3AndSmtpLogInWithATokenAndNeverLogIt) {
    for (const LoginCase& c : kLogins) {
        SCOPED_TRACE(c.name);
        // A fresh token is issued for each case. The same TokenList serves both POP3 and SMTP, and
        // a one-token list hands out that token again.
        const std::string token = provider_->IssueAccessToken(c.tokenBytes);
        TokenList tokens({token});
        PopClient pop(dovecot_->Pop3Port());
        pop.client.UserId = dovecot_->User();
        pop.client.OAuthTokens = &tokens;
        pop.client.OAuthMechanism = c.mechanism;
        ASSERT_TRUE(pop.client.Connect());
        EXPECT_TRUE(pop.client.Login()) << pop.log;
        EXPECT_TRUE(pop.client.Stat());
        pop.client.Quit();

        SmtpClient smtp(dovecot_->SubmissionPort());
        smtp.client.UseAuth = true;
        smtp.client.AuthUserId = dovecot_->User();
        smtp.client.OAuthTokens = &tokens;
        smtp.client.OAuthMechanism = c.mechanism;
        ASSERT_TRUE(smtp.client.Connect()) << smtp.log;
        EXPECT_TRUE(smtp.client.SendMail("tester@example.org", {"friend@example.org"},
                                         {"Subject: " + std::string(c.name), "", "hello"}));
        smtp.client.Quit();

        // Neither the raw token nor the first 40 characters of its Base64Line form may appear in
        // either log. This covers the encoded form that actually travels over the wire.
        for (const std::string& log : {pop.log, smtp.log}) {
            EXPECT_NE(log.find(c.authLine), std::string::npos) << log;
            EXPECT_EQ(log.find(token), std::string::npos);
            EXPECT_EQ(log.find(Base64Line(token).substr(0, 40)), std::string::npos);
        }
        EXPECT_EQ(tokens.renewals, 0);
    }
    // Each case relays exactly one mail through the submission server, so the SMTP fixture ends up
    // with one mail per login case.
    EXPECT_EQ(smtp_->Received().size(), std::size(kLogins));
}

TEST_F(OAuthSasl, ARefusedTokenIsRenewedOnceOnTheSameConnection) {
    const std::string good = provider_->IssueAccessToken();
    // The first token is refused. The client is expected to ask for a renewal once and succeed
    // with `good` without reconnecting.
    TokenList tokens({good + "tampered", good});
    PopClient pop(dovecot_->Pop3Port());
    pop.client.UserId = dovecot_->User();
    pop.client.OAuthTokens = &tokens;
    ASSERT_TRUE(pop.client.Connect());
    EXPECT_TRUE(pop.client.Login()) << pop.log;
    EXPECT_EQ(tokens.renewals, 1);
    pop.client.Quit();

    // SMTP gets a list of its own so that it also starts on the tampered token. With UseAuth set,
    // the renewal happens inside Connect, because authentication runs there.
    TokenList smtpTokens({good + "tampered", good});
    SmtpClient smtp(dovecot_->SubmissionPort());
    smtp.client.UseAuth = true;
    smtp.client.AuthUserId = dovecot_->User();
    smtp.client.OAuthTokens = &smtpTokens;
    EXPECT_TRUE(smtp.client.Connect()) << smtp.log;
    EXPECT_EQ(smtpTokens.renewals, 1);
    smtp.client.Quit();
}

TEST_F(OAuthSasl, ATamperedTokenIsRefusedAfterTheDummyAnswerAndTheLoginFails) {
    struct Case {
        TOAuthMechanism mechanism;
        const char* dummy;  // the line after the error continuation, as logged
    };
    for (const Case& c : {Case{TOAuthMechanism::OAuthBearer, "> AQ==\r\n"},
                          Case{TOAuthMechanism::XOAuth2, "> \r\n"}}) {
        // The list holds only a tampered token, so the single renewal returns the same bad token
        // again. The login fails after exactly one renewal, and the same list then goes on to the
        // SMTP attempt.
        TokenList tokens({provider_->IssueAccessToken() + "x"});
        PopClient pop(dovecot_->Pop3Port());
        pop.client.UserId = dovecot_->User();
        pop.client.OAuthTokens = &tokens;
        pop.client.OAuthMechanism = c.mechanism;
        ASSERT_TRUE(pop.client.Connect());
        EXPECT_FALSE(pop.client.Login());
        ASSERT_EQ(pop.errors.size(), 1u) << pop.log;
        // POP3 reports the refusal as 2001, the same code as a wrong password in the POP3 tests,
        // while SMTP reports 535. Both logs must show the mechanism's answer to the error
        // continuation.
        EXPECT_EQ(pop.errors[0].code, 2001);
        EXPECT_NE(pop.log.find(c.dummy), std::string::npos) << pop.log;
        EXPECT_EQ(tokens.renewals, 1);

        SmtpClient smtp(dovecot_->SubmissionPort());
        smtp.client.UseAuth = true;
        smtp.client.AuthUserId = dovecot_->User();
        smtp.client.OAuthTokens = &tokens;
        smtp.client.OAuthMechanism = c.mechanism;
        EXPECT_FALSE(smtp.client.Connect());
        ASSERT_EQ(smtp.errors.size(), 1u) << smtp.log;
        EXPECT_EQ(smtp.errors[0].code, 535);
        EXPECT_NE(smtp.log.find(c.dummy), std::string::npos) << smtp.log;
    }
}

// The empty list throws on the first request. Login fails with the source's text as its only
// error, and no AUTH command is ever written.
TEST_F(OAuthSasl, NoTokenToHaveFailsTheLoginWithTheSourcesText) {
    TokenList none({});
    PopClient pop(dovecot_->Pop3Port());
    pop.client.UserId = dovecot_->User();
    pop.client.OAuthTokens = &none;
    ASSERT_TRUE(pop.client.Connect());
    EXPECT_FALSE(pop.client.Login());
    ASSERT_EQ(pop.errors.size(), 1u);
    EXPECT_EQ(pop.errors[0].text, "Sign in again.");
    EXPECT_EQ(pop.log.find("> AUTH"), std::string::npos);
}
