/*
 * Tests the text routines used when composing: subject prefixes, reply introductions, quoting,
 * reply-all recipient lists, ROT13, header field cleaning and address completion. Each works on
 * strings and line lists alone, so the cases need no files and no window.
 */
#include <gtest/gtest.h>

#include "compose/ComposeText.h"

namespace {

TEST(ComposeText, PrefixSubject) {
    struct Case {
        const char* prefix;
        const char* subject;
        const char* expected;
    };
    // A subject that already starts with the prefix, compared without case, is kept unchanged.
    // Otherwise the prefix goes in front with no blank added, even when the subject is shorter
    // than the prefix.
    const Case cases[] = {
        {"Re:", "Re: Lunch", "Re: Lunch"},
        {"Re:", "Lunch", "Re:Lunch"},
        {"FW:", "Re: Lunch", "FW:Re: Lunch"},
        {"Re:", "RE: Hello", "RE: Hello"},
        {"Re:", "", "Re:"},
        {"Re:", "R", "Re:R"},
        {"FW:", "fw:x", "fw:x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrefixSubject(c.prefix, c.subject), c.expected) << c.prefix << c.subject;
    }
}

TEST(ComposeText, ReplyIntroReplacesPlaceholdersInTurn) {
    // An empty template falls back to a fixed line that names the sender.
    EXPECT_EQ(FormatReplyIntro("", "Ann Lee", "1/2/26"),
              TLineList{"Original message from: Ann Lee"});
    // $NL splits the result into lines, so a trailing $NL leaves an empty last line. In the next
    // case "$FROM!" becomes "a$DATEb$NLc!", then "aDb$NLc!", and then the two lines "aDb" and
    // "c!".
    EXPECT_EQ(FormatReplyIntro("On $DATE, $FROM wrote:$NL", "Ann", "D"),
              (TLineList{"On D, Ann wrote:", ""}));
    // A name is inserted first, so its own placeholders are replaced by the later passes.
    EXPECT_EQ(FormatReplyIntro("$FROM!", "a$DATEb$NLc", "D"), (TLineList{"aDb", "c!"}));
    // Placeholders are recognised only in capitals.
    EXPECT_EQ(FormatReplyIntro("$from $Date", "Ann", "D"), TLineList{"$from $Date"});
}

TEST(ComposeText, QuotesEveryLineWithoutBlank) {
    // The prefix goes directly before each line, with no blank, even on an empty line.
    EXPECT_EQ(QuoteLines({"one", "", " two"}, ">"), (TLineList{">one", ">", "> two"}));
}

TEST(ComposeText, ReplyAllAddsTheOriginalToButNeitherOneselfNorAnyAddressTwice) {
    cPR3Message rec;
    rec.FromEmail = "a@x.org";
    rec.ReplyTo = "b@x.org";
    rec.CC = "\"Carl\" <c@x.org>, \"d@x.org\" <d@x.org>";
    rec.SendTo =
        "Me <ME@example.org>, \"Lee, Ann\" <ann@x.org>, a@x.org, c@X.org, "
        "replies@example.org, \"Say \\\"hi\\\"\" <hi@x.org>";
    EXPECT_EQ(ReplyAllRecipients(rec, {"me@example.org", "replies@example.org"}),
              "a@x.org,b@x.org,\"Carl\" <c@x.org>,d@x.org,\"Lee, Ann\" <ann@x.org>,"
              "\"Say \\\"hi\\\"\" <hi@x.org>");
    rec.ReplyTo.clear();
    rec.CC.clear();
    rec.BCC = "e@x.org";
    rec.SendTo = "me@example.org";
    EXPECT_EQ(ReplyAllRecipients(rec, {"me@example.org"}), "a@x.org,e@x.org");
    // One's own address is left out only of the To it copies: a copy to oneself stays.
    rec.CC = "me@example.org";
    EXPECT_EQ(ReplyAllRecipients(rec, {"me@example.org"}), "a@x.org,me@example.org,e@x.org");
}

TEST(ComposeText, Rot13MovesLettersOnly) {
    // Only ASCII letters move 13 places. Digits, punctuation and bytes from 0x80 up are unchanged,
    // which makes a second pass restore the text.
    EXPECT_EQ(Rot13("Hello, World! az AZ mn 09 \xC3\xA9"), "Uryyb, Jbeyq! nm NM za 09 \xC3\xA9");
    EXPECT_EQ(Rot13(Rot13("Round trip")), "Round trip");
}

TEST(ComposeText, HeaderFieldsCannotCarryLineBreaks) {
    // Each CR and each LF becomes one blank, so CR LF gives two.
    EXPECT_EQ(HeaderFieldText("bob@x.org\r\nBcc: eve@y.org"), "bob@x.org  Bcc: eve@y.org");
    EXPECT_EQ(HeaderFieldText("a\nb\rc"), "a b c");
}

TEST(ComposeText, CompletesTheLastAddress) {
    const std::vector<std::string> list = {"ann@x.org", "Ann Lee <ann@x.org>", "support@x.org",
                                           "Support Desk <support@x.org>"};
    auto c = CompleteAddress("Ann, su", {"Support Desk", "support@x.org"});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->head, "Ann,");
    EXPECT_EQ(c->typed, "su");
    EXPECT_EQ(c->entry, "Support Desk");

    c = CompleteAddress("ANN l", list);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->head, "");
    EXPECT_EQ(c->entry, "Ann Lee <ann@x.org>");

    // Nothing typed after the last comma, empty input and no matching entry each give no
    // completion.
    EXPECT_FALSE(CompleteAddress("Ann, ", list));
    EXPECT_FALSE(CompleteAddress("", list));
    EXPECT_FALSE(CompleteAddress("zed", list));
}

}  // namespace
