// Reading received messages: header fields, parts, attachments, text conversion.
#include <gtest/gtest.h>

#include <chrono>

#include "mime/Charset.h"
#include "mime/MimeParts.h"
#include "mime/TZavMsg.h"
#include "support/PeakMemory.h"

namespace {

// Builds a fresh message and runs ParseRaw on the whole text. Each call starts from an empty
// TZavMsg, so no field carries over from an earlier parse.
TZavMsg Parse(const std::string& raw) {
    TZavMsg msg;
    msg.ParseRaw(raw);
    return msg;
}

// Puts "\n" after every line, the last one included. An empty list gives "" and {"a"} gives "a\n",
// so a comparison also shows where lines split and whether a final break exists.
std::string Join(const TTextLines& lines) {
    std::string out;
    for (std::string_view l : lines) out.append(l).append("\n");
    return out;
}

// The lines SplitRawLines finds in `raw`, as text.
std::vector<std::string_view> RawLines(std::string_view raw) {
    // SplitRawLines gives line references, not text. LineSpan pairs them with raw.data() to turn
    // each one into a string_view that the test can compare.
    const TLineRefs refs = SplitRawLines(raw);
    const LineSpan lines(raw.data(), refs);
    return {lines.begin(), lines.end()};
}

// CR, LF and CR LF each end one line, but LF followed by CR is two ends: "a\n\rb" gives a, "", b.
// A final line end adds no empty line, so "" gives no lines and "a\n" gives one. Traced through
// "\r\r\n\n": CR ends an empty line, CR LF ends another, and LF ends a third.
TEST(Parser, EveryKindOfLineEndEndsALine) {
    using Views = std::vector<std::string_view>;
    const std::pair<std::string_view, Views> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\r\n\r\nc\n", {"a", "b", "", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\r\n\n", {"", "", ""}},
        {"x\ny\rz\r\n", {"x", "y", "z"}},
    };
    // Streaming the input after the check names the failing case in the report.
    for (const auto& [text, lines] : cases) EXPECT_EQ(RawLines(text), lines) << text;
}

TEST(Parser, MessageWithoutContentTypeIsPlainText) {
    // The message has no Content-Type, and its recipient and subject values hold semicolons that
    // must survive as written.
    const TZavMsg m = Parse(
        "From: Ann <ann@x>\r\nTo: bob@y; carl@z\r\nSubject: Meeting; agenda\r\n"
        "Message-ID: <1@x>\r\nBcc: hidden@x\r\nCC: \"Lee, Ann\" <a@b>, c@d\r\n"
        "Reply-To: r@x\r\nSender: =?UTF-8?Q?S=C3=A9b?= <s@x>\r\nDate: Tue, 20 May 2003 14:05:09 "
        "+0200\r\n"
        "\r\nline 1\r\n\r\nline 3\r\n");
    // The defaults come out upper-cased, as the parser's own type and encoding values do.
    EXPECT_EQ(m.ContentType, "TEXT/PLAIN");
    EXPECT_EQ(m.ContentTransferEncoding, "7BIT");
    EXPECT_EQ(m.Text, (TLines{"line 1", "", "line 3"}));
    EXPECT_EQ(m.From, "Ann <ann@x>");
    // To and Subject keep their text as received, semicolons and all.
    EXPECT_EQ(m.SendTo, "bob@y; carl@z");
    EXPECT_EQ(m.Subject, "Meeting; agenda");
    EXPECT_EQ(m.MessageId, "<1@x>");
    // CC is rewritten: a quoted name with a comma stays one address, and the bare c@d gains its
    // address as a quoted display name.
    EXPECT_EQ(m.CC, "\"Lee, Ann\" <a@b>, \"c@d\" <c@d>");
    // Reply-To gets the same name-and-angle form as CC.
    EXPECT_EQ(m.ReplyTo, "\"r@x\" <r@x>");
    // Sender's encoded word is decoded to UTF-8 and then quoted like a CC name.
    EXPECT_EQ(m.Sender,
              "\"S\xC3\xA9"
              "b\" <s@x>");
    EXPECT_EQ(m.Date, "Tue, 20 May 2003 14:05:09 +0200");
    // The Bcc line was received, yet BCC stays empty; Headers still counts it among the nine lines
    // (From, To, Subject, Message-ID, Bcc, CC, Reply-To, Sender, Date).
    EXPECT_EQ(m.BCC, "");
    EXPECT_EQ(m.Headers.size(), 9u);
    EXPECT_FALSE(m.IsHtml);
    // An empty Content-Type and a blank transfer encoding fall back to the same defaults as absent
    // ones. This input also uses bare LF line ends.
    const TZavMsg empty = Parse("Content-Type:\nContent-Transfer-Encoding: \n\nbody\n");
    EXPECT_EQ(empty.ContentType, "TEXT/PLAIN");
    EXPECT_EQ(empty.ContentTransferEncoding, "7BIT");
    EXPECT_EQ(empty.Text, (TLines{"body"}));
}

// One header field can hold no more than a bounded size, on one line or folded over
// many; the rest is cut and said, and the other fields and the body stay whole.
TEST(Parser, AHugeHeaderFieldIsCutToItsLimit) {
    // Two shapes go over the limit: one line of three times the limit, and a short first line
    // followed by 3000 continuation lines of 1000 'y' each.
    const std::string huge(3 * kMaxHeaderFieldBytes, 'x');
    std::string folded;
    for (int i = 0; i < 3000; ++i) folded += " " + std::string(1000, 'y') + "\r\n";
    // Each oversize Subject sits between From and To, so the check also sees whether its
    // neighbours and the body survive.
    for (const std::string& field : {"Subject: " + huge + "\r\n", "Subject: start\r\n" + folded}) {
        const TZavMsg m = Parse("From: a@x\r\n" + field + "To: b@y\r\n\r\nBody\r\n");
        size_t headerBytes = 0;
        // Sums every stored header line. The 100 bytes of slack over the limit leave room for the
        // From and To lines and the Subject name.
        for (const std::string& line : m.Headers) headerBytes += line.size();
        EXPECT_LE(headerBytes, kMaxHeaderFieldBytes + 100);
        EXPECT_LE(m.Subject.size(), kMaxHeaderFieldBytes);
        // More than half the limit must remain, so the field is cut, not dropped.
        EXPECT_GT(m.Subject.size(), kMaxHeaderFieldBytes / 2);
        EXPECT_EQ(m.SendTo, "b@y");
        EXPECT_EQ(Join(m.Text), "Body\n");
        EXPECT_EQ(m.ParseNotes.size(), 1u);
    }
    EXPECT_TRUE(Parse("Subject: small\r\n\r\nBody\r\n").ParseNotes.empty());
}

TEST(Parser, HeaderTextBecomesUtf8) {
    // Encoded words in Q and B form, folded over three lines, meet a From value holding a raw
    // 8-bit byte outside any encoded word.
    const TZavMsg m = Parse(
        "Subject: =?ISO-8859-1?Q?Caf=E9?=\r\n =?UTF-8?B?IGLDpHI=?= and\r\n\tmore\r\n"
        "From: Ren\xE9 <r@x>\r\n\r\nbody\r\n");
    // Folded continuation lines are joined into one value and every encoded word is decoded to
    // UTF-8.
    EXPECT_EQ(m.Subject, "Caf\xC3\xA9 b\xC3\xA4r and more");
    EXPECT_EQ(m.From, "Ren\xC3\xA9 <r@x>");
    // Index 3 is From because the folded Subject takes three entries. Headers keeps one entry per
    // physical line, with its 8-bit text already converted.
    EXPECT_EQ(m.Headers[3], "From: Ren\xC3\xA9 <r@x>");
    // Q encoding turns "_" into a space, and an encoded CR LF and NUL each come out as a space. So
    // "a=0D=0ABcc:_x=00" gives "a  Bcc: x ", and decoded text can't open a new header line.
    EXPECT_EQ(Parse("Subject: =?UTF-8?Q?a=0D=0ABcc:_x=00?=\n\n").Subject, "a  Bcc: x ");
}

// To and CC carry encoded words as often as From, bare or inside quotes; the parse
// gives them decoded, and old-style "Name :" fields are read like any other.
TEST(Parser, AddressFieldsAreDecoded) {
    // The field names have space before the colon ("From  :", "CC :"), and each field mixes bare
    // and quoted encoded words.
    const TZavMsg m = Parse(
        "From  : =?UTF-8?Q?J=C3=B6rg?= <j@x.org>\r\n"
        "To: =?UTF-8?B?w6k=?= <a@b>, \"=?ISO-8859-1?Q?Ren=E9?=\" <r@x>\r\n"
        "CC : \"=?UTF-8?B?w6k=?=\" <c@d>, =?UTF-8?Q?Lee,_Ann?= <l@x>, \"Big Bug\"@bug.com\r\n"
        "Subject : =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n\r\nbody\r\n");
    EXPECT_EQ(m.From, "J\xC3\xB6rg <j@x.org>");
    // To is decoded but not rewritten: a bare name stays unquoted and a quoted one keeps its
    // quotes.
    EXPECT_EQ(m.SendTo, "\xC3\xA9 <a@b>, \"Ren\xC3\xA9\" <r@x>");
    // CC is rewritten: the decoded "Lee, Ann" is quoted so its comma doesn't split the address.
    // "Big Bug"@bug.com gets a display name without the inner quotes and keeps its address as
    // written.
    EXPECT_EQ(m.CC,
              "\"\xC3\xA9\" <c@d>, \"Lee, Ann\" <l@x>, \"Big Bug@bug.com\" <\"Big Bug\"@bug.com>");
    EXPECT_EQ(m.Subject,
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_EQ(m.Text, (TLines{"body"}));
}

// Recipients spread over several fields, each folded, are all read; a "Cc:" line in the
// body is no field.
TEST(Parser, EveryToAndCcFieldIsRead) {
    // Two To lines and three CC lines in mixed case are read, each possibly folded; the empty
    // "CC:" adds nothing. The "Cc:" after the blank line is body text.
    const TZavMsg m = Parse(
        "To: a@x.org,\r\n b@x.org\r\nCc: Carl <c@x.org>,\r\n\td@x.org\r\n"
        "Subject: s\r\ncc: e@x.org\r\nTo: f@x.org\r\nCC:\r\n\r\nCc: body@x.org\r\n");
    // To values are joined with ", " in field order and left otherwise unchanged.
    EXPECT_EQ(m.SendTo, "a@x.org, b@x.org, f@x.org");
    // CC entries come out in the quoted-name form, in field order.
    EXPECT_EQ(m.CC, "\"Carl\" <c@x.org>, \"d@x.org\" <d@x.org>, \"e@x.org\" <e@x.org>");
}

// Without a usable charset the parser keeps the bytes when they already form valid UTF-8 and
// otherwise converts them byte by byte. A declared utf-8 body keeps its valid sequences and
// converts only a stray byte. An unknown charset name, or one holding an 8-bit byte, falls back to
// the same byte-wise conversion. Base64 is decoded before conversion. In a quoted-printable body,
// "_" stays as is, the soft break "=\n" joins lines, and the invalid "=zz" is kept literally.
TEST(Parser, TextPartsAreConvertedFromTheirCharset) {
    struct Case {
        const char* headers;
        std::string body;
        std::string text;
    } const cases[] = {
        {"Content-Type: text/plain; charset=iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"Content-Type: text/plain; charset=\"KOI8-R\"", "\xF0\xD2\xC9",
         "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"Content-Type: text/plain", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Content-Type: text/plain", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"Content-Type: text/plain; charset=utf-8", "ok\xC3\xA9 bad\xE9", "ok\xC3\xA9 bad\xC3\xA9"},
        {"Content-Type: text/plain; charset=x-no-such", "\xE9", "\xC3\xA9"},
        {"Content-Type: text/plain; charset=\"utf-8\xD7\"", "a\xF7\xB2\xB1\xAB",
         "a\xC3\xB7\xC2\xB2\xC2\xB1\xC2\xAB"},
        {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64",
         "w6k=", "\xC3\xA9"},
        {"Content-Transfer-Encoding: quoted-printable", "a_b=3Dc =\nd=zz", "a_b=c d=zz"},
    };
    for (const Case& c : cases) {
        // Each case is headers, an empty line and the body with its own line end, so Join must
        // return the converted text plus one "\n".
        const TZavMsg m = Parse(std::string(c.headers) + "\n\n" + c.body + "\n");
        EXPECT_EQ(Join(m.Text), c.text + "\n") << c.headers;
    }
}

// The outer multipart has a preamble and an epilogue, and an alternative with plain and HTML text.
// The PDF's base64 spans three lines, the GIF has no name, and the octet-stream part has neither
// name nor encoding. One "--outer" delimiter carries trailing spaces and still counts.
const char kMixed[] =
    "Content-Type: multipart/mixed; boundary=\"outer\"\n\n"
    "preamble\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=inner\n\n"
    "--inner\n"
    "Content-Type: text/plain\n\nplain text\n"
    "--inner\n"
    "Content-Type: text/html\n\n<p>html</p>\n"
    "--inner--\n"
    "--outer  \n"
    "Content-Type: application/pdf\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\n\n"
    "SGVsbG8g\nV29y\nbGQ=\n"
    "--outer\n"
    "Content-Type: image/gif\nContent-Transfer-Encoding: base64\n\nR0lG\n"
    "--outer\n"
    "Content-Type: application/octet-stream\n\nseven bit\n"
    "--outer--\n"
    "epilogue\n";

TEST(Parser, MultipartGivesOneAlternativeAndTheAttachmentsInOrder) {
    const TZavMsg m = Parse(kMixed);
    EXPECT_EQ(m.ContentType, "MULTIPART/MIXED");
    // Only the plain alternative joins the text, then the unnamed 7-bit octet-stream part.
    // Preamble and epilogue are left out.
    EXPECT_EQ(m.Text, (TLines{"plain text", "seven bit"}));
    ASSERT_EQ(m.AttachedFiles.Count(), 2u);
    EXPECT_EQ(m.AttachedFiles[0].FileName, "report.pdf");
    EXPECT_EQ(m.AttachedFiles[0].Data, "Hello World");
    EXPECT_TRUE(m.AttachedFiles[0].HasData);
    // A part with no file name gets the fallback name "_cosa_".
    EXPECT_EQ(m.AttachedFiles[1].FileName, "_cosa_");
    EXPECT_EQ(m.AttachedFiles[1].Data, "GIF");
    EXPECT_FALSE(m.IsHtml);
}

// With enriched and HTML alternatives, the HTML one is taken and converted from its charset, and
// IsHtml is set. A single text/html body sets it too.
TEST(Parser, AnHtmlOnlyAlternativeCountsAsHtml) {
    const TZavMsg m = Parse(
        "Content-Type: multipart/alternative; boundary=b\n\n--b\n"
        "Content-Type: text/enriched\n\n<bold>x</bold>\n--b\n"
        "Content-Type: text/html; charset=iso-8859-1\n\n<p>caf\xE9</p>\n--b--\n");
    EXPECT_EQ(m.Text, (TLines{"<p>caf\xC3\xA9</p>"}));
    EXPECT_TRUE(m.IsHtml);
    EXPECT_TRUE(Parse("Content-Type: text/html\n\n<p>x</p>\n").IsHtml);
}

// A body without any delimiter, or with no boundary parameter, is read as plain lines. A missing
// closing delimiter lets the last part run to the end. A delimiter on the last line ends its part,
// and the empty part between two delimiters adds nothing.
TEST(Parser, BrokenMultipartsKeepTheirText) {
    struct Case {
        const char* name;
        std::string raw;
        TLines text;
    } const cases[] = {
        {"no delimiter",
         "Content-Type: multipart/mixed; boundary=zz\n\nline a\nline b\n",
         {"line a", "line b"}},
        {"no boundary", "Content-Type: multipart/mixed\n\nline a\n", {"line a"}},
        {"no closing delimiter",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b\n\ny\n",
         {"x", "y"}},
        {"delimiter as last line",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b\n",
         {"x"}},
        {"two delimiters in a row",
         "Content-Type: multipart/mixed; boundary=b\n\n--b\n--b\n\nx\n--b--\n",
         {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.raw).Text, c.text) << c.name;
}

// Mailers put text after the closing "--" of a delimiter; it still closes, so the
// epilogue stays out of the last part. Text after an opening delimiter does not open.
TEST(Parser, AClosingDelimiterWithTrailingTextEndsTheBody) {
    // Each closer is "--b--" followed by other text, or by more dashes. Every one must still end
    // the body, so "epilogue" never reaches the zip part.
    for (const char* close : {"--b-->", "--b-- end", "--b--\t", "--b----"}) {
        const TZavMsg m =
            Parse(std::string("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nbody\n--b\n"
                              "Content-Type: application/zip; name=a.zip\n"
                              "Content-Transfer-Encoding: base64\n\nUEsD\n") +
                  close + "\nepilogue\n");
        EXPECT_EQ(m.Text, (TLines{"body"})) << close;
        ASSERT_EQ(m.AttachedFiles.Count(), 1u) << close;
        // The base64 "UEsD" decodes to three bytes, so a stray epilogue line would show up here as
        // extra data.
        EXPECT_EQ(m.AttachedFiles[0].Data, "PK\x03") << close;
    }
    // "--bc" starts with the delimiter but continues with a letter, so it is no delimiter; it and
    // "y" stay in the first part's text.
    EXPECT_EQ(Parse("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--bc\ny\n--b--\n").Text,
              (TLines{"x", "--bc", "y"}));
}

// Two hundred nested multiparts are each opened and never closed. Parsing must still finish with
// the innermost text as the last line.
TEST(Parser, DeepNestingIsReadAsText) {
    std::string raw;
    for (int i = 0; i < 200; ++i)
        raw += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" +
               std::to_string(i) + "\n";
    raw += "Content-Type: text/plain\n\ndeep\n";
    const TZavMsg m = Parse(raw);
    ASSERT_FALSE(m.Text.empty());
    EXPECT_EQ(m.Text.back(), "deep");
}

TEST(Parser, UuencodedBlocksInTextBecomeAttachments) {
    // The first uuencode block decodes to an attachment. In the second, the data line holds a
    // lowercase letter, outside the uuencode character range, so that whole block stays in the
    // text as written. The "end" after the first block's data lines also stays in the text.
    const TZavMsg m = Parse(
        "Subject: uu\n\nbefore\nbegin 644 photo.jpg\n#86)C\n\n`\nend\nafter\n"
        "begin 644 broken.bin\n#86)c\nend\n");
    EXPECT_EQ(m.Text, (TLines{"before", "end", "after", "begin 644 broken.bin", "#86)c", "end"}));
    ASSERT_EQ(m.AttachedFiles.Count(), 1u);
    EXPECT_EQ(m.AttachedFiles[0].FileName, "photo.jpg");
    EXPECT_EQ(m.AttachedFiles[0].Data, "abc");
    // The content type is guessed from the ".jpg" extension.
    EXPECT_EQ(m.AttachedFiles[0].ContentType, "image/jpeg");
}

// In each case, characters that can't be in a file name are removed: colons, slashes, backslashes,
// "?", controls, and the leading dot. ".." alone, or a name left empty, gives "_cosa_". Encoded
// words and the RFC 2231 forms (percent-encoded, split into numbered pieces) are decoded before
// this cleaning, so their hidden separators go too. Bidirectional controls become "_".
TEST(Parser, AttachmentNamesStayInsideTheAttachmentsFolder) {
    struct Case {
        const char* param;
        const char* name;
    } const cases[] = {
        {"name=\"a:b/c?.txt\"", "abc.txt"},
        {"name=\"../../etc/passwd\"", "etcpasswd"},
        {"name=\"..\"", "_cosa_"},
        {"name=\".bashrc\"", "bashrc"},
        {"name=\"C:\\\\x\\\\y.doc\"", "Cxy.doc"},
        {"name=\"tab\tand\x01"
         "ctl.txt\"",
         "tabandctl.txt"},
        {"name=\"=?UTF-8?B?Li4vZXZpbC50eHQ=?=\"", "evil.txt"},
        {"name*=UTF-8''%2E%2E%2Fx%C3%A9.txt", "x\xC3\xA9.txt"},
        {"name*0=\"a/\"; name*1=\"b.txt\"", "ab.txt"},
        {"name=\"<>|*\"", "_cosa_"},
        // Bidirectional-text controls would show "invoice<RLO>txt.exe" as "invoiceexe.txt".
        {"name=\"invoice\xE2\x80\xAEtxt.exe\"", "invoice_txt.exe"},
        {"name*=UTF-8''a%E2%80%8F%E2%81%A6b%E2%81%A9%D8%9C.pdf", "a__b__.pdf"},
        {"name=\"=?UTF-8?B?eOKAq3nigI4uZG9j?=\"", "x_y_.doc"},
    };
    for (const Case& c : cases) {
        // Each name sits on a single-part message whose base64 body "QUJD" gives "ABC", so a name
        // problem can't hide a data problem.
        const TZavMsg m = Parse(std::string("Content-Type: application/x; ") + c.param +
                                "\nContent-Transfer-Encoding: base64\n\nQUJD\n");
        ASSERT_EQ(m.AttachedFiles.Count(), 1u) << c.param;
        EXPECT_EQ(m.AttachedFiles[0].FileName, c.name) << c.param;
        EXPECT_EQ(m.AttachedFiles[0].Data, "ABC") << c.param;
    }
}

// A named part keeps the type it declares; only an undeclared or generic type is
// guessed from the name's extension.
TEST(Parser, AnAttachmentKeepsItsDeclaredType) {
    // A declared type is kept, lower-cased. The extension decides only when the type is absent,
    // application/octet-stream, or has no slash, as "bogus" shows.
    struct Case {
        const char* contentType;
        const char* name;
        const char* type;
    } const cases[] = {
        {"application/pgp-signature", "signature.asc", "application/pgp-signature"},
        {"Image/PNG", "photo.jpg", "image/png"},
        {"text/calendar", "invite.ics", "text/calendar"},
        {"application/octet-stream", "photo.jpg", "image/jpeg"},
        {"", "photo.jpg", "image/jpeg"},
        {"bogus", "photo.jpg", "image/jpeg"},
    };
    for (const Case& c : cases) {
        // An empty contentType writes no Content-Type line at all.
        const std::string type =
            *c.contentType ? std::string("Content-Type: ") + c.contentType + "\n" : std::string();
        const TZavMsg m = Parse("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nbody\n--b\n" +
                                type + "Content-Disposition: attachment; filename=" + c.name +
                                "\nContent-Transfer-Encoding: base64\n\nQUJD\n--b--\n");
        ASSERT_EQ(m.AttachedFiles.Count(), 1u) << c.contentType;
        EXPECT_EQ(m.AttachedFiles[0].ContentType, c.type) << c.contentType;
    }
}

// A named text/plain single part is an attachment, so Text stays empty. Base64 lines of 3, 3 and 2
// characters still decode as one stream. Quoted-printable joins soft breaks, and its hard breaks,
// like 8bit's, become CR LF in the data. x-uuencode is decoded from its begin/end block.
TEST(Parser, AttachmentEncodings) {
    struct Case {
        const char* headers;
        const char* body;
        std::string data;
    } const cases[] = {
        {"Content-Transfer-Encoding: base64", "QUJ\nDRE\nVG\n", "ABCDEF"},
        {"Content-Transfer-Encoding: quoted-printable", "a_b=3D=\nc\nd", "a_b=c\r\nd"},
        {"Content-Transfer-Encoding: 8bit", "one\ntwo", "one\r\ntwo"},
        {"Content-Transfer-Encoding: x-uuencode", "begin 644 f\n#86)C\nend\n", "abc"},
    };
    for (const Case& c : cases) {
        const TZavMsg m = Parse(std::string("Content-Type: text/plain; name=f.txt\n") + c.headers +
                                "\n\n" + c.body);
        ASSERT_EQ(m.AttachedFiles.Count(), 1u) << c.headers;
        EXPECT_EQ(m.AttachedFiles[0].Data, c.data) << c.headers;
        EXPECT_TRUE(m.Text.empty()) << c.headers;
    }
}

// A text attachment is kept byte for byte: its last line break is part of it, in a
// multipart body (the one before the delimiter belongs to the delimiter) and in a single
// part alike.
TEST(Parser, AttachmentKeepsItsFinalLineBreak) {
    // Each case is checked inside a multipart and as a whole message. The CR LF before the
    // delimiter belongs to the delimiter, so the content's own final CR LF stays in the data. A
    // quoted-printable soft break at the end removes it.
    struct Case {
        const char* encoding;
        const char* content;  // as it lies before the delimiter's own line end
        std::string data;
    } const cases[] = {
        {"7bit", "Text attachment.\r\n", "Text attachment.\r\n"},
        {"7bit", "Text attachment.", "Text attachment."},
        {"8bit", "one\r\n\r\n", "one\r\n\r\n"},
        {"quoted-printable", "caf=C3=A9\r\n", "caf\xC3\xA9\r\n"},
        {"quoted-printable", "soft=\r\n", "soft"},
    };
    for (const Case& c : cases) {
        // Every case uses the same part, with CR LF line ends.
        const std::string part = std::string("Content-Type: text/plain; name=\"test.txt\"\r\n") +
                                 "Content-Transfer-Encoding: " + c.encoding + "\r\n\r\n" +
                                 c.content;
        // "\r\n--b--" supplies the delimiter's own line end after the content.
        const TZavMsg mixed =
            Parse("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nbody\r\n--b\r\n" +
                  part + "\r\n--b--\r\n");
        ASSERT_EQ(mixed.AttachedFiles.Count(), 1u) << c.content;
        EXPECT_EQ(mixed.AttachedFiles[0].Data, c.data) << c.content;
        // The same part alone must give identical data, with no delimiter involved.
        const TZavMsg single = Parse(part);
        ASSERT_EQ(single.AttachedFiles.Count(), 1u) << c.content;
        EXPECT_EQ(single.AttachedFiles[0].Data, c.data) << c.content;
    }
}

// The enclosed message's Subject and From don't replace the outer ones; only its body joins the
// text.
TEST(Parser, EnclosedMessageGivesItsBodyButNotItsHeaders) {
    const TZavMsg m = Parse(
        "Subject: outer\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
        "Content-Type: message/rfc822\n\nSubject: inner\nFrom: in@x\n\ninner body\n--b--\n");
    EXPECT_EQ(m.Subject, "outer");
    EXPECT_EQ(m.Text, (TLines{"inner body"}));
}

// RawMail holds lines already split. The byte order mark on the first line is dropped, so
// "Subject" is still found. After Parse, RawMail is emptied unless ClearRawMailAfterParse is
// false. A message with no lines at all gets an empty ContentType, not the TEXT/PLAIN default.
TEST(Parser, ParseReadsRawMailLinesOnce) {
    TZavMsg m;
    m.RawMail = {"\xEF\xBB\xBFSubject: s", "Content-Type: text/plain", "", "a", "b"};
    m.Parse();
    EXPECT_EQ(m.Subject, "s");
    EXPECT_EQ(m.Text, (TLines{"a", "b"}));
    EXPECT_TRUE(m.RawMail.empty());
    TZavMsg keep;
    keep.ClearRawMailAfterParse = false;
    keep.RawMail = {"Subject: s", "", "a"};
    keep.Parse();
    EXPECT_EQ(keep.RawMail.size(), 3u);
    TZavMsg empty;
    empty.Parse();
    EXPECT_TRUE(empty.Text.empty());
    EXPECT_EQ(empty.ContentType, "");
}

TEST(Parser, LongHostileHeadersAreReadInOnePass) {
    // Each of these took time growing with the square of the header length once.
    std::string comments, quotes, words;
    // 100,000 repeats make each header value hundreds of kilobytes.
    for (int i = 0; i < 100000; ++i) {
        comments += "()";
        quotes += "\"\"";
        words += "=?a b?Q?";
    }
    const TZavMsg m = Parse("From: " + comments + "<a@b>\nCC: " + quotes +
                            "<c@d>\nSubject: " + words + "?=\n\nx\n");
    // The empty quoted strings come out as an empty quoted display name.
    EXPECT_EQ(m.CC, "\"\" <c@d>");
    // Encoded words that never close are kept literally: the value is the words plus the final
    // "?=", 2 bytes more.
    EXPECT_EQ(m.Subject.size(), words.size() + 2);
}

TEST(Parser, AHundredThousandTinyPartsParseInLinearTime) {
    // Every part's lines were once copied again for each later part: 10,000 parts took a
    // minute instrumented, so 100,000 took hours; linear work takes seconds.
    std::string raw = "Content-Type: multipart/mixed; boundary=b\n\n";
    // Each part is four lines with one body line, so Text must reach at least 100,000 lines.
    for (int i = 0; i < 100000; ++i) raw += "--b\nContent-Type: text/plain\n\nx\n";
    raw += "--b--\n";
    const auto start = std::chrono::steady_clock::now();
    const TZavMsg m = Parse(raw);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(m.Text.size(), 100000u);
    // The 60-second bound is loose: it fails only on work that grows much faster than the input.
    EXPECT_LT(took, std::chrono::seconds(60));
}

// A parsed message of many short lines holds its text in about the message's own size
// besides the raw bytes (so the two together stay about twice the message), whatever its
// line ends; one string per line once made it nearly three times.
TEST(Parser, AMessageOfShortLinesIsHeldInAboutItsOwnSize) {
    // Both line-end kinds are measured, since a CR LF line is one byte longer.
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end == std::string("\n") ? "LF" : "CR LF");
        const std::string line = std::string(76, 'q') + end;
        std::string raw = std::string("Subject: short lines") + end + end;
        // About 8 MiB of lines. With CR LF each line is 78 bytes, so 8,388,608 / 78 = 107,546
        // lines; with LF it is 77 bytes.
        const size_t lines = (8u << 20) / line.size();
        raw.reserve(raw.size() + lines * line.size());
        for (size_t i = 0; i < lines; ++i) raw += line;
        PeakMemory memory;
        // Where the platform can't report peak memory, the test is skipped rather than failed.
        if (!memory.Mark()) GTEST_SKIP() << "no measure of memory here";
        {
            TZavMsg m;
            m.ParseRaw(raw);
            ASSERT_EQ(m.Text.size(), lines);
            EXPECT_EQ(m.Text.back(), std::string(76, 'q'));
        }
        // The rise must stay under 1.25 times the raw size.
        EXPECT_LT(memory.RiseBytes(), raw.size() + raw.size() / 4);
    }
}

TEST(Parser, FromFallsBackToAMailboxSeparatorLineOnly) {
    // With no From field, a first line starting "From " fills From with the rest of that line.
    // Without such a line From stays empty, even with other header fields present.
    EXPECT_EQ(Parse("From someone@x Tue May 20\nSubject: s\n\nb\n").From, "someone@x Tue May 20");
    EXPECT_EQ(Parse("Content-Type: text/plain\nSubject: s\n\nb\n").From, "");
    // Cut by bytes, but never inside a character.
    for (const char* first : {"From \x90\x91\x9b\x9e\x8d\x86\xc2\xdd"
                              "Enmime",
                              "From \xC3\xA9\xC3\xA9"})
        EXPECT_TRUE(IsValidUtf8(Parse(std::string(first) + "\n\nx\n").From)) << first;
    // After 71 ASCII bytes, the two-byte character that crosses the limit is dropped whole, not
    // split.
    EXPECT_EQ(Parse("From " + std::string(71, 'a') + "\xC3\xA9\n\nx\n").From, std::string(71, 'a'));
}

}  // namespace
