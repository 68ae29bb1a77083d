// The POP3 client against a real Dovecot on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <numeric>

#include "TestClients.h"
#include "transport/TransportError.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

// The lines of `text` (LF line ends, last line ended) as the client should return them.
std::vector<std::string> Lines(const std::string& text) {
    // The text is split on LF. Anything after the last LF is dropped, so "a\nb" gives {"a"} and ""
    // gives an empty vector.
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(text.substr(at, lf - at));
    return lines;
}

// Each line counts its length plus 2 for CRLF, so {"ab", ""} sums to 4 + 2 = 6.
uint64_t CrLfSize(const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), uint64_t{0},
                           [](uint64_t sum, const std::string& l) { return sum + l.size() + 2; });
}

// Lines of 72 to about 80 bytes are appended until the text reaches `bytes`. The result can
// overshoot by up to one line. The 64-letter run cycles through a to z.
std::string BigMessage(size_t bytes) {
    std::string text = "Subject: big\nFrom: big@example.org\n\n";
    for (size_t n = 0; text.size() < bytes; ++n)
        text += "line " + std::to_string(n) + " " +
                std::string(64, static_cast<char>('a' + n % 26)) + "\n";
    return text;
}

void LogIn(PopClient& pop, const DovecotFixture& server) {
    pop.client.UserId = server.User();
    pop.client.UserPasswd = server.Password();
    ASSERT_TRUE(pop.client.Connect()) << pop.errors.at(0).text << "\n" << server.Log();
    ASSERT_TRUE(pop.client.Login()) << pop.errors.at(0).text << "\n" << server.Log();
}

// Several lines start with '.', including one that is a single '.', which would end a RETR reply
// unless the server dot-stuffs it. The client has to undo that stuffing.
const std::string kDots = "Subject: Dots\nFrom: ann@example.org\n\n.\n..\n.x\nplain\n.last\n";

}  // namespace

TEST(Pop3Dovecot, LoginAcceptsOnlyTheRightPasswordAndNeverLogsIt) {
    DovecotFixture server;
    for (const char* password : {"wrong", "right"}) {
        PopClient pop(server.Pop3Port());
        bool right = std::string(password) == "right";
        pop.client.UserId = server.User();
        pop.client.UserPasswd = right ? server.Password() : "Wrong-Pass";
        ASSERT_TRUE(pop.client.Connect());
        EXPECT_EQ(pop.client.Login(), right) << password;
        EXPECT_EQ(pop.client.LoggedIn(), right);
        // A failed login is expected to close the connection as well.
        EXPECT_EQ(pop.client.Connected(), right);
        if (!right) {
            ASSERT_EQ(pop.errors.size(), 1u);
            EXPECT_EQ(pop.errors[0].code, 2001);
        }
        // The PASS command is logged with its argument masked. The masked form must appear, and
        // the actual password must not.
        EXPECT_NE(pop.log.find("> PASS ****\r\n"), std::string::npos) << pop.log;
        EXPECT_EQ(pop.log.find(pop.client.UserPasswd), std::string::npos) << pop.log;
    }
}

TEST(Pop3Dovecot, StatListRetrieveUndoDotStuffingAndParse) {
    DovecotFixture server;
    server.AddMessage(kDots);
    server.AddMessage("Subject: second\n\nbody\n");
    PopClient pop(server.Pop3Port());
    LogIn(pop, server);
    ASSERT_TRUE(pop.client.Stat());
    EXPECT_EQ(pop.client.MessageCount(), 2u);

    auto raw = pop.client.RetrieveRaw(1);
    ASSERT_TRUE(raw);
    std::vector<std::string> expected = Lines(kDots);
    EXPECT_EQ(raw->Lines(), expected);
    // Size is the CRLF length of the unstuffed lines, not of the dot-stuffed lines on the wire.
    EXPECT_EQ(raw->Size, CrLfSize(expected));
    EXPECT_EQ(pop.progress.back(), 100);

    // The parser reads the unstuffed lines in place from the one buffer they came into.
    auto dots = pop.client.Retrieve(1);
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->Subject, "Dots");
    EXPECT_EQ(dots->Text, (TLines{".", "..", ".x", "plain", ".last"}));
    auto parsed = pop.client.Retrieve(2);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Subject, "second");
    // Message 3 does not exist. RETR is refused with code 2004, and the test then expects the
    // connection to be closed.
    EXPECT_FALSE(pop.client.RetrieveRaw(3)) << "no such message";
    ASSERT_EQ(pop.errors.size(), 1u);
    EXPECT_EQ(pop.errors[0].code, 2004);
    EXPECT_FALSE(pop.client.Connected());
}

TEST(Pop3Dovecot, RetrievesAFiveMegabyteMessageWithRisingProgress) {
    DovecotFixture server;
    const std::string text = BigMessage(5 * 1024 * 1024);
    server.AddMessage(text);
    PopClient pop(server.Pop3Port());
    LogIn(pop, server);
    auto raw = pop.client.RetrieveRaw(1);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->Lines() == Lines(text));
    // A 5 MB transfer must report progress at least ten times. The values must never decrease and
    // must finish at 100.
    ASSERT_GE(pop.progress.size(), 10u);
    EXPECT_TRUE(std::is_sorted(pop.progress.begin(), pop.progress.end()));
    EXPECT_EQ(pop.progress.back(), 100);
}

TEST(Pop3Dovecot, TopGivesTheHeadersAndUidlTheIds) {
    DovecotFixture server;
    server.AddMessage(kDots);
    server.AddMessage("Subject: second\n\nbody\n");
    PopClient pop(server.Pop3Port());
    // With this flag set, RetrieveRaw also fills in the UIDL of the message it fetches.
    pop.client.GetUIDLsOnRetrieve = true;
    LogIn(pop, server);
    auto headers = pop.client.RetrieveHeadersRaw(1);
    ASSERT_TRUE(headers);
    // TOP with no body lines returns just the headers and the blank line that ends them.
    EXPECT_EQ(headers->Lines(),
              (std::vector<std::string>{"Subject: Dots", "From: ann@example.org", ""}));
    auto first = pop.client.RetrieveRaw(1);
    ASSERT_TRUE(first);
    std::string second = pop.client.GetUidl(2);
    EXPECT_FALSE(first->Uidl.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first->Uidl, second);
    EXPECT_EQ(pop.client.GetUidl(1), first->Uidl);
    // A refused UIDL leaves the connection usable.
    EXPECT_EQ(pop.client.GetUidl(9), "");
    // Unlike a refused RETR, this refusal only raises ErrorFlag. No error is reported and the
    // connection stays open.
    EXPECT_TRUE(pop.client.ErrorFlag());
    EXPECT_TRUE(pop.client.Connected());
    EXPECT_TRUE(pop.errors.empty());
}

TEST(Pop3Dovecot, DeleRemovesOnlyWhenQuitFollows) {
    DovecotFixture server;
    server.AddMessage("Subject: one\n\n1\n");
    server.AddMessage("Subject: two\n\n2\n");
    {
        PopClient dropped(server.Pop3Port());
        LogIn(dropped, server);
        ASSERT_TRUE(dropped.client.Dele(1));
        dropped.client.Disconnect();
    }
    EXPECT_EQ(server.MessageCount(), 2u);
    PopClient pop(server.Pop3Port());
    std::vector<uint32_t> deleted;
    // OnDelete receives the message number for each DELE the server accepts.
    pop.client.OnDelete = [&](TZavPOP&, uint32_t n) { deleted.push_back(n); };
    LogIn(pop, server);
    ASSERT_TRUE(pop.client.Stat());
    ASSERT_TRUE(pop.client.Dele(1));
    // Dele lowers the client's own MessageCount right away.
    EXPECT_EQ(pop.client.MessageCount(), 1u);
    // Deleting the same number again is refused with code 2003, and `deleted` still holds only the
    // one call.
    EXPECT_FALSE(pop.client.Dele(1)) << "already deleted";
    EXPECT_EQ(pop.errors.at(0).code, 2003);
    // A third session deletes message 1 and ends with QUIT. That commits the removal, so only the
    // second message's text remains.
    PopClient again(server.Pop3Port());
    LogIn(again, server);
    ASSERT_TRUE(again.client.Dele(1));
    ASSERT_TRUE(again.client.Quit());
    EXPECT_FALSE(again.client.Connected());
    EXPECT_EQ(deleted, std::vector<uint32_t>{1});
    EXPECT_EQ(server.Messages(), std::vector<std::string>{"Subject: two\n\n2\n"});
}

TEST(Pop3Dovecot, SecureConnectionsVerifyTheCertificate) {
    DovecotFixture server;
    server.AddMessage(kDots);
    struct Case {
        TransportSecurity security;
        bool trusted;
    };
    for (Case c : {Case{TransportSecurity::StartTls, true}, Case{TransportSecurity::Tls, true},
                   Case{TransportSecurity::StartTls, false}, Case{TransportSecurity::Tls, false}}) {
        // The trace value combines the mode and the trust flag into one number so that the four
        // cases can be told apart.
        SCOPED_TRACE(static_cast<int>(c.security) * 10 + c.trusted);
        uint16_t port =
            c.security == TransportSecurity::Tls ? server.Pop3sPort() : server.Pop3Port();
        // The certificate names both: checked by address for one, by name for the other.
        PopClient pop(port, c.security,
                      c.security == TransportSecurity::Tls ? "localhost" : "127.0.0.1");
        // The untrusted cases leave TrustedCAFile unset, so the fixture's certificate fails
        // verification. Connect then reports TlsFailed with the "not trusted" text.
        if (c.trusted) pop.client.TrustedCAFile = server.CertFile();
        pop.client.UserId = server.User();
        pop.client.UserPasswd = server.Password();
        bool connected = pop.client.Connect();
        EXPECT_EQ(connected, c.trusted);
        if (!c.trusted) {
            ASSERT_EQ(pop.errors.size(), 1u);
            EXPECT_EQ(pop.errors[0].code, TransportErrorCode::TlsFailed);
            EXPECT_NE(pop.errors[0].text.find("certificate is not trusted"), std::string::npos)
                << pop.errors[0].text;
            continue;
        }
        ASSERT_TRUE(pop.client.Login());
        ASSERT_TRUE(pop.client.Stat());
        ASSERT_TRUE(pop.client.ListMessages());
        // The server offers PIPELINING: the message is sent for ahead and read after.
        pop.client.Prefetch(1);
        // Prefetch only writes RETR, so the log ends with that command. The reply is read by the
        // RetrieveRaw that follows.
        EXPECT_TRUE(pop.log.ends_with("> RETR 1\r\n")) << pop.log;
        auto raw = pop.client.RetrieveRaw(1);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->Lines(), Lines(kDots));
        EXPECT_TRUE(pop.client.Quit());
        EXPECT_TRUE(pop.errors.empty());
    }
}

TEST(Pop3Dovecot, ServerKilledDuringRetrieveFailsTheRetrieval) {
    DovecotFixture server;
    // 24 MB keeps the reply in flight long enough for the server to be killed partway through the
    // transfer.
    server.AddMessage(BigMessage(24 * 1024 * 1024));
    PopClient pop(server.Pop3Port());
    LogIn(pop, server);
    // A step of 1 makes the progress callback fire early. The callback then kills the server
    // mid-retrieval.
    pop.client.RetrieveProgressStep = 1;
    pop.client.OnRetrieveProgress = [&](TZavPOP&, uint16_t) { server.Kill(); };
    EXPECT_FALSE(pop.client.RetrieveRaw(1));
    ASSERT_EQ(pop.errors.size(), 1u);
    EXPECT_EQ(pop.errors[0].code, TransportErrorCode::ConnectionClosed);
    EXPECT_EQ(pop.errors[0].text, "The server closed the connection.");
    EXPECT_FALSE(pop.client.Connected());
}

TEST(Pop3Connection, FailuresCarryTheirCodesAndTexts) {
    // A listener that never accepts: the connection completes, no greeting ever comes.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads it
    // back. Because the socket is listening, the kernel completes connections without accept ever
    // being called.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    const uint16_t silentPort = ntohs(address.sin_port);

    struct Case {
        const char* name;
        std::string host;
        uint16_t port;
        bool cancel;
        int code;
        std::string text;
    };
    for (const Case& c : {
             Case{"refused", "127.0.0.1", fixture::FreeLocalPort(), false, 10061,
                  "Connection refused"},
             Case{"unknown host", "no-such-host.invalid", 110, false, 11001, "Host not found"},
             Case{"silent", "127.0.0.1", silentPort, false, -1, "A timeout has occured."},
             Case{"stopped", "127.0.0.1", silentPort, true, -2, "Cancelled."},
         }) {
        SCOPED_TRACE(c.name);
        PopClient pop(c.port, TransportSecurity::None, c.host);
        // The timeout cases wait 300 ms. The cancel case gets 60 s so that only the Cancel call
        // from the pump can end it.
        pop.client.ReplyTimeOut = c.cancel ? 60000 : 300;
        if (c.cancel)
            pop.client.pump = [&pop] {
                // Cancel is called on the third pump call.
                if (++pop.pumps == 3) pop.client.Cancel();
            };
        EXPECT_FALSE(pop.client.Connect());
        EXPECT_TRUE(pop.client.ErrorFlag());
        ASSERT_EQ(pop.errors.size(), 1u);
        EXPECT_EQ(pop.errors[0].code, c.code);
        // rfind with position 0 checks that the error text starts with the expected text, allowing
        // extra detail after it.
        EXPECT_EQ(pop.errors[0].text.rfind(c.text, 0), 0u) << pop.errors[0].text;
        // The timeout (-1) and cancel (-2) cases must have pumped at least three times while
        // waiting.
        if (c.code < 0) {
            EXPECT_GE(pop.pumps, 3) << "the wait must keep pumping";
        }
    }
    ::close(silent);
}
