// What a real IMAP server will not do: literals too large or of the wrong size, BYE in
// the middle, EXPUNGE during a FETCH, lines without end.
#include <gtest/gtest.h>

#include "ScriptedServer.h"
#include "TestClients.h"
#include "transport/TransportError.h"

using Step = ScriptedServer::Step;

namespace {

// The greeting advertises AUTH=PLAIN and SASL-IR, but the login step below accepts any line, so
// the client's choice of login command does not matter.
constexpr const char* kGreeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n";

// Greeting, login, then a SELECT reporting 3 messages, UIDVALIDITY 7 and UIDNEXT 40. Tags A1 and
// A2 are used up, so the next command is A3.
std::vector<Step> Opening() {
    return {
        {ScriptedServer::kNoLine, {kGreeting}},
        {ScriptedServer::kAnyLine, {"A1 OK [CAPABILITY IMAP4rev1 UIDPLUS] in\r\n"}},
        {"A2 SELECT \"INBOX\"",
         {"* 3 EXISTS\r\n* OK [UIDVALIDITY 7] x\r\n* OK [UIDNEXT 40] x\r\nA2 OK [READ-WRITE] "
          "done\r\n"}},
    };
}

// The opening followed by a case's own steps.
std::vector<Step> With(std::vector<Step> steps) {
    std::vector<Step> script = Opening();
    script.insert(script.end(), steps.begin(), steps.end());
    return script;
}

struct Fetched {
    std::vector<TImapMessage> messages;
    bool ok = false;
};

// Caps messages at 1000 bytes, then connects, logs in, selects INBOX and fetches, collecting each
// message passed to the callback; ok stays false if any step before the fetch fails.
Fetched FetchFrom(ImapClient& imap, const std::vector<uint32_t>& uids) {
    Fetched f;
    imap.client.MaxMessageSize = 1000;
    if (!imap.client.Connect() || !imap.client.Login() || !imap.client.Select("INBOX")) return f;
    f.ok = imap.client.FetchUids(uids, "(UID BODY.PEEK[])",
                                 [&](TImapMessage&& m) { f.messages.push_back(std::move(m)); });
    return f;
}

}  // namespace

// The literal {1001} is one byte over the 1000-byte cap that FetchFrom sets.
TEST(ImapScripted, HostileOrBrokenResponsesEndTheConnectionWithAClearError) {
    struct Case {
        const char* name;
        std::vector<std::string> reply;
        int code;
    } cases[] = {
        // 2 GB announced: refused before a byte is held.
        {"huge literal",
         {"* 1 FETCH (UID 10 BODY[] {2147483648}\r\n"},
         TransportErrorCode::TooLarge},
        {"literal past the limit",
         {"* 1 FETCH (UID 10 BODY[] {1001}\r\n"},
         TransportErrorCode::TooLarge},
        // 20 announced, 12 sent: what follows does not close the FETCH list.
        {"literal shorter than announced",
         {"* 1 FETCH (UID 10 BODY[] {20}\r\nSubject: x\r\n)\r\nA3 OK done\r\n"},
         TransportErrorCode::Protocol},
        {"BYE in the middle", {"* BYE shutting down for maintenance\r\n"}, kImapErrBye},
        {"line without end", {std::string(200000, 'x')}, TransportErrorCode::Protocol},
        {"unclosed list",
         {"* 1 FETCH (UID 10 FLAGS (\\Seen\r\nA3 OK done\r\n"},
         TransportErrorCode::Protocol},
    };
    for (const Case& c : cases) {
        ScriptedServer server(With({{"A3 UID FETCH 10 (UID BODY.PEEK[])", c.reply, 10, 1, true}}));
        ImapClient imap(server.Port());
        // The limit is lowered to 100000, under the 200000-byte line that never ends.
        imap.client.Limits.ListingBytes = 100000;
        const Fetched f = FetchFrom(imap, {10});
        // Every case fails the fetch, delivers no message, raises exactly one error and drops the
        // connection.
        EXPECT_FALSE(f.ok) << c.name;
        EXPECT_TRUE(f.messages.empty()) << c.name;
        ASSERT_EQ(imap.errors.size(), 1u) << c.name;
        EXPECT_EQ(imap.errors[0].code, c.code) << c.name << ": " << imap.errors[0].text;
        EXPECT_FALSE(imap.client.Connected()) << c.name;
        if (c.code == kImapErrBye) {
            // The server's BYE text is carried into the error.
            EXPECT_NE(imap.errors[0].text.find("maintenance"), std::string::npos);
        }
    }
}

TEST(ImapScripted, ExpungeDuringFetchIsNotedAndTheOthersStillCome) {
    // After * 2 EXPUNGE the three messages are two, and after * 1 EXPUNGE they are one, so the
    // closing FETCH of sequence 1 is UID 12.
    ScriptedServer server(With({
        {"A3 UID FETCH 10:12 (UID BODY.PEEK[])",
         {"* 1 FETCH (UID 10 BODY[] {6}\r\nfirst\n)\r\n", "* 2 EXPUNGE\r\n* 1 EXPUNGE\r\n",
          "* 1 FETCH (UID 12 BODY[] {5}\r\nlast\n FLAGS (\\Seen))\r\n"
          "* 9 FETCH (UID 99 FLAGS (\\Seen))\r\nA3 OK done\r\n"}},
        {"A4 LOGOUT", {"* BYE bye\r\nA4 OK done\r\n"}},
    }));
    ImapClient imap(server.Port());
    const Fetched f = FetchFrom(imap, {10, 11, 12});
    ASSERT_TRUE(f.ok) << imap.log;
    ASSERT_EQ(f.messages.size(), 2u);  // 99 was not asked for
    // The body is exactly the 6-byte literal.
    EXPECT_EQ(f.messages[0].Body, "first\n");
    EXPECT_EQ(f.messages[1].Uid, 12u);
    // Flags match without regard to case.
    EXPECT_TRUE(f.messages[1].HasFlag("\\seen"));
    // Sequence 1 was UID 10 (seen in its FETCH); sequence 2 was never named by UID.
    EXPECT_EQ(imap.client.TakeVanished(), std::vector<uint32_t>{10});
    // 3 EXISTS less two expunges leaves 1.
    EXPECT_EQ(imap.client.Folder().Exists, 1u);
    EXPECT_EQ(imap.client.Folder().UidValidity, 7u);
    // The BYE before LOGOUT's OK is expected there and raises no error.
    EXPECT_TRUE(imap.client.Logout());
    EXPECT_TRUE(imap.errors.empty());
}

TEST(ImapScripted, LiteralsGoWithOrWithoutTheGoAhead) {
    // LOGIN needs a literal here: the password is 5 bytes, and it is sent only after "+ go".
    ScriptedServer server({
        {ScriptedServer::kNoLine, {"* OK [CAPABILITY IMAP4rev1] ready\r\n"}},
        // No AUTH=PLAIN: LOGIN, with a password that needs a literal.
        {"A1 LOGIN \"ann\" {5}", {"+ go\r\n"}},
        {ScriptedServer::kAnyLine, {"A1 OK [CAPABILITY IMAP4rev1 LITERAL+] in\r\n"}},
        {"A2 APPEND \"Sent &AOk-t&AOk-\" (\\Seen) {4+}", {}},
        {"body", {"A2 OK [APPENDUID 7 3] done\r\n"}},
    });
    // LITERAL+ arrives with the login reply, so the APPEND literal {4+} goes without waiting, and
    // the script has no go-ahead step before body.
    ImapClient imap(server.Port());
    imap.client.UserId = "ann";
    imap.client.UserPasswd = "p\xc3\xa4ss";
    ASSERT_TRUE(imap.client.Connect());
    ASSERT_TRUE(imap.client.Login()) << imap.log;
    // The password never appears in the log.
    EXPECT_EQ(imap.log.find("p\xc3\xa4ss"), std::string::npos) << imap.log;
    // The folder name goes out quoted and in modified UTF-7.
    ASSERT_TRUE(imap.client.Append("Sent \xc3\xa9t\xc3\xa9", "\\Seen", "body")) << imap.log;
}
