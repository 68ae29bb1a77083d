// HTML read as text: for searching, and as readable lines for quoting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/HtmlEntities.h"
#include "text/HtmlText.h"

namespace {

using Lines = std::vector<std::string>;

// One row of the search-text table: name becomes the instance's name, html is the input, and text
// is the exact output expected from AppendHtmlText.
struct HtmlCase {
    const char* name;
    const char* html;
    const char* text;
};

// The spaces in the expected texts show three things: breaking tags such as p, br and td become
// one space, inline tags such as b vanish, and an unfinished tag drops the rest of the input.
const HtmlCase kHtmlCases[] = {
    {"TagsDropped", "<p class=\"x\">Hello <b>wor</b>ld</p>", " Hello world "},
    {"BreakingTagsSeparate", "one<br>two<td>three", "one two three"},
    {"References", "a &amp; b &lt;c&gt; &#233;t&#xE9; &nbsp;x", "a & b <c> été  x"},
    {"UnknownReferenceKept", "&bogus; &amp", "&bogus; &amp"},
    {"ScriptAndStyleDropped", "a<script>var x='<b>';</SCRIPT>b<style>p{}</style>c", "abc"},
    {"CommentDropped", "a<!-- <p>hidden</p> -->b", "ab"},
    {"LoneLessThanIsText", "1 < 2 and 3<4", "1 < 2 and 3<4"},
    {"UnclosedTagEndsText", "text <a href=", "text "},
};

class SearchTextTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(SearchTextTest, GivesTheTextAReaderSees) {
    std::string out;
    AppendHtmlText(GetParam().html, out);
    EXPECT_EQ(out, GetParam().text);
}

// Each instance is named after its case, as in
// Cases/SearchTextTest.GivesTheTextAReaderSees/TagsDropped.
INSTANTIATE_TEST_SUITE_P(Cases, SearchTextTest, ::testing::ValuesIn(kHtmlCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ReadableLines, KeepsParagraphsAndListItemsAndDropsMarkup) {
    const Lines html = {
        "<html><head><title>T</title><style>p { color: red }</style></head>",
        "<body><p>Hello   <b>Ann</b>,</p>",
        "<p>Two&nbsp;items &amp; a <a href=\"http://x\">link</a>:</p>",
        "<ul><li>first</li>",
        "<li> second &lt;one&gt;</li></ul>",
        "<script>alert('no')</script><!-- hidden -->",
        "<div>Line one<br>line two<br><br>after &#233;&#x20AC;</div></body></html>"};
    // A paragraph or a list ends with one empty line, and each item starts with "- ". Runs of
    // spaces and &nbsp; become one space, and a double br gives one empty line. Title, style,
    // script and comments leave nothing.
    const Lines expected = {"Hello Ann,",
                            "",
                            "Two items & a link:",
                            "",
                            "- first",
                            "- second <one>",
                            "",
                            "Line one",
                            "line two",
                            "",
                            "after \xC3\xA9\xE2\x82\xAC"};
    EXPECT_EQ(HtmlToReadableLines(html), expected);
}

TEST(ReadableLines, LeavesStrayAmpersandsAndAngles) {
    EXPECT_EQ(HtmlToReadableLines({"a & b < c &unknown; d"}), Lines{"a & b < c &unknown; d"});
    // Blank input lines and an empty paragraph give no lines at all, not empty ones.
    EXPECT_EQ(HtmlToReadableLines({"", "<p></p>", ""}), Lines{});
}

// Every named reference of HTML5 is known, by its exact name and with its ";"; numbers
// past Unicode read as U+FFFD.
TEST(ReadableLines, ReferencesAreThoseOfHtml5) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"caf&eacute; &Uuml;ber &frac12;",
         "caf\xC3\xA9 \xC3\x9C"
         "ber \xC2\xBD"},
        {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
        {"&nvlt;", "<\xE2\x83\x92"},
        {"&AMP; &Amp; &amp &eacute", "& &Amp; &amp &eacute"},
        {"&#x110000; &#99999999999999999999; &#0;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
        {"&#xZZ; &#; &;", "&#xZZ; &#; &;"},
    };
    for (const auto& c : cases) {
        // Both paths are checked, so readable lines and search text decode references alike. Names
        // are case-sensitive (&Amp; is kept), a reference needs its ';', and zero also reads as
        // the replacement character.
        EXPECT_EQ(HtmlToReadableLines({c.html}), Lines{c.text}) << c.html;
        std::string searched;
        AppendHtmlText(c.html, searched);
        EXPECT_EQ(searched, c.text) << c.html;
    }
    EXPECT_EQ(HtmlEntityText("eacute"), "\xC3\xA9");
    // A name passed with its ';' gives an empty string.
    EXPECT_EQ(HtmlEntityText("Eacute;"), "");
}

}  // namespace
