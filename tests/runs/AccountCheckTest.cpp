// The "Test" of an account against the real test servers: each way a test can end has
// its own step and its own plain sentence, with the server's reply where it gave one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "runs/AccountTest.h"
#include "support/TempDir.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/FixtureSupport.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

// The servers start once for the suite and are shared by every test: a POP3/IMAP server, an SMTP
// server with STARTTLS and its own login, and an implicit-TLS SMTP server used only for the
// certificate case.
class AccountCheckTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pop_ = new DovecotFixture;
        SmtpServerFixture::Options login;
        login.startTls = true;
        login.authUser = "sender";
        login.authPassword = "Smtp-Secret";
        smtp_ = new SmtpServerFixture(login);
        SmtpServerFixture::Options tls;
        tls.tls = true;
        smtps_ = new SmtpServerFixture(tls);
    }
    // Servers are deleted in the reverse order of their creation.
    static void TearDownTestSuite() {
        delete smtps_;
        delete smtp_;
        delete pop_;
    }

    // An account on the test servers with the right passwords and both servers' certificates
    // trusted: POP3 over TLS, SMTP with STARTTLS and its own login.
    cAccount GoodAccount() {
        // The CA file joins both servers' certificates, so both handshakes can verify against one
        // file.
        fixture::WriteFile(dir_.file("ca.pem"), fixture::ReadFile(pop_->CertFile()) +
                                                    fixture::ReadFile(smtp_->CertFile()));
        cAccount a;
        a.AccountName = "Test";
        a.POP3Server = a.SMTPServer = "127.0.0.1";
        a.POP3Port = std::to_string(pop_->Pop3sPort());
        a.POP3Security = 2;
        a.UserID = pop_->User();
        a.Password = pop_->Password();
        a.SMTPPort = std::to_string(smtp_->Port());
        a.SMTPSecurity = 1;
        a.SMTPAuth = true;
        a.SMTPUserID = "sender";
        a.SMTPPassword = "Smtp-Secret";
        a.TrustedCAFile = dir_.file("ca.pem");
        return a;
    }

    // The results come back with the incoming server first and SMTP second.
    static std::vector<TServerTestResult> Run(const cAccount& account) {
        TAccountTest test(account);
        test.TimeOut = 5000;
        return test.Run();
    }

    static DovecotFixture* pop_;
    static SmtpServerFixture* smtp_;
    static SmtpServerFixture* smtps_;
    TempDir dir_;
};

DovecotFixture* AccountCheckTest::pop_ = nullptr;
SmtpServerFixture* AccountCheckTest::smtp_ = nullptr;
SmtpServerFixture* AccountCheckTest::smtps_ = nullptr;

// "tester" is the POP3 fixture's user, and "sender" is the SMTP login set in SetUpTestSuite.
TEST_F(AccountCheckTest, GoodPasswordsLogInToBothServersOverTls) {
    const auto results = Run(GoodAccount());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Ok()) << results[0].Message;
    EXPECT_EQ(results[0].Message, "POP3 server 127.0.0.1:" + std::to_string(pop_->Pop3sPort()) +
                                      ": connected and logged in as \"tester\".");
    EXPECT_TRUE(results[1].Ok()) << results[1].Message;
    EXPECT_EQ(results[1].Message, "SMTP server 127.0.0.1:" + std::to_string(smtp_->Port()) +
                                      ": connected and logged in as \"sender\".");
}

// For IMAP the port is still taken from POP3Port, and the message names the server IMAP.
TEST_F(AccountCheckTest, AnImapAccountIsTestedOverImap) {
    cAccount a = GoodAccount();
    a.IncomingProtocol = TIncomingProtocol::Imap;
    a.POP3Port = std::to_string(pop_->ImapsPort());
    const auto results = Run(a);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Message, "IMAP server 127.0.0.1:" + std::to_string(pop_->ImapsPort()) +
                                      ": connected and logged in as \"tester\".");
    // (A refused login is left out: the server's penalty for it would slow the later tests
    // of the shared server past their time-out.)
}

// Each case changes one thing in a good account and checks, for both servers, the step that failed
// and part of its message.
TEST_F(AccountCheckTest, EachFailureNamesItsStepInPlainWords) {
    struct Case {
        const char* name;
        std::function<void(cAccount&)> change;
        TAccountTestStep pop3Step, smtpStep;
        std::string pop3Says, smtpSays;  // a part of each message
    };
    // A free port with nothing bound to it, so connecting is refused.
    const uint16_t nobody = fixture::FreeLocalPort();
    const std::vector<Case> cases = {
        {"wrong passwords", [](cAccount& a) { a.Password = a.SMTPPassword = "wrong"; },
         TAccountTestStep::Login, TAccountTestStep::Login,
         "refused the login of \"tester\". The server replied: \"-ERR [AUTH] Authentication "
         "failed.\"",
         "refused the login of \"sender\". The server replied: \"535"},
        {"POP3 login used for SMTP", [](cAccount& a) { a.SMTPUserID.clear(); },
         TAccountTestStep::None, TAccountTestStep::Login, "logged in", "login of \"tester\""},
        {"untrusted certificates",
         [&](cAccount& a) {
             a.TrustedCAFile.clear();
             a.SMTPPort = std::to_string(smtps_->Port());
             a.SMTPSecurity = 2;
         },
         TAccountTestStep::Certificate, TAccountTestStep::Certificate,
         "The secure connection to the POP3 server 127.0.0.1:" + std::to_string(pop_->Pop3sPort()) +
             " failed: The server's certificate is not trusted",
         "The server's certificate is not trusted"},
        {"nothing listening",
         [&](cAccount& a) { a.POP3Port = a.SMTPPort = std::to_string(nobody); },
         TAccountTestStep::Connection, TAccountTestStep::Connection,
         "Could not connect to the POP3 server 127.0.0.1:" + std::to_string(nobody) +
             ": nothing is listening there (connection refused).",
         "nothing is listening there"},
        {"unknown host", [](cAccount& a) { a.POP3Server = a.SMTPServer = "no-such-host.invalid"; },
         TAccountTestStep::Lookup, TAccountTestStep::Lookup,
         "The POP3 server \"no-such-host.invalid\" was not found: the name lookup failed.",
         "name lookup failed"},
        {"no servers", [](cAccount& a) { a.POP3Server = a.SMTPServer = " "; },
         TAccountTestStep::Settings, TAccountTestStep::Settings, "No POP3 server is set.",
         "No SMTP server is set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cAccount account = GoodAccount();
        // In "POP3 login used for SMTP" POP3 succeeds (step None), while SMTP falls back to the
        // POP3 user and is refused. In "no servers" a name of only a space counts as unset.
        c.change(account);
        const auto results = Run(account);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].FailedStep, c.pop3Step) << results[0].Message;
        EXPECT_NE(results[0].Message.find(c.pop3Says), std::string::npos) << results[0].Message;
        EXPECT_EQ(results[1].FailedStep, c.smtpStep) << results[1].Message;
        EXPECT_NE(results[1].Message.find(c.smtpSays), std::string::npos) << results[1].Message;
    }
}

TEST_F(AccountCheckTest, CancelEndsTheTestAsStopped) {
    // A listener that never greets: the test waits for the greeting until cancelled.
    fixture::ChildProcess silent;
    const uint16_t port = fixture::FreeLocalPort();
    // This Python listener accepts one connection and sleeps without ever sending a greeting.
    silent.Start({"/usr/bin/python3", "-c",
                  "import socket,time\ns=socket.socket()\n"
                  "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                  "s.bind(('127.0.0.1'," +
                      std::to_string(port) + "))\ns.listen()\nc=s.accept()\ntime.sleep(60)\n"},
                 dir_.file("silent.log"));
    // Waiting for the port stops the test from ending at the connection step before the listener
    // is up.
    ASSERT_TRUE(fixture::WaitForPort(port, std::chrono::seconds(10)));
    cAccount account = GoodAccount();
    account.POP3Port = std::to_string(port);
    account.POP3Security = 0;
    // With no SMTP server only the POP3 result matters.
    account.SMTPServer.clear();
    std::unique_ptr<TAccountTest> test;
    // The callback cancels on the first text it receives. It captures test by reference, so it
    // reaches the object made by make_unique.
    test = std::make_unique<TAccountTest>(account, [&](const std::string&) { test->Cancel(); });
    const auto results = test->Run();
    EXPECT_EQ(results[0].FailedStep, TAccountTestStep::Cancelled) << results[0].Message;
    EXPECT_EQ(results[0].Message, "The test of the POP3 server was stopped.");
}

}  // namespace
