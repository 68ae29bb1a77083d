/*
 * Tests for saving a message. MessageTextBytes renders a stored record as readable text: each
 * header field is unfolded onto one line, its encoded words are decoded to UTF-8, and a blank line
 * and the CRLF-ended body follow. MessageFileBytes writes the received header and body lines
 * unchanged. WantsMessageFile picks between the two by the file name's extension. Received builds
 * every record from raw header and body lines.
 */
#include <gtest/gtest.h>

#include "exchange/MessageSave.h"

namespace {

// pr3m_Init runs before the lines are moved in, so in every test only Headers and Body differ from
// a freshly initialized record.
cPR3Message Received(std::vector<std::string> headers, std::vector<std::string> body) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Headers = std::move(headers);
    rec.Body = std::move(body);
    return rec;
}

TEST(MessageSaveTest, TextHasEachFieldOnOneLineWithItsWordsDecoded) {
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::string expected;
    };
    // The text is UTF-8 whatever charset the word declares, as the ISO-8859-1 cases show. Between
    // two adjacent encoded words the folding tab disappears, and the space comes from the encoded
    // underscore. A plain fold becomes one space.
    const Case cases[] = {
        {"base64 word",
         {"Subject: =?UTF-8?B?R3LDvMOfZQ==?="},
         "Subject: Gr\xc3\xbc\xc3\x9f"
         "e\r\n"},
        {"folded across two words",
         {"Subject: =?ISO-8859-1?Q?Caf=E9?=", "\t=?ISO-8859-1?Q?_cr=E8me?="},
         "Subject: Caf\xc3\xa9 cr\xc3\xa8me\r\n"},
        {"display name",
         {"From: =?UTF-8?Q?J=C3=B6rg?= <j@example.org>"},
         "From: J\xc3\xb6rg <j@example.org>\r\n"},
        {"plain folded",
         {"To: a@example.org,", " b@example.org"},
         "To: a@example.org, b@example.org\r\n"},
        {"none stored", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the body {"Hello", ""}. After the header text come two CRLFs, even when
        // no header is stored. Then each body line ends in CRLF, so the empty last line gives the
        // closing "\r\n\r\n".
        EXPECT_EQ(MessageTextBytes(Received(c.headers, {"Hello", ""})),
                  c.expected + "\r\n\r\nHello\r\n\r\n");
    }
}

TEST(MessageSaveTest, MessageFileKeepsTheReceivedLines) {
    const cPR3Message rec = Received({"From: a@example.org", "Subject: =?UTF-8?B?R3LDvMOfZQ==?=",
                                      "Content-Type: text/plain; charset=us-ascii"},
                                     {"Line one", ".dot line", ""});
    // notes starts non-empty, so finding it empty afterwards shows that MessageFileBytes clears it
    // rather than only appending.
    std::vector<std::string> notes{"stale"};
    const std::string bytes = MessageFileBytes(rec, &notes);
    // rfind with position 0 tests for a prefix: the file starts with the received headers, still
    // encoded and each ended by CRLF.
    EXPECT_EQ(bytes.rfind("From: a@example.org\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n", 0), 0u);
    // The body follows a blank line, and a line starting with a dot is written as it came.
    EXPECT_NE(bytes.find("\r\n\r\nLine one\r\n.dot line\r\n"), std::string::npos);
    EXPECT_TRUE(notes.empty());
}

TEST(MessageSaveTest, OnlyAnEmlNameAsksForTheMessageFile) {
    EXPECT_TRUE(WantsMessageFile("/tmp/a.eml"));
    EXPECT_TRUE(WantsMessageFile("/tmp/A.EML"));
    EXPECT_FALSE(WantsMessageFile("/tmp/a.txt"));
    // Here the name has no dot before "eml", and in the next case ".eml" is not at the end; both
    // are refused, while the extension's letter case does not matter.
    EXPECT_FALSE(WantsMessageFile("/tmp/eml"));
    EXPECT_FALSE(WantsMessageFile("/tmp/a.eml.txt"));
}

}  // namespace
