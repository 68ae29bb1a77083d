/*
 * Tests the criteria comparison and the text each message field yields. A table of match types,
 * criteria and field texts shows that only ASCII letters are compared without regard to case.
 * "contains" and "does not contain" come out as opposites, as do "is" and "is not". Type numbers
 * outside the known ones never match. A second test maps field numbers to message texts, with body
 * lines joined by CRLF.
 */
#include "rules/CriteriaMatches.h"

#include <gtest/gtest.h>

#include "store/cPR3Message.h"

namespace {

TEST(CriteriaMatches, ComparesWithCaseRulesForAsciiLettersOnly) {
    const std::string from = "Ann Lee <ann@example.org>";
    struct Case {
        const char* what;
        int type;
        std::string criteria;
        std::string field;
        bool matches;
    } cases[] = {
        {"is, other letter case", ctIs, "ANN LEE <Ann@Example.ORG>", from, true},
        {"is, bare address", ctIs, "ann@example.org", from, false},
        {"contains, bare address", ctContains, "ann@example.org", from, true},
        {"is not, same text", ctIsNot, "ann lee <ann@example.org>", from, false},
        {"is not, other text", ctIsNot, "bob", from, true},
        {"does not contain, absent", ctDoesNotContain, "offer", "Meeting at noon", true},
        {"does not contain, in capitals", ctDoesNotContain, "offer", "Special OFFER", false},
        {"accented capital is not lowered", ctIs, "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false},
        {"accented letter compared exactly", ctContains, "\xc3\xa9t\xc3\xa9",
         "Un \xc3\xa9t\xc3\xa9", true},
        {"empty criteria, contains", ctContains, "", "anything", true},
        {"empty criteria, does not contain", ctDoesNotContain, "", "anything", false},
        {"empty criteria, is, empty field", ctIs, "", "", true},
        {"empty criteria, is, filled field", ctIs, "", "x", false},
        {"unknown type", 4, "x", "x", false},
        {"negative type", -1, "x", "x", false},
    };
    // Each row streams its description so a failure names it; accented letters are multi-byte
    // UTF-8 and must match byte for byte.
    for (const auto& c : cases) {
        EXPECT_EQ(CriteriaMatches(c.type, c.criteria, c.field), c.matches) << c.what;
    }
}

TEST(CriteriaMatches, FieldsGiveTheirTextsAndTheBodyKeepsItsLineBreaks) {
    cPR3Message m;
    m.From = "From text";
    m.Subject = "Subject text";
    m.SendTo = "to@x";
    m.Sender = "sender@x";
    m.CC = "cc@x";
    m.Account = "Work";
    m.Body = {"first", "", "last"};
    const char* expected[] = {"From text", "Subject text",         "to@x", "sender@x", "cc@x",
                              "Work",      "first\r\n\r\nlast\r\n"};
    // Fields 0 to 6 are From, Subject, SendTo, Sender, CC, Account and Body; each body line,
    // including the empty one and the last, ends in CRLF.
    for (int field = 0; field < 7; ++field) {
        EXPECT_EQ(CriteriaFieldText(m, field), expected[field]) << field;
    }
    // Any number past the body field gives empty text.
    EXPECT_EQ(CriteriaFieldText(m, 7), "");
    // Case is folded in the body too, but "is" needs the final CRLF exactly.
    EXPECT_TRUE(CriteriaMatches(ctIs, "FIRST\r\n\r\nLAST\r\n", CriteriaFieldText(m, cfBody)));
    EXPECT_FALSE(CriteriaMatches(ctIs, "first\r\n\r\nlast", CriteriaFieldText(m, cfBody)));
}

}  // namespace
