// The reply readers on their own (status lines, numbers in reply texts, SMTP lines),
// and the clients refusing calls that cannot work.
#include <gtest/gtest.h>

#include "transport/ProtocolReplies.h"
#include "transport/TZavPOP.h"
#include "transport/TZavSMTP.h"
#include "transport/TransportError.h"

TEST(ProtocolReplies, Pop3StatusLines) {
    struct Case {
        const char* line;
        bool ok;
        const char* status;
        const char* text;
    };
    // The cases expect the status to be the first four characters, with a trailing space dropped,
    // and the rest to be the text. Ok is true only when the status is exactly "+OK". So "+OKAY"
    // gives "+OKA" and "Y", and fails.
    for (const Case& c : {Case{"+OK", true, "+OK", ""}, Case{"+OK 2 320", true, "+OK", "2 320"},
                          Case{"-ERR no such message", false, "-ERR", "no such message"},
                          Case{"+OKAY", false, "+OKA", "Y"}, Case{"", false, "", ""},
                          Case{"* garbage", false, "* ga", "rbage"}}) {
        SCOPED_TRACE(c.line);
        Pop3Reply reply = ParsePop3Reply(c.line);
        EXPECT_EQ(reply.Ok, c.ok);
        EXPECT_EQ(reply.Status, c.status);
        EXPECT_EQ(reply.Text, c.text);
    }
    // The word at the given index is read as a number. If it is missing, not all digits, or too
    // large, the default is returned: "1 12x" at index 1 gives 100.
    EXPECT_EQ(WordAsNumber("2 320", 0, 0), 2u);
    EXPECT_EQ(WordAsNumber("1 4096", 1, 100), 4096u);
    EXPECT_EQ(WordAsNumber("1", 1, 100), 100u);
    EXPECT_EQ(WordAsNumber("1 12x", 1, 100), 100u);
    EXPECT_EQ(WordAsNumber("x 99999999999999999999999", 1, 7), 7u);
    // One leading dot is removed when something follows it. A lone "." is returned unchanged.
    EXPECT_EQ(UnstuffPop3Line(".."), ".");
    EXPECT_EQ(UnstuffPop3Line(".x"), "x");
    EXPECT_EQ(UnstuffPop3Line("."), ".");
}

TEST(ProtocolReplies, SmtpLinesAndEhloKeywords) {
    SmtpReplyReader reader;
    // Add returns true only for the line that ends the reply: a code followed by a space, or a
    // code alone. Lines with a dash after the code continue the reply.
    EXPECT_FALSE(reader.Add("250-fixture.test"));
    EXPECT_FALSE(reader.Add("250-AUTH LOGIN PLAIN"));
    EXPECT_FALSE(reader.Add("250-8BITMIME"));
    EXPECT_TRUE(reader.Add("250 STARTTLS"));
    EXPECT_EQ(reader.Code(), 250);
    SmtpCapabilities caps = ParseEhloReply(reader.Lines());
    EXPECT_TRUE(caps.StartTls && caps.EightBitMime && caps.AuthPlain && caps.AuthLogin);

    reader.Clear();
    EXPECT_TRUE(reader.Add("354")) << "a code alone ends the reply";
    EXPECT_EQ(reader.Text(), "");
    reader.Clear();
    EXPECT_TRUE(reader.Add("550 " + std::string(100, 'x')));
    // The stored reply text is capped at 64 characters.
    EXPECT_EQ(reader.Text().size(), 64u);
    // A line with a short, non-numeric or badly separated code, or with no code at all, throws
    // ESocketError.
    for (const char* bad : {"25", "2x0 ok", "250:ok", "hello"})
        EXPECT_THROW(reader.Add(bad), ESocketError) << bad;
}

TEST(ProtocolClients, CallsWithoutAConnectionFailBeforeSending) {
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const ETransportError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    TZavPOP pop;
    // Login without a connection throws its own message. Retrieve, RetrieveHeaders, Dele and
    // SendMail throw "Not connected.", while Quit simply returns true.
    EXPECT_EQ(message([&] { pop.Login(); }), "Invalid Op. Not connected.");
    EXPECT_EQ(message([&] { pop.Retrieve(1); }), "Not connected.");
    EXPECT_EQ(message([&] { pop.RetrieveHeaders(1); }), "Not connected.");
    EXPECT_EQ(message([&] { pop.Dele(1); }), "Not connected.");
    EXPECT_TRUE(pop.Quit());
    TZavSMTP smtp;
    EXPECT_EQ(message([&] { smtp.SendMail("a@b", {"c@d"}, {}); }), "Not connected.");
}
