// The SMTP client against a real SMTP server on 127.0.0.1 that stores what it accepts.
#include <gtest/gtest.h>

#include "TestClients.h"
#include "mime/TZavMsg.h"
#include "transport/TransportError.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

// The lines go out as given: per kStored, "..hidden" is stored as ".hidden", and the UTF-8 é bytes
// make the body 8-bit.
const std::vector<std::string> kLines = {"From: ann@example.org",
                                         "To: bob@example.org",
                                         "CC: carl@example.org",
                                         "Subject: Hello",
                                         "",
                                         "..hidden",
                                         "body \xC3\xA9t\xC3\xA9"};
// What the server stores: dots unstuffed, every line ended, and the empty line the
// terminator sequence adds.
const std::string kStored =
    "From: ann@example.org\r\nTo: bob@example.org\r\nCC: carl@example.org\r\n"
    "Subject: Hello\r\n\r\n.hidden\r\nbody \xC3\xA9t\xC3\xA9\r\n\r\n";
// The empty entry is passed over, so the server records three recipients. dora appears in no
// header line of kLines, so it acts as a Bcc.
const std::vector<std::string> kRecipients = {"bob@example.org", "", "carl@example.org",
                                              "dora@example.org"};

// An ASSERT inside a void helper returns only from the helper. When the connect fails, the calling
// test carries on and fails on later checks; the message adds the fixture's log.
void Connect(SmtpClient& smtp, const SmtpServerFixture& server) {
    ASSERT_TRUE(smtp.client.Connect()) << smtp.errors.at(0).text << "\n" << server.Log();
}

}  // namespace

TEST(SmtpServer, ToCcAndBccGoInOneTransactionAndBccInNoHeader) {
    SmtpServerFixture server;
    // By name: "localhost" may resolve to ::1 first, where nobody listens.
    SmtpClient smtp(server.Port(), TransportSecurity::None, "localhost");
    Connect(smtp, server);
    // The fixture advertises 8BITMIME. The log check below shows that the client then adds
    // BODY=8BITMIME to MAIL FROM.
    EXPECT_TRUE(smtp.client.Offers8BitMime());
    EXPECT_TRUE(smtp.client.SendMail("ann@example.org", kRecipients, kLines));
    EXPECT_FALSE(smtp.client.ErrorFlag());
    // Only the last progress value is checked: 100 once all data went out.
    EXPECT_EQ(smtp.progress.back(), 100);
    smtp.client.Quit();
    auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mailFrom, "ann@example.org");
    EXPECT_EQ(received[0].rcptTos, (std::vector<std::string>{"bob@example.org", "carl@example.org",
                                                             "dora@example.org"}));
    EXPECT_EQ(received[0].data, kStored);
    // dora appears only in the envelope, never in the stored data.
    EXPECT_EQ(received[0].data.find("dora"), std::string::npos);
    EXPECT_NE(smtp.log.find("MAIL FROM:<ann@example.org> BODY=8BITMIME\r\n"), std::string::npos);
    EXPECT_TRUE(smtp.errors.empty());
}

TEST(SmtpServer, AMessageIsWrittenDatedAndSentToEveryAddressOfItsLists) {
    SmtpServerFixture server;
    SmtpClient smtp(server.Port());
    Connect(smtp, server);
    TZavMsg message;
    message.From = "Ann <ann@example.org>";
    message.SendTo = "Bob <Bob@Example.ORG>, ";
    message.CC = "carl@example.org";
    message.BCC = "dora@example.org";
    message.Subject = "Hi";
    message.Text = {"caf\xC3\xA9", ".dot"};
    ASSERT_TRUE(smtp.client.SendMail(message));
    auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mailFrom, "ann@example.org");
    EXPECT_EQ(received[0].rcptTos, (std::vector<std::string>{"bob@example.org", "carl@example.org",
                                                             "dora@example.org"}));
    const std::string& data = received[0].data;
    // message.Date is read after SendMail, so the header the client wrote must match the value
    // left in the message.
    EXPECT_NE(data.find("\r\nDate: " + message.Date + "\r\n"), std::string::npos);
    EXPECT_NE(data.find("\r\nCC: carl@example.org\r\n"), std::string::npos) << data;
    EXPECT_EQ(data.find("dora"), std::string::npos) << data;
    // The server offers 8BITMIME, so the text goes as it is; the dot arrives unstuffed.
    EXPECT_NE(data.find("\r\n\r\ncaf\xC3\xA9\r\n.dot\r\n"), std::string::npos) << data;
}

TEST(SmtpServer, ARefusedRecipientFailsTheWholeMessage) {
    SmtpServerFixture::Options options;
    options.refusedRecipients = {"carl@example.org"};
    SmtpServerFixture server(options);
    SmtpClient smtp(server.Port());
    Connect(smtp, server);
    // carl is refused at RCPT time. The whole send fails with the server's 550 and the connection
    // is closed.
    EXPECT_FALSE(smtp.client.SendMail("ann@example.org", kRecipients, kLines));
    EXPECT_TRUE(smtp.client.ErrorFlag());
    EXPECT_FALSE(smtp.client.Connected());
    ASSERT_EQ(smtp.errors.size(), 1u);
    EXPECT_EQ(smtp.errors[0].code, 550);
    // The error text is the server's reply without its numeric code.
    EXPECT_EQ(smtp.errors[0].text, "5.1.1 <carl@example.org>: Recipient address rejected");
    // Nothing is stored, because the refusal ends the transaction before any data.
    EXPECT_TRUE(server.Received().empty()) << "nobody may receive it twice on the next run";
}

TEST(SmtpServer, AuthenticatesAndNeverLogsTheSecret) {
    SmtpServerFixture::Options options;
    options.authUser = "ann";
    options.authPassword = "S3cret!";
    SmtpServerFixture server(options);
    struct Case {
        bool useAuth;
        std::string password;
        int error;  // 0: sent
    };
    // Three cases: the right password sends, a wrong one gets 535, and no AUTH gets 530. Only the
    // first case stores a message, which is why exactly one is counted at the end.
    for (const Case& c :
         {Case{true, "S3cret!", 0}, Case{true, "wrong", 535}, Case{false, "", 530}}) {
        SCOPED_TRACE(c.password + (c.useAuth ? " with AUTH" : " without AUTH"));
        SmtpClient smtp(server.Port());
        smtp.client.UseAuth = c.useAuth;
        smtp.client.AuthUserId = "ann";
        smtp.client.AuthPassword = c.password;
        bool connected = smtp.client.Connect();
        bool sent = connected && smtp.client.SendMail("ann@example.org", kRecipients, kLines);
        EXPECT_EQ(sent, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(smtp.errors.at(0).code, c.error);
        }
        if (c.useAuth) {
            // The client logs the AUTH PLAIN argument as "****".
            EXPECT_NE(smtp.log.find("> AUTH PLAIN ****\r\n"), std::string::npos);
        }
        if (!c.password.empty()) {
            EXPECT_EQ(smtp.log.find(c.password), std::string::npos);
        }
        // Checks that the literal credential string named in the failure message is absent from
        // the log.
        EXPECT_EQ(smtp.log.find("AGFubgBTM2NyZXQh"), std::string::npos) << "base64 of the login";
    }
    EXPECT_EQ(server.Received().size(), 1u);
}

TEST(SmtpServer, StartTlsAndTlsVerifyTheCertificate) {
    // Each mode runs once with the fixture's certificate trusted and once without. Only the
    // trusted run sends, so each fresh fixture stores exactly one message.
    for (bool implicit : {false, true}) {
        SmtpServerFixture::Options options;
        options.startTls = !implicit;
        options.tls = implicit;
        SmtpServerFixture server(options);
        auto security = implicit ? TransportSecurity::Tls : TransportSecurity::StartTls;
        for (bool trusted : {true, false}) {
            SCOPED_TRACE(std::string(implicit ? "TLS" : "STARTTLS") + (trusted ? " trusted" : ""));
            SmtpClient smtp(server.Port(), security);
            // Without TrustedCAFile, the fixture's certificate is not trusted, and Connect fails
            // with TlsFailed before any mail command.
            if (trusted) smtp.client.TrustedCAFile = server.CertFile();
            EXPECT_EQ(smtp.client.Connect(), trusted);
            if (!trusted) {
                EXPECT_EQ(smtp.errors.at(0).code, TransportErrorCode::TlsFailed);
                EXPECT_NE(smtp.errors[0].text.find("certificate is not trusted"),
                          std::string::npos);
                continue;
            }
            EXPECT_TRUE(smtp.client.SendMail("ann@example.org", kRecipients, kLines));
            smtp.client.Quit();
        }
        ASSERT_EQ(server.Received().size(), 1u);
        EXPECT_EQ(server.Received()[0].data, kStored);
    }
}

TEST(SmtpServer, AMultiLineReplyIsJudgedByItsLastLine) {
    SmtpServerFixture::Options options;
    options.multilineDataReply = true;
    SmtpServerFixture server(options);
    SmtpClient smtp(server.Port());
    Connect(smtp, server);
    EXPECT_TRUE(smtp.client.SendMail("ann@example.org", kRecipients, kLines));
    // The second send only succeeds if every line of the multi-line DATA reply was consumed.
    // LastStatus "250" is the code of that reply's final line.
    EXPECT_TRUE(smtp.client.SendMail("ann@example.org", {"bob@example.org"}, kLines))
        << "the connection stays in step for the next message";
    EXPECT_EQ(smtp.client.LastStatus(), "250");
    smtp.client.Quit();
    EXPECT_EQ(server.Received().size(), 2u);
    // The continuation line "250-..." reaches the log, proving that the reply really spanned
    // several lines.
    EXPECT_NE(smtp.log.find("< 250-2.0.0 Queued as 1"), std::string::npos) << smtp.log;
}

TEST(SmtpServer, AddressesThatWouldChangeTheDialogueAreRefusedBeforeSending) {
    SmtpServerFixture server;
    SmtpClient smtp(server.Port());
    Connect(smtp, server);
    // Each address holds a CR or LF, a space, a tab or an unbalanced angle bracket. The first
    // would add an RCPT TO line of its own if written out. Each one is tried both as a recipient
    // and as the sender.
    for (const char* bad : {"bob@example.org>\r\nRCPT TO:<eve@example.org", "bob@example.org\n",
                            "bob <bob@example.org>", "bob@exa\tmple.org", "<bob@example.org"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(smtp.client.SendMail("ann@example.org", {"carl@example.org", bad}, kLines),
                     ETransportError);
        EXPECT_THROW(smtp.client.SendMail(bad, {"carl@example.org"}, kLines), ETransportError);
    }
    // An empty sender, or a recipient list with only empty entries, also throws.
    EXPECT_THROW(smtp.client.SendMail("", kRecipients, kLines), ETransportError);
    EXPECT_THROW(smtp.client.SendMail("ann@example.org", {"", ""}, kLines), ETransportError);
    // Every throw comes before MAIL FROM is written. The connection stays open, the log has no
    // MAIL FROM, and the server stores nothing.
    EXPECT_TRUE(smtp.client.Connected());
    EXPECT_EQ(smtp.log.find("MAIL FROM"), std::string::npos);
    smtp.client.Quit();
    EXPECT_TRUE(server.Received().empty());
}
