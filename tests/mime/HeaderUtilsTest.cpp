// Finding and unfolding headers, parameters, boundaries, encoded words, unique values.
#include <gtest/gtest.h>

#include <set>

#include "mime/HeaderUtils.h"

namespace {

// Names are passed in upper case with their colon and match without regard to case. A leading
// empty line does not end the block. Continuation lines, whether starting with tab or blanks, are
// joined by single blanks, and trailing blanks are trimmed.
TEST(FindHeader, MatchesTheNameAtTheStartOfALineInTheHeaderBlock) {
    const TLines lines = {"",         "Reply-To: r@x", "To: t@x", "Subject: Hello", "\tWorld",
                          "  again ", "X-Empty:",      "",        "Cc: body@x"};
    std::string line;
    ASSERT_TRUE(FindHeader("TO:", lines, line));
    EXPECT_EQ(line, "To: t@x");
    ASSERT_TRUE(FindHeader("SUBJECT:", lines, line));
    EXPECT_EQ(line, "Subject: Hello World again");
    EXPECT_FALSE(FindHeader("CC:", lines, line)) << "after the empty line is the body";
    // An empty line list finds nothing.
    EXPECT_FALSE(FindHeader("FROM:", TLines{}, line));
    ASSERT_TRUE(FindHeader("X-EMPTY:", lines, line));
    EXPECT_EQ(GetHeaderValue(line), "");
}

// The header block also ends at the first line that is neither "Name:" nor a continuation. So "To:
// body@x" after the Base64 line counts as body.
TEST(FindHeader, ABodyWithoutSeparatorEndsTheBlock) {
    const TLines lines = {"Subject: s", "Content-Type: text/plain", "QUJD", "To: body@x"};
    std::string line;
    EXPECT_FALSE(FindHeader("TO:", lines, line));
    EXPECT_TRUE(IsHeaderLine("X-A: b"));
    EXPECT_TRUE(IsHeaderLine(" continued"));
    EXPECT_FALSE(IsHeaderLine("QUJD"));
    // A field name containing a blank is not a header name.
    EXPECT_FALSE(IsHeaderLine("two words: x"));
    EXPECT_FALSE(IsHeaderLine(""));
}

// Old mailers write blanks between a field name and its colon; the field is still found,
// and handed out as "Name:" so every reader of the value gets it.
TEST(FindHeader, BlanksBeforeTheColonStillNameTheField) {
    const TLines lines = {"From  : John <j@x.org>",
                          "Subject\t: Hi",
                          "Content-Type :  text/html",
                          "To:t@x",
                          "",
                          "body"};
    // Only the blanks before the colon are dropped. What follows the colon is kept as written,
    // such as the two blanks in the Content-Type value.
    struct Case {
        const char* name;
        const char* line;
    } const cases[] = {
        {"FROM:", "From: John <j@x.org>"},
        {"SUBJECT:", "Subject: Hi"},
        {"CONTENT-TYPE:", "Content-Type:  text/html"},
        {"TO:", "To:t@x"},
    };
    std::string line;
    for (const Case& c : cases) {
        ASSERT_TRUE(FindHeader(c.name, lines, line)) << c.name;
        EXPECT_EQ(line, c.line);
    }
    // A name that is only a prefix of a field name does not match it.
    EXPECT_FALSE(FindHeader("SUBJ:", lines, line));
    EXPECT_TRUE(IsHeaderLine("X-Old \t : b"));
    EXPECT_FALSE(IsHeaderLine("two words : x"));
}

// GetHeaderValue trims both ends and keeps semicolons. GetHeaderParam with the header's own name
// gives the first ';' segment. With a parameter name, it gives the text after that name up to the
// next ';', starting at the '='.
TEST(HeaderValues, UnstructuredValuesKeepTheirSemicolons) {
    EXPECT_EQ(GetHeaderValue("Subject:  Meeting; agenda "), "Meeting; agenda");
    EXPECT_EQ(GetHeaderParam("CONTENT-TYPE:", "Content-Type: text/plain; charset=x"), "text/plain");
    EXPECT_EQ(GetHeaderParam("NAME", "Content-Type: x; name=a.txt; y=1"), "=a.txt");
    EXPECT_EQ(GetHeaderParam("NAME", "Content-Type: x"), "");
}

// These cases cover quoted and bare values, name matching without regard to case, trimming before
// ';', and backslash escapes inside quotes. They also cover the starred extended form with charset
// conversion to UTF-8, numbered continuations joined in order, and the extended form winning over
// the plain one. An encoded word inside a quoted value is decoded too.
TEST(HeaderValues, StructuredParameters) {
    struct Case {
        const char* line;
        const char* name;
        bool found;
        std::string value;
    } const cases[] = {
        {"Content-Type: a/b; name=\"x y.txt\"", "name", true, "x y.txt"},
        {"Content-Type: a/b; NAME=plain.txt ; other=1", "name", true, "plain.txt"},
        {"Content-Disposition: attachment; filename=\"a\\\"b.txt\"", "filename", true, "a\"b.txt"},
        {"Content-Type: a/b; filename=x", "name", false, ""},
        {"Content-Disposition: a; filename*=UTF-8''%C3%A9t%C3%A9.txt", "filename", true,
         "\xC3\xA9t\xC3\xA9.txt"},
        {"Content-Disposition: a; filename*=iso-8859-1'fr'caf%E9.txt", "filename", true,
         "caf\xC3\xA9.txt"},
        {"Content-Disposition: a; filename*0=\"long\"; filename*1=\"name.txt\"", "filename", true,
         "longname.txt"},
        {"Content-Disposition: a; filename*0*=UTF-8''%C3%A9; filename*1=\".txt\"", "filename", true,
         "\xC3\xA9.txt"},
        {"Content-Disposition: a; filename=\"old.txt\"; filename*=UTF-8''new.txt", "filename", true,
         "new.txt"},
        {"Content-Type: a/b; name=\"=?UTF-8?B?w6k=?=.txt\"", "name", true, "\xC3\xA9.txt"},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(GetStructuredParam(c.line, c.name, value), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
}

// The delimiter is "--" plus the boundary. A quoted boundary may hold blanks and '=', a bare one
// stops at ';', and a boundary without a preceding ';' is still found.
TEST(HeaderValues, ExtractBoundary) {
    EXPECT_EQ(ExtractBoundary("Content-Type: multipart/mixed; boundary=\"abc\"; x=1"), "--abc");
    EXPECT_EQ(ExtractBoundary("Content-Type: multipart/mixed; boundary=abc; x=1"), "--abc");
    EXPECT_EQ(ExtractBoundary("Content-Type: multipart/mixed; BOUNDARY=\"a b=c\""), "--a b=c");
    EXPECT_EQ(ExtractBoundary("Content-Type: multipart/mixed boundary=abc"), "--abc");
    // Without a usable boundary no body line can ever equal the delimiter.
    for (const char* line :
         {"Content-Type: multipart/mixed", "Content-Type: multipart/x; boundary=\"\""}) {
        const std::string d = ExtractBoundary(line);
        // A '\n' in the result is what keeps it from equalling any single body line.
        EXPECT_NE(d.find('\n'), std::string::npos) << line;
    }
}

// Everything up to and including the first empty line goes, along with the blank-only line right
// after it. A later empty line is kept. Without any empty line, every line is treated as header
// and removed.
TEST(HeaderValues, RemoveHeaderLinesAndQuotes) {
    TLines lines = {"A: 1", " cont", "", "  ", "body", "", "more"};
    RemoveHeaderLines(lines);
    EXPECT_EQ(lines, (TLines{"body", "", "more"}));
    TLines noBlank = {"A: 1", "B: 2"};
    RemoveHeaderLines(noBlank);
    EXPECT_TRUE(noBlank.empty());
    // StripQuotes drops one leading and one trailing quote, double or single, so a lone quote
    // leaves nothing.
    EXPECT_EQ(StripQuotes("\"abc'"), "abc");
    EXPECT_EQ(StripQuotes("\""), "");
    EXPECT_EQ(StripQuotes(""), "");
    EXPECT_EQ(RemoveChar("a'b'c", '\''), "abc");
}

// Q words turn '_' into a blank, and an unknown encoding letter drops the word. An unterminated
// word stays literal. Whitespace between two adjacent words is dropped but other text between them
// is kept. An unknown charset decodes like ISO-8859-1, a "*lang" suffix is ignored, and plain text
// outside words is converted the same way.
TEST(EncodedWords, DecodeToUtf8) {
    struct Case {
        const char* in;
        std::string out;
    } const cases[] = {
        {"=?ISO-8859-1?Q?Caf=E9_bar?=", "Caf\xC3\xA9 bar"},
        {"=?UTF-8?B?SGVsbG8=?=", "Hello"},
        {"=?x?X?abc?= ok", " ok"},
        {"=?x?Q?abc", "=?x?Q?abc"},
        {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
        {"=?UTF-8?Q?a?=\t =?ISO-8859-1?Q?=E9?=", "a\xC3\xA9"},
        {"=?UTF-8?Q?a?= x =?UTF-8?Q?b?=", "a x b"},
        {"Re: =?utf-8?B?w6k=?= end", "Re: \xC3\xA9 end"},
        // A character split across two words is joined before conversion.
        {"=?UTF-8?B?w6nD?= =?UTF-8?B?qQ==?=", "\xC3\xA9\xC3\xA9"},
        {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {"=?unknown-charset?Q?=E9?=", "\xC3\xA9"},
        {"=?UTF-8*en?Q?lang?=", "lang"},
        {"plain \xE9", "plain \xC3\xA9"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeEncodedWords(c.in), c.out) << c.in;
}

// The sample id fixes only the expected length. The eight characters from offset 16 must fall in
// 'a'..'t'. A boundary is a 13-character prefix followed by 12 characters in 'a'..'y'. The 200
// calls come in quick succession and must all differ.
TEST(UniqueValues, IdsAndBoundariesHaveTheirShapeAndDifferWithinOneMillisecond) {
    std::set<std::string> ids, boundaries;
    for (int i = 0; i < 200; ++i) {
        const std::string id = GenerateMessageId("host.example");
        ASSERT_EQ(id.size(), std::string("<ZAV.2026.01.01.abcdefgh@host.example>").size()) << id;
        EXPECT_EQ(id.substr(0, 5), "<ZAV.");
        EXPECT_EQ(id.substr(id.size() - 14), "@host.example>");
        for (char c : id.substr(16, 8)) EXPECT_TRUE(c >= 'a' && c <= 't') << id;
        ids.insert(id);
        const std::string b = GenerateBoundary();
        ASSERT_EQ(b.size(), 25u);
        EXPECT_EQ(b.substr(0, 13), "--_ZAV_bound_");
        for (char c : b.substr(13)) EXPECT_TRUE(c >= 'a' && c <= 'y') << b;
        boundaries.insert(b);
    }
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(boundaries.size(), 200u);
}

}  // namespace
