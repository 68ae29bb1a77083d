// Byte-exact cases a real server cannot be made to produce: replies split across
// reads, several replies in one read, slow final replies, unusual reply codes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "TestClients.h"

using Step = ScriptedServer::Step;

TEST(Pop3Scripted, RepliesAreJudgedLineByLineWhateverTheReads) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"+O", "K ready\r\n"}},
        // Both replies in one read: the second one belongs to PASS and refuses it.
        {"USER ann", {"+OK\r\n-ERR [AUTH] wrong password\r\n"}},
        {"PASS pw", {}},
    });
    PopClient pop(server.Port());
    pop.client.UserId = "ann";
    pop.client.UserPasswd = "pw";
    ASSERT_TRUE(pop.client.Connect());
    EXPECT_FALSE(pop.client.Login());
    ASSERT_EQ(pop.errors.size(), 1u);
    EXPECT_EQ(pop.errors[0].code, 2001);
    EXPECT_EQ(pop.errors[0].text, "[AUTH] wrong password");
}

// Logs in as "ann" with "pw" and asks for the count.
static bool LogInAndCount(PopClient& pop) {
    pop.client.UserId = "ann";
    pop.client.UserPasswd = "pw";
    return pop.client.Connect() && pop.client.Login() && pop.client.Stat();
}

TEST(Pop3Scripted, SplitStatusAndTerminatorAndAMissingListSize) {
    const std::string kLong(70000, 'x');  // 70000 % of the size taken for granted
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"+OK ready\r\n"}},
        {"USER ann", {"+OK\r\n"}},
        {"PASS pw", {"+OK\r\n"}},
        {"STAT", {"+OK 2 3", "20\r\n"}},
        {"LIST 1", {"+OK 1\r\n"}},
        {"RETR 1", {"+OK\r\nSubject: x\r\n\r\n..", "dot\r\n" + kLong + "\r\n.", "\r\n"}},
        {"QUIT", {"+OK\r\n"}},
    });
    PopClient pop(server.Port());
    ASSERT_TRUE(LogInAndCount(pop));
    EXPECT_EQ(pop.client.MessageCount(), 2u);
    auto raw = pop.client.RetrieveRaw(1);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Lines(), (std::vector<std::string>{"Subject: x", "", ".dot", kLong}));
    EXPECT_EQ(raw->Size, 100u);
    // 12 and 21 percent of the 100 bytes taken for granted, then capped, never wrapped.
    EXPECT_EQ(pop.progress, (std::vector<int>{12, 21, 100}));
    EXPECT_TRUE(pop.client.Quit());
}

// One LIST and one UIDL serve every later size and id; a line the listing cannot place
// (no number, a number past the count) is passed over, and an id it lacks is asked for.
TEST(Pop3Scripted, ListingServesSizesAndIdsWithoutFurtherCommands) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"+OK ready\r\n"}},
        {"USER ann", {"+OK\r\n"}},
        {"PASS pw", {"+OK\r\n"}},
        {"STAT", {"+OK 3 300\r\n"}},
        {"CAPA", {"-ERR unknown command\r\n"}},
        {"LIST", {"+OK\r\n1 120\r\n2 80\r\n", "3 100\r\n9 5\r\n.\r\n"}},
        {"UIDL", {"+OK\r\n1 id-one\r\nnonsense\r\n2 id-two\r\n.\r\n"}},
        {"RETR 2", {"+OK\r\nSubject: y\r\n\r\nbody\r\n.\r\n"}},
        {"UIDL 3", {"+OK 3 id-three\r\n"}},
        {"QUIT", {"+OK\r\n"}},
    });
    PopClient pop(server.Port());
    ASSERT_TRUE(LogInAndCount(pop));
    ASSERT_TRUE(pop.client.ListMessages());
    EXPECT_EQ(pop.client.GetUidl(1), "id-one");
    EXPECT_EQ(pop.client.GetUidl(2), "id-two");
    auto raw = pop.client.RetrieveRaw(2);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Size, 80u);
    EXPECT_EQ(pop.client.GetUidl(3), "id-three");
    EXPECT_TRUE(pop.client.Quit());
    server.Finish();
    EXPECT_EQ(server.Received().back(), "QUIT");
}

// A server that offers PIPELINING gets each deletion with the next command, whose write
// carries both: the server here answers a DELE only once that command has come. A
// refusal among them is reported once, as a refused DELE, and ends the connection
// without QUIT, so the server deletes nothing.
TEST(Pop3Scripted, DeletionsGoOutWithTheNextCommandAndARefusalEndsTheSession) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"+OK ready\r\n"}},
        {"USER ann", {"+OK\r\n"}},
        {"PASS pw", {"+OK\r\n"}},
        {"STAT", {"+OK 3 300\r\n"}},
        {"CAPA", {"+OK\r\nTOP\r\n", "pipelining\r\nUIDL\r\n.\r\n"}},
        {"LIST", {"+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n"}},
        {"UIDL", {"+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n"}},
        {"DELE 1", {}},
        {"RETR 2", {"+OK\r\n+OK\r\nSubject: y\r\n\r\nbody\r\n.\r\n"}},
        {"DELE 2", {}},
        {"RETR 3", {"-ERR [IN-USE] locked\r\n+OK\r\n"}},
    });
    PopClient pop(server.Port());
    std::vector<uint32_t> deleted;
    pop.client.OnDelete = [&](TZavPOP&, uint32_t n) { deleted.push_back(n); };
    ASSERT_TRUE(LogInAndCount(pop));
    ASSERT_TRUE(pop.client.ListMessages());
    EXPECT_TRUE(pop.client.Dele(1));
    auto raw = pop.client.RetrieveRaw(2);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Raw, "Subject: y\n\nbody\n");
    EXPECT_EQ(deleted, (std::vector<uint32_t>{1}));
    EXPECT_TRUE(pop.client.Dele(2));
    EXPECT_FALSE(pop.client.RetrieveRaw(3));
    ASSERT_EQ(pop.errors.size(), 1u);
    EXPECT_EQ(pop.errors[0].code, 2003);
    EXPECT_EQ(pop.errors[0].text, "[IN-USE] locked");
    EXPECT_FALSE(pop.client.Connected());
    EXPECT_TRUE(pop.client.Quit());
    server.Finish();
    EXPECT_EQ(server.Received().back(), "RETR 3");
}

// A message sent ahead (with the deletion queued before it) is taken by its Retrieve
// without asking again; one nobody takes is read and let go before the next command.
TEST(Pop3Scripted, AMessageSentAheadIsTakenByItsRetrieveOrLetGo) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"+OK ready\r\n"}},
        {"USER ann", {"+OK\r\n"}},
        {"PASS pw", {"+OK\r\n"}},
        {"STAT", {"+OK 3 300\r\n"}},
        {"CAPA", {"+OK\r\nPIPELINING\r\n.\r\n"}},
        {"LIST", {"+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n"}},
        {"UIDL", {"+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n"}},
        {"RETR 1", {"+OK\r\nSubject: x\r\n\r\none\r\n.\r\n"}},
        {"DELE 1", {}},
        {"RETR 2", {"+OK\r\n+OK\r\nSubject: y\r\n\r\ntwo\r\n.\r\n"}},
        {"RETR 3", {"+OK\r\nSubject: z\r\n\r\n", "three\r\n.\r\n"}},
        {"QUIT", {"+OK\r\n"}},
    });
    PopClient pop(server.Port());
    std::vector<uint32_t> deleted;
    pop.client.OnDelete = [&](TZavPOP&, uint32_t n) { deleted.push_back(n); };
    ASSERT_TRUE(LogInAndCount(pop));
    ASSERT_TRUE(pop.client.ListMessages());
    ASSERT_TRUE(pop.client.RetrieveRaw(1));
    EXPECT_TRUE(pop.client.Dele(1));
    pop.client.Prefetch(2);
    auto raw = pop.client.RetrieveRaw(2);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Raw, "Subject: y\n\ntwo\n");
    EXPECT_EQ(deleted, (std::vector<uint32_t>{1}));
    pop.client.Prefetch(3);
    EXPECT_TRUE(pop.client.Quit());
    server.Finish();
    EXPECT_TRUE(pop.errors.empty());
    const std::vector<std::string> received = server.Received();
    const std::vector<std::string> tail(received.end() - 5, received.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"RETR 1", "DELE 1", "RETR 2", "RETR 3", "QUIT"}));
}

TEST(SmtpScripted, LoginSplitRepliesA251AndAFailedQuitKeepTheMessageSent) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"220 fix", "ture ready\r\n"}},
        {ScriptedServer::kAnyLine, {"250-fixture\r\n250-AU", "TH LOGIN\r\n250 SIZE 1000\r\n"}},
        {"AUTH LOGIN", {"334 VXNlcm5hbWU6\r\n"}},
        {"YW5u", {"334 UGFzc3dvcmQ6\r\n"}},
        {"cHc=", {"235 2.7.0 ok\r\n"}},
        {"MAIL FROM:<ann@example.org>", {"250 ok\r\n"}},
        {"RCPT TO:<bob@example.org>", {"251 2.1.5 will forward\r\n"}},
        {"DATA", {"354 go\r\n"}},
        {"hello", {}},
        {"", {}},
        {".", {"250 ok\r\n"}},
        {"RSET", {"250 ok\r\n"}},
        {"QUIT", {"421 closing anyway\r\n"}},
    });
    SmtpClient smtp(server.Port());
    smtp.client.UseAuth = true;
    smtp.client.AuthUserId = "ann";
    smtp.client.AuthPassword = "pw";
    ASSERT_TRUE(smtp.client.Connect()) << smtp.errors.at(0).text;
    EXPECT_FALSE(smtp.client.Offers8BitMime());
    EXPECT_TRUE(smtp.client.SendMail("ann@example.org", {"bob@example.org"}, {"hello"}));
    smtp.client.Quit();
    EXPECT_FALSE(smtp.client.ErrorFlag()) << "the accepted message stays sent";
    ASSERT_EQ(smtp.errors.size(), 1u);
    EXPECT_EQ(smtp.errors[0].code, 421);
    EXPECT_NE(smtp.log.find("> ****\r\n< 334 UGFzc3dvcmQ6\r\n> ****\r\n"), std::string::npos);
    EXPECT_EQ(smtp.log.find("cHc="), std::string::npos) << smtp.log;
    server.Finish();
    std::string ehlo = server.Received().at(0);
    ASSERT_EQ(ehlo.rfind("EHLO ", 0), 0u);
    std::string name = ehlo.substr(5);
    EXPECT_TRUE(name == "[127.0.0.1]" || (name.find('.') != std::string::npos && name[0] != '['))
        << name;
}

TEST(SmtpScripted, HeloFallbackAndALongWaitForTheFinalReply) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"220 old server\r\n"}},
        {ScriptedServer::kAnyLine, {"502 5.5.1 EHLO not implemented\r\n"}},
        {ScriptedServer::kAnyLine, {"250 hello\r\n"}},
        {"MAIL FROM:<ann@example.org>", {"250 ok\r\n"}},
        {"RCPT TO:<bob@example.org>", {"250 ok\r\n"}},
        {"DATA", {"354 go\r\n"}},
        {"h\xC3\xA9llo", {}},
        {"", {}},
        // The server takes longer than the reply time-out to accept the message.
        {".", {"", "250 accepted\r\n"}, 600},
        {"RSET", {"250 ok\r\n"}},
        {"QUIT", {"221 bye\r\n"}},
    });
    SmtpClient smtp(server.Port());
    smtp.client.TimeOut = 300;
    smtp.client.DataTimeOut = 10000;
    ASSERT_TRUE(smtp.client.Connect()) << smtp.errors.at(0).text;
    EXPECT_TRUE(smtp.client.SendMail("ann@example.org", {"bob@example.org"}, {"h\xC3\xA9llo"}))
        << smtp.log;
    smtp.client.Quit();
    EXPECT_TRUE(smtp.errors.empty());
    server.Finish();
    auto received = server.Received();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[1].rfind("HELO ", 0), 0u);
    EXPECT_EQ(received[0].substr(5), received[1].substr(5));
}

// A reply to the final "." that comes after the data time-out fails the send as a
// time-out, though the whole message went out.
TEST(SmtpScripted, AFinalReplyPastTheDataTimeOutFailsTheSend) {
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"220 ready\r\n"}},
        {ScriptedServer::kAnyLine, {"250 hello\r\n"}},
        {"MAIL FROM:<ann@example.org>", {"250 ok\r\n"}},
        {"RCPT TO:<bob@example.org>", {"250 ok\r\n"}},
        {"DATA", {"354 go\r\n"}},
        {ScriptedServer::kMessageData, {"", "250 accepted\r\n"}, 1500},
    });
    SmtpClient smtp(server.Port());
    TSmtpTimeOuts timeOuts;
    timeOuts.Reply = 5000;
    timeOuts.Data = 300;
    smtp.client.SetTimeOuts(timeOuts);
    ASSERT_TRUE(smtp.client.Connect()) << smtp.errors.at(0).text;
    EXPECT_FALSE(smtp.client.SendMail("ann@example.org", {"bob@example.org"}, {"hello"}));
    EXPECT_NE(smtp.log.find("> \r\n.\r\n"), std::string::npos) << smtp.log;
    ASSERT_EQ(smtp.errors.size(), 1u);
    EXPECT_EQ(smtp.errors[0].code, TransportErrorCode::Timeout);
    EXPECT_FALSE(smtp.client.Connected());
}

TEST(SmtpScripted, AnIpv6AddressIsReachedAndNamedInTheGreeting) {
    std::unique_ptr<ScriptedServer> server;
    try {
        server = std::make_unique<ScriptedServer>(
            std::vector<Step>{
                {ScriptedServer::kNoLine, {"220 ready\r\n"}},
                {ScriptedServer::kAnyLine, {"250 hello\r\n"}},
                {"QUIT", {"221 bye\r\n"}},
            },
            true);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    SmtpClient smtp(server->Port(), TransportSecurity::None, "::1");
    ASSERT_TRUE(smtp.client.Connect()) << smtp.errors.at(0).text;
    smtp.client.Quit();
    EXPECT_TRUE(smtp.errors.empty());
    server->Finish();
    std::string name = server->Received().at(0).substr(5);
    EXPECT_TRUE(name == "[IPv6:::1]" || (name.find('.') != std::string::npos && name[0] != '['))
        << name;
}
