// Reading IMAP responses and writing folder names, as tables of named cases.
#include <gtest/gtest.h>

#include "transport/ImapFolderNames.h"
#include "transport/ImapResponses.h"

namespace {

// Literals are given in the order their {n} announcements appear at line ends, and each holds
// exactly n bytes.
ImapResponse Parse(std::vector<std::string> lines, std::vector<std::string> literals = {}) {
    return ParseImapResponse({std::move(lines), std::move(literals)});
}

}  // namespace

TEST(ImapResponses, StatusResponsesGiveCodeAndText) {
    struct Case {
        const char* line;
        const char* tag;
        const char* status;
        const char* code;
        const char* args;
        const char* text;
    } cases[] = {
        {"* OK [UIDVALIDITY 3857529045] UIDs valid", "*", "OK", "UIDVALIDITY", "3857529045",
         "UIDs valid"},
        {"A7 no [AUTHENTICATIONFAILED] Authentication failed.", "A7", "NO", "AUTHENTICATIONFAILED",
         "", "Authentication failed."},
        {"* BYE", "*", "BYE", "", "", ""},
        {"A1 OK [CAPABILITY IMAP4rev1 IDLE] Logged in", "A1", "OK", "CAPABILITY", "IMAP4rev1 IDLE",
         "Logged in"},
        {"A2 BAD text with \"unbalanced ( and [", "A2", "BAD", "", "",
         "text with \"unbalanced ( and ["},
    };
    // The tag is kept as sent, and the status is uppercased (no gives NO). A bracketed code splits
    // into a name and its arguments. Brackets and quotes in free text, as in A2, are not parsed.
    for (const Case& c : cases) {
        const ImapResponse r = Parse({c.line});
        EXPECT_EQ(r.Tag, c.tag) << c.line;
        EXPECT_EQ(r.Status, c.status) << c.line;
        EXPECT_EQ(r.Code, c.code) << c.line;
        EXPECT_EQ(r.CodeArgs, c.args) << c.line;
        EXPECT_EQ(r.Text, c.text) << c.line;
    }
}

TEST(ImapResponses, FetchWithLiteralsQuotedStringsAndSections) {
    ImapResponse r = Parse({"* 12 FETCH (UID 40 FLAGS (\\Seen $Forwarded) BODY[HEADER.FIELDS "
                            "(FROM TO)]<0> {5}",
                            " BODY[] {3}",
                            " ENVELOPE (\"Mon, 1 Jan\" \"a \\\"q\\\" b\" NIL) "
                            "MODSEQ (624140003))"},
                           {"From:", "x\ny"});
    EXPECT_EQ(r.Name, "FETCH");
    EXPECT_EQ(r.Number, 12u);
    const ImapFetchItems items = FetchItems(r);
    // There are six items: UID, FLAGS, two BODY sections, ENVELOPE and MODSEQ. A section keeps its
    // brackets, field list and <0> as part of its name.
    ASSERT_EQ(items.Items.size(), 6u);
    // Find ignores case: uid finds UID.
    EXPECT_EQ(items.Find("uid")->Number(), 40u);
    EXPECT_EQ(items.Find("FLAGS")->items.size(), 2u);
    EXPECT_EQ(items.Find("BODY[HEADER.FIELDS (FROM TO)]<0>")->Text(), "From:");
    // Each literal is taken whole, its LF included.
    EXPECT_EQ(items.Find("BODY[]")->Text(), "x\ny");
    const ImapValue* envelope = items.Find("ENVELOPE");
    ASSERT_EQ(envelope->items.size(), 3u);
    // A quoted string loses its backslash escapes.
    EXPECT_EQ(envelope->items[1].Text(), "a \"q\" b");
    // NIL is a kind of its own, not empty text.
    EXPECT_EQ(envelope->items[2].kind, ImapValue::Kind::Nil);
    EXPECT_EQ(items.Find("MODSEQ")->items[0].Number(), 624140003u);
}

TEST(ImapResponses, BrokenResponsesAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"* 1 FETCH (UID 4"},              // unclosed list
        {"* 1 FETCH (BODY[] \"abc)"},      // unclosed string
        {"* 1 FETCH (BODY[] {3}"},         // literal announced, none read
        {"* 1 FETCH (BODY[] {3} UID 4)"},  // a literal only at a line's end
        {"* SEARCH 1 2 (3"},
        {"A1 FETCH"},  // a tagged response needs a status
    };
    // Each broken response throws; a literal counts only where its announcement ends a line.
    for (const auto& lines : cases) EXPECT_THROW(Parse(lines), std::runtime_error) << lines[0];
    // An unknown response a server adds is passed over, not refused.
    EXPECT_NO_THROW(Parse({"* XSTATE (\"unclosed"}));
}

TEST(ImapResponses, LiteralAnnouncementsAndUidSets) {
    EXPECT_EQ(AnnouncedLiteral("* 1 FETCH (BODY[] {42}"), 42u);
    // A non-synchronizing {7+} counts as well.
    EXPECT_EQ(AnnouncedLiteral("A1 APPEND x {7+}"), 7u);
    // An overlong count saturates at UINT64_MAX rather than wrapping to a small size.
    EXPECT_EQ(AnnouncedLiteral("{99999999999999999999999}"), UINT64_MAX);
    // An announcement is recognized only at the end of the line, and {} is not one.
    EXPECT_FALSE(AnnouncedLiteral("* OK {42} in text"));
    EXPECT_FALSE(AnnouncedLiteral("* OK {}"));
    // Runs of consecutive UIDs become ranges: 1,2,3 gives 1:3, and 7,8 gives 7:8.
    EXPECT_EQ(UidSetText({1, 2, 3, 5, 7, 8}), "1:3,5,7:8");
    // The reversed range 8:7 means 7 and 8, and the result comes out in ascending order.
    EXPECT_EQ(ParseUidSet("1:3,5,8:7", 100), (std::vector<uint32_t>{1, 2, 3, 5, 7, 8}));
    // * is refused; the second argument bounds how many UIDs may be expanded.
    EXPECT_FALSE(ParseUidSet("1:*", 100));
    EXPECT_FALSE(ParseUidSet("1:4294967295", 1000000));  // past the limit, never expanded
    // UID 0 is refused.
    EXPECT_FALSE(ParseUidSet("0", 10));
}

TEST(ImapFolderNames, ModifiedUtf7BothWays) {
    struct Case {
        const char* utf8;
        const char* wire;
    } cases[] = {
        {"INBOX", "INBOX"},
        {"Tom & Jerry", "Tom &- Jerry"},
        {"Entw\xc3\xbcrfe", "Entw&APw-rfe"},
        {"~peter/mail/\xe5\x8f\xb0\xe5\x8c\x97/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
         "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        {"\xf0\x9f\x93\xab", "&2D3c6w-"},  // beyond the 16-bit plane: a surrogate pair
    };
    for (const Case& c : cases) {
        // Each case is checked both ways, so encoding and decoding invert each other. & is written
        // as &-, and non-ASCII text goes as base64 between & and -, with , in place of /.
        EXPECT_EQ(EncodeImapFolderName(c.utf8), c.wire) << c.utf8;
        EXPECT_EQ(DecodeImapFolderName(c.wire), c.utf8) << c.wire;
    }
    // Not valid modified UTF-7: kept as sent.
    for (const char* bad : {"&AGE-", "&Jjo", "&U,BTF2XlZyyKng", "caf\xc3\xa9"})
        EXPECT_EQ(DecodeImapFolderName(bad), bad) << bad;
}
