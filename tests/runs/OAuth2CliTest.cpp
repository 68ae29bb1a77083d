// An account that signs in with OAuth2, end to end through postrider-cli: the sign-in with
// the browser played by the test, fetch and send against a Dovecot that checks every token
// with the local identity provider, the refresh token in the keyring and no token in any
// file or output; a refused refresh makes fetch say a new sign-in is needed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "app/AtomicFile.h"
#include "personal/PasswordStore.h"
#include "runs/RunsTestSupport.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/OAuthProviderFixture.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

using namespace std::chrono_literals;

struct CliResult {
    int code;
    std::string out;
};

class OAuth2Cli : public ::testing::Test {
  protected:
    OAuth2Cli() : server(ServerOptions(provider, smtp)) {}

    static DovecotFixture::Options ServerOptions(const OAuthProviderFixture& provider,
                                                 const SmtpServerFixture& smtp) {
        DovecotFixture::Options options;
        options.introspectionUrl = provider.IntrospectionUrl();
        options.relayPort = smtp.Port();
        return options;
    }

    void SetUp() override {
        if (DesktopKeyring() == nullptr) GTEST_SKIP() << "no keyring session";
        ::unsetenv("DISPLAY");  // no browser to start: the address is printed
        ::unsetenv("WAYLAND_DISPLAY");
        home.SetOption("Locations", "Mail", home.MailDir());
        home.SetOption("Locations", "Attachments", home.AttachmentsDir());
    }

    std::vector<std::string> CliArgv(const std::string& args) const {
        std::vector<std::string> argv = {"/bin/sh", "-c",
                                         std::string("exec '") + std::getenv("PR_CLI") +
                                             "' --home '" + home.Dir() + "' " + args + " 2>&1"};
        return argv;
    }
    CliResult Cli(const std::string& args) const {
        const std::string out = home.Dir() + "/cli.out";
        const std::string command = std::string("'") + std::getenv("PR_CLI") + "' --home '" +
                                    home.Dir() + "' " + args + " >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out)};
    }

    // account add --oauth2 with the printed address followed by the played browser.
    void AddAndSignIn(std::string& output) {
        fixture::ChildProcess cli;
        cli.Start(CliArgv("account add Token --email tester@example.org --pop3 127.0.0.1:" +
                          std::to_string(server.Pop3Port()) + " --smtp 127.0.0.1:" +
                          std::to_string(server.SubmissionPort()) + " --user " + server.User() +
                          " --oauth2 " + provider.Url("") + " --client-id " + provider.ClientId()),
                  home.Dir() + "/signin.log", true);
        std::string line;
        while (line.rfind("http", 0) != 0) {
            line = cli.ReadStdoutLine(20s);
            output += line + "\n";
        }
        const auto visit = OAuthProviderFixture::PlayBrowser(line);
        EXPECT_EQ(visit.status, 200);
        output += cli.ReadStdoutLine(20s);
        ASSERT_EQ(cli.WaitExit(20s), 0) << output;
    }

    // Every file under the settings folder and mail folders, as one text.
    std::string AllFiles() const {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Dir()))
            if (entry.is_regular_file()) all += ReadWholeFile(entry.path().string());
        return all;
    }

    OAuthProviderFixture provider;
    SmtpServerFixture smtp;
    DovecotFixture server;
    RunsHome home;
};

}  // namespace

TEST_F(OAuth2Cli, SignInFetchAndSendWithTheRefreshTokenOnlyInTheKeyring) {
    std::string output;
    AddAndSignIn(output);
    const TSecretKey key{std::filesystem::weakly_canonical(home.Dir()).string(), "Token",
                         "OAuth2RefreshToken"};
    ASSERT_TRUE(DesktopKeyring()->Lookup(key).has_value()) << output;

    server.AddMessage(TextMessage("with a token"));
    CliResult fetch = Cli("fetch --account Token");
    EXPECT_EQ(fetch.code, 0) << fetch.out;
    EXPECT_EQ(home.Subjects("Inbox"), std::vector<std::string>{"with a token"});
    provider.ExpireAccessTokens();  // the next login needs a fresh one: refreshed unasked
    home.Store("Unsent", OutgoingRecord("Token", "sent with a token", "you@example.org",
                                        "tester@example.org"));
    CliResult send = Cli("send");
    EXPECT_EQ(send.code, 0) << send.out;
    EXPECT_EQ(smtp.Received().size(), 1u) << send.out;

    const std::string files = AllFiles();
    for (const std::string& token : provider.IssuedTokens()) {
        EXPECT_EQ(files.find(token), std::string::npos);
        for (const std::string& out : {output, fetch.out, send.out})
            EXPECT_EQ(out.find(token), std::string::npos);
    }
    EXPECT_EQ(provider.Count("authorization_code"), 1);
}

TEST_F(OAuth2Cli, ARefusedRefreshMakesFetchSaySignInAgainWithoutABrowser) {
    std::string output;
    AddAndSignIn(output);
    provider.RevokeRefreshTokens();
    provider.ExpireAccessTokens();
    server.AddMessage(TextMessage("not fetched"));
    const CliResult fetch = Cli("fetch --account Token");
    EXPECT_NE(fetch.code, 0);
    EXPECT_NE(fetch.out.find("Token needs a new OAuth2 sign-in"), std::string::npos) << fetch.out;
    EXPECT_EQ(fetch.out.find("http://127.0.0.1"), std::string::npos);  // no sign-in started
    EXPECT_EQ(provider.Count("authorization_code"), 1);
    EXPECT_EQ(server.MessageCount(), 1u);
}
