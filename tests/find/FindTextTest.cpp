// The text tests of searching: the case rule and the HTML text as one message is searched.
#include <gtest/gtest.h>

#include "find/MessageMatcher.h"

namespace {

struct FoldCase {
    const char* name;
    const char* needle;
    const char* haystack;
    // When false, letters are compared after case folding; when true, they must match exactly.
    bool caseSensitive;
    bool found;
};

// Folding is full Unicode: sharp s matches "SS", and final and medial sigma match. Accented
// letters are not reduced to their base letter. Bytes that are not valid UTF-8 stay as they are,
// while the ASCII after them still folds.
const FoldCase kFoldCases[] = {
    {"AsciiWithoutCase", "INVOICE", "your invoice no. 4", false, true},
    {"AsciiWithCase", "INVOICE", "your invoice no. 4", true, false},
    {"AsciiWithCaseExact", "invoice", "your invoice no. 4", true, true},
    {"LatinAccents", "ÉTÉ", "un bel été", false, true},
    {"LatinAccentsWithCase", "ÉTÉ", "un bel été", true, false},
    {"SharpSFoldsToSs", "STRASSE", "Hauptstraße 5", false, true},
    {"GreekFinalSigma", "ΚΟΣΜΟΣ", "ο κοσμος", false, true},
    {"Cyrillic", "ПРИВЕТ", "привет, мир", false, true},
    {"KelvinSignIsK", "kelvin",
     "\xE2\x84\xAA"
     "ELVIN",
     false, true},
    {"AccentIsNotItsBaseLetter", "ete", "un bel été", false, false},
    {"NotUtf8KeptAsIs", "abc",
     "\xFF\xFE"
     "ABC",
     false, true},
};

class FoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, FindsAsTheCaseRuleSays) {
    const FoldCase& c = GetParam();
    TFindCriteria criteria;
    criteria.Text = c.needle;
    criteria.CaseSensitive = c.caseSensitive;
    TMessageMatcher matcher(criteria);
    EXPECT_EQ(matcher.Contains(c.haystack), c.found);
}

// The case's name becomes the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Cases, FoldTest, ::testing::ValuesIn(kFoldCases),
                         [](const auto& c) { return std::string(c.param.name); });

cPR3Message Message(const std::string& subject, const std::string& from, TLineList body,
                    bool html = false) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = subject;
    rec.From = from;
    rec.Body = std::move(body);
    rec.IsHtml = html;
    return rec;
}

TEST(MessageMatcherTest, SearchesOnlyTheChosenFields) {
    const cPR3Message rec =
        Message("Quarterly plan", "Ann Lee <ann@example.org>", {"see the budget", "attached"});
    struct {
        bool subject, author, body;
        const char* text;
        bool found;
    } cases[] = {
        {true, false, false, "plan", true},        {true, false, false, "ann", false},
        {false, true, false, "ANN@EXAMPLE", true}, {false, false, true, "budget", true},
        {true, true, false, "budget", false},      {false, false, true, "budget\r\nattached", true},
    };
    for (const auto& c : cases) {
        // The fields are, in order: text, search subject, search author, search body,
        // case-sensitive. The last case shows that body lines are searched joined by "\r\n".
        TMessageMatcher matcher({c.text, c.subject, c.author, c.body, false});
        EXPECT_EQ(matcher.Matches(rec), c.found) << c.text;
    }
}

// The class attribute holds "invoice" but is markup, so it is not found. "ORD" and "ER" split by a
// tag join into "ORDER", which matches.
TEST(MessageMatcherTest, HtmlBodyIsSearchedWithoutItsMarkup) {
    const cPR3Message rec =
        Message("x", "y", {"<html><body class=\"invoice\">", "Caf&eacute; <b>ORD</b>ER"}, true);
    TMessageMatcher order({"order", false, false, true, false});
    EXPECT_TRUE(order.Matches(rec));
    TMessageMatcher markup({"invoice", false, false, true, false});
    EXPECT_FALSE(markup.Matches(rec));
}

}  // namespace
