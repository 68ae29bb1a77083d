// Servers that try to exhaust the client: counts it must not allocate by, answers that
// never end or drip, lines and messages past every bound. Each case must end soon, with
// a clear error, and with the client's memory bounded (peak resident memory, which the
// address sanitizer's reservations leave meaningful).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "TestClients.h"
#include "support/PeakMemory.h"
#include "transport/TransportError.h"

namespace {

using Step = ScriptedServer::Step;
using Clock = std::chrono::steady_clock;

// 1 MiB is the largest message the client retrieves here; the TooLarge texts below call it 1 MB.
constexpr size_t kMessageLimit = 1 << 20;
// A rise of 24 MiB in peak resident memory is allowed per case.
constexpr size_t kMemoryBound = 24 << 20;  // the limits below, held a few times over

// Small limits, so that every case stays fast and far from the machine's memory.
template <typename Client>
void Limit(Client& client) {
    // These values are the bounds named in the expected error texts: 4096-byte lines, 200 reply
    // lines and 262144 listing bytes.
    client.Limits.LineBytes = 4096;
    client.Limits.ReplyLines = 200;
    client.Limits.ReplyBytes = 64 * 1024;
    client.Limits.ListingBytes = 256 * 1024;
    client.Limits.ListedMessages = 1000;
    client.CommandTimeOut = 1000;
}

// The server's side of a POP3 login. The greeting is sent unprompted (kNoLine), then USER, PASS
// and STAT are each answered. The caller writes the STAT answer, so a case can claim any count.
std::vector<Step> Pop3Login(const std::string& stat) {
    return {{ScriptedServer::kNoLine, {"+OK ready\r\n"}},
            {"USER ann", {"+OK\r\n"}},
            {"PASS pw", {"+OK\r\n"}},
            {"STAT", {stat}}};
}

// steps is taken by value, so the caller's script stays as it was and the joined copy is returned.
std::vector<Step> With(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// 1022 bytes plus CR LF make exactly 1024. Cut to its first 1022 bytes, it is a line that never
// ends.
const std::string kKilobyteLine = std::string(1022, 'x') + "\r\n";

// One scripted server, what the client does after Connect, Login and Stat, and the one error event
// expected, or none when errorCode is 0.
struct Pop3Case {
    const char* name;
    std::vector<Step> script;
    // What the client does after logging in; false when it failed.
    std::function<bool(TZavPOP&)> act;
    int errorCode;  // 0: no error event
    const char* errorText;
};

// Lists the messages, then retrieves message 1; the result is false if either step fails.
bool RetrieveOne(TZavPOP& pop) { return pop.ListMessages() && pop.RetrieveRaw(1) != nullptr; }

std::vector<Pop3Case> Pop3Cases() {
    // The common tail of the retrieval cases: CAPA is refused, and the listing holds one 500-byte
    // message with UID a.
    const std::vector<Step> capaListing = {{"CAPA", {"-ERR\r\n"}},
                                           {"LIST", {"+OK\r\n1 500\r\n.\r\n"}},
                                           {"UIDL", {"+OK\r\n1 a\r\n.\r\n"}}};
    // In the cases that follow, endless input is a step that keeps sending the same text after its
    // reply, such as listing lines that never reach the closing dot.
    return {
        {"a count of millions is only a claim",
         With(Pop3Login("+OK 4000000 9\r\n"), {{"CAPA", {"-ERR\r\n"}},
                                               {"LIST", {"+OK\r\n1 4\r\n2 5\r\n.\r\n"}},
                                               {"UIDL", {"+OK\r\n1 a\r\n2 b\r\n.\r\n"}}}),
         [](TZavPOP& pop) {
             // STAT claims 4,000,000 messages, yet only the two messages the listing names are
             // kept, so the client goes by the listing and not by the count.
             return pop.ListMessages() && pop.ListedNumbers() == std::vector<uint32_t>{1, 2};
         },
         0, ""},
        {"a listing without end",
         With(Pop3Login("+OK 4000000 9\r\n"), {{"CAPA", {"-ERR\r\n"}},
                                               {"LIST", {"+OK\r\n"}},
                                               {ScriptedServer::kNoLine, {"7 7\r\n"}, 0, 2000000}}),
         [](TZavPOP& pop) { return pop.ListMessages(); }, TransportErrorCode::Protocol,
         "The server's listing is longer than 262144 bytes."},
        {"a status line without end",
         With(Pop3Login("+OK 1 5\r\n"),
              {{"CAPA", {"+OK "}},
               {ScriptedServer::kNoLine, {kKilobyteLine.substr(0, 1022)}, 0, 100000}}),
         [](TZavPOP& pop) { return pop.ListMessages(); }, TransportErrorCode::Protocol,
         "The server sent a line longer than 4096 bytes."},
        {"a message announced over the limit stays on the server",
         With(Pop3Login("+OK 1 5\r\n"), {{"CAPA", {"-ERR\r\n"}},
                                         {"LIST", {"+OK\r\n1 2097152\r\n.\r\n"}},
                                         {"UIDL", {"+OK\r\n1 a\r\n.\r\n"}},
                                         {"QUIT", {"+OK\r\n"}}}),
         [](TZavPOP& pop) {
             // The message is announced at 2097152 bytes, twice the limit. RetrieveRaw refuses it
             // without an error event, TooLarge() says why, and the connection stays usable for
             // QUIT.
             return pop.ListMessages() && !pop.RetrieveRaw(1) && pop.TooLarge() &&
                    pop.Connected() && pop.Quit();
         },
         0, ""},
        {"a message that grows past the limit",
         With(Pop3Login("+OK 1 5\r\n"),
              With(capaListing, {{"RETR 1", {"+OK\r\n"}},
                                 {ScriptedServer::kNoLine, {kKilobyteLine}, 0, 100000}})),
         RetrieveOne, TransportErrorCode::TooLarge,
         "Message 1 is larger than the limit of 1 MB; it stays on the server."},
        {"a message line without end",
         With(Pop3Login("+OK 1 5\r\n"),
              With(capaListing,
                   {{"RETR 1", {"+OK\r\nSubject: x\r\n\r\n"}},
                    {ScriptedServer::kNoLine, {kKilobyteLine.substr(0, 1022)}, 0, 100000}})),
         RetrieveOne, TransportErrorCode::TooLarge,
         "Message 1 is larger than the limit of 1 MB; it stays on the server."},
        {"a message that drips a byte at a time",
         With(Pop3Login("+OK 1 5\r\n"),
              With(capaListing,
                   {{"RETR 1", {"+OK\r\n"}}, {ScriptedServer::kNoLine, {"x"}, 100, 100}})),
         RetrieveOne, TransportErrorCode::Timeout, "The server took too long to answer."},
    };
}

TEST(HostileServer, Pop3ServerCannotHangTheClientOrFillItsMemory) {
    for (Pop3Case& c : Pop3Cases()) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        PopClient pop(server.Port());
        // Limit sets the bounds. The fields below give the longer reply wait, the 1 MiB cap, and
        // the credentials that the login script expects.
        Limit(pop.client);
        pop.client.ReplyTimeOut = 2000;
        pop.client.MaxMessageSize = kMessageLimit;
        pop.client.UserId = "ann";
        pop.client.UserPasswd = "pw";
        PeakMemory memory;
        // Mark is false where peak memory cannot be measured; then only time and errors are
        // checked.
        const bool measured = memory.Mark();
        const auto start = Clock::now();
        ASSERT_TRUE(pop.client.Connect() && pop.client.Login() && pop.client.Stat());
        const bool done = c.act(pop.client);
        // Each case, drips included, must end within five seconds.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        if (measured) {
            EXPECT_LT(memory.RiseBytes(), kMemoryBound);
        }
        if (c.errorCode == 0) {
            EXPECT_TRUE(done) << pop.log.substr(0, 2000);
            EXPECT_TRUE(pop.errors.empty());
        } else {
            EXPECT_FALSE(done);
            ASSERT_EQ(pop.errors.size(), 1u);
            EXPECT_EQ(pop.errors[0].code, c.errorCode);
            EXPECT_EQ(pop.errors[0].text, c.errorText);
            // A failing case must also have dropped the connection.
            EXPECT_FALSE(pop.client.Connected());
        }
    }
}

// Here every failure comes inside Connect, which reads the greeting and the EHLO reply; kAnyLine
// answers whatever the client sends.
TEST(HostileServer, SmtpServerCannotHangTheClientOrFillItsMemory) {
    const struct {
        const char* name;
        std::vector<Step> script;
        int errorCode;
        const char* errorText;
    } cases[] = {
        {"an EHLO reply without end",
         {{ScriptedServer::kNoLine, {"220 ready\r\n"}},
          {ScriptedServer::kAnyLine, {"250-x\r\n"}, 0, 2000000}},
         TransportErrorCode::Protocol,
         "The server's reply is longer than 200 lines."},
        {"a greeting that drips a byte at a time",
         {{ScriptedServer::kNoLine, {"2"}, 100, 100}},
         TransportErrorCode::Timeout,
         "The server took too long to answer."},
        {"a reply line without end",
         {{ScriptedServer::kNoLine, {"220 "}},
          {ScriptedServer::kNoLine, {kKilobyteLine.substr(0, 1022)}, 0, 100000}},
         TransportErrorCode::Protocol,
         "The server sent a line longer than 4096 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        SmtpClient smtp(server.Port());
        Limit(smtp.client);
        smtp.client.TimeOut = 2000;
        PeakMemory memory;
        const bool measured = memory.Mark();
        const auto start = Clock::now();
        EXPECT_FALSE(smtp.client.Connect());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        if (measured) {
            EXPECT_LT(memory.RiseBytes(), kMemoryBound);
        }
        ASSERT_EQ(smtp.errors.size(), 1u);
        EXPECT_EQ(smtp.errors[0].code, c.errorCode);
        EXPECT_EQ(smtp.errors[0].text, c.errorText);
    }
}

// A message within the limit is held once while it comes, a line longer than any buffer
// included, and about twice once parsed beside it.
TEST(HostileServer, AMessageIsHeldOnceWhileItComes) {
    // The body is built from 78-byte lines until it passes 4 MiB, then one 4 MiB line of L, longer
    // than any buffer.
    const std::string shortLine = std::string(76, 'q') + "\r\n";
    std::string body;
    while (body.size() < (4u << 20)) body += shortLine;
    body += std::string(4u << 20, 'L') + "\r\n";
    // Adding the 14 bytes of "Subject: x\r\n\r\n" gives the size that LIST announces.
    const size_t size = body.size() + 14;
    // There is one LF per body line, and each of those lines will lose its CR.
    const size_t lines = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
    ScriptedServer server(With(Pop3Login("+OK 1 5\r\n"),
                               {{"CAPA", {"-ERR\r\n"}},
                                {"LIST", {"+OK\r\n1 " + std::to_string(size) + "\r\n.\r\n"}},
                                {"UIDL", {"+OK\r\n1 a\r\n.\r\n"}},
                                {"RETR 1", {"+OK\r\nSubject: x\r\n\r\n", body, ".\r\n"}, 0}}));
    PopClient pop(server.Port());
    pop.client.OnReceiveTextFromSocket = nullptr;  // the test's log would hold it all again
    pop.client.UserId = "ann";
    pop.client.UserPasswd = "pw";
    PeakMemory memory;
    // Without a measure of memory the test has nothing to check, so it is skipped.
    if (!memory.Mark()) GTEST_SKIP() << "no measure of memory here";
    ASSERT_TRUE(pop.client.Connect() && pop.client.Login() && pop.client.Stat());
    ASSERT_TRUE(pop.client.ListMessages());
    auto raw = pop.client.RetrieveRaw(1);
    ASSERT_TRUE(raw);
    // The header is 12 bytes once CR LF is LF, and the body loses one byte per line.
    EXPECT_EQ(raw->Raw.size(), 12 + body.size() - lines);  // each CR LF became LF
    // While the message comes, memory rises by less than 1.25 times its size: one copy plus
    // buffers.
    EXPECT_LT(memory.RiseBytes(), size + size / 4);
    TZavMsg parsed;
    parsed.ParseRaw(raw->Raw);
    // Parsing adds about one more copy beside the raw one, staying within 2.25 times the size.
    EXPECT_LT(memory.RiseBytes(), 2 * size + size / 4);
}

}  // namespace
