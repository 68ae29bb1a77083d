// Mailbox addresses, display names and address lists.
#include <gtest/gtest.h>

#include "mime/HeaderUtils.h"

namespace {

// Each case gives an input with the address and display name expected when the second argument is
// false.
TEST(Addresses, ExtractAddressAndDisplayName) {
    struct Case {
        const char* text;
        const char* address;
        const char* name;
    } const cases[] = {
        {"Ann (home) <a@b>", "a@b", "home"},  // the comment names the person
        {"a@b (Ann O'Hara)", "a@b", "Ann OHara"},
        {"\"Lee, Ann\" <Ann@B.example>", "Ann@B.example", "Lee, Ann"},
        {"plain@host", "plain@host", "plain@host"},
        {"x) <a@b> (y", "a@b", "x)  (y"},
        {"", "", ""},
    };
    // Among the cases: a comment becomes the name, a bare address stands as its own name, and an
    // apostrophe in a comment is dropped. For "x) <a@b> (y" the angle address is cut out and the
    // blanks on both sides are kept.
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractAddress(c.text, false), c.address) << c.text;
        EXPECT_EQ(ExtractDisplayName(c.text, false), c.name) << c.text;
    }
    // With true, the address keeps its angle brackets and the name comes back quoted.
    EXPECT_EQ(ExtractAddress("Ann <a@b>", true), "<a@b>");
    EXPECT_EQ(ExtractDisplayName("Ann <a@b>", true), "\"Ann\"");
}

TEST(Addresses, ParseAddressListGivesLowerCaseBareAddresses) {
    // Addresses are lowercased, names are dropped, and the empty entry after the trailing comma
    // gives nothing.
    EXPECT_EQ(ParseAddressList("A <X@Host>, b@h,"), (std::vector<std::string>{"x@host", "b@h"}));
    // A group gives its members; a comma inside a comment ends nothing.
    EXPECT_EQ(ParseAddressList("Team: A <a@x>, b@y; c@d (Lee, Ann)"),
              (std::vector<std::string>{"a@x", "b@y", "c@d"}));
    // The comma inside quotes does not split the entry.
    EXPECT_EQ(ParseAddressList("\"Lee, Ann\" <a@b>, c@d"),
              (std::vector<std::string>{"a@b", "c@d"}));
    // Blank text gives an empty list.
    EXPECT_TRUE(ParseAddressList("  ").empty());
}

TEST(Addresses, ReadMailboxesGivesEveryMailboxOfAList) {
    using Boxes = std::vector<std::pair<std::string, std::string>>;
    // Turns each mailbox into a name and address pair so whole lists compare directly.
    auto read = [](const char* value) {
        Boxes out;
        for (const TMailbox& box : ReadMailboxes(value)) out.emplace_back(box.Name, box.Address);
        return out;
    };
    // Empty entries between commas are skipped, and a name given only as a comment is used as the
    // name.
    EXPECT_EQ(read("\"Lee, Ann\" <a@x>, (Bob) b@y , ,c@z"),
              (Boxes{{"Lee, Ann", "a@x"}, {"Bob", "b@y"}, {"", "c@z"}}));
    // The group name is not a mailbox; its members and the mailbox after the semicolon all appear.
    EXPECT_EQ(read("Team: a@x, B <b@y>; Solo <s@z>"),
              (Boxes{{"", "a@x"}, {"B", "b@y"}, {"Solo", "s@z"}}));
    EXPECT_EQ(read("Ann (a (nested) comment) <a@x>"), (Boxes{{"Ann", "a@x"}}));
    EXPECT_EQ(read("Ann <a@x"), (Boxes{{"Ann", "a@x"}}));  // never closed
    // The quoted encoded word is decoded to UTF-8.
    EXPECT_EQ(read("\"=?UTF-8?Q?Ren=C3=A9?=\" <r@x>"), (Boxes{{"Ren\xC3\xA9", "r@x"}}));
    // An empty group yields no mailboxes.
    EXPECT_TRUE(read(" undisclosed-recipients:; ").empty());
}

TEST(Addresses, FormatAddressListKeepsQuotedAndEncodedNames) {
    // Unquoted names get quotes, and a bare address gets itself as the name.
    EXPECT_EQ(FormatAddressList("Ann Lee <a@b>"), "\"Ann Lee\" <a@b>");
    EXPECT_EQ(FormatAddressList("\"Ann Lee\" <a@b>"), "\"Ann Lee\" <a@b>");
    EXPECT_EQ(FormatAddressList("\"Lee, Ann\" <a@b>, c@d"), "\"Lee, Ann\" <a@b>, \"c@d\" <c@d>");
    // The ISO-8859-1 encoded word comes out as UTF-8.
    EXPECT_EQ(FormatAddressList("=?ISO-8859-1?Q?Ren=E9?= <r@x>"), "\"Ren\xC3\xA9\" <r@x>");
    // A quoted local part is part of the address and keeps its quotes.
    EXPECT_EQ(FormatAddressList("\"Big Bug bb\"@bug.com"),
              "\"Big Bug bb@bug.com\" <\"Big Bug bb\"@bug.com>");
    EXPECT_EQ(FormatAddressList("Big <\"Big Bug bb\"@bug.com>, c@d"),
              "\"Big\" <\"Big Bug bb\"@bug.com>, \"c@d\" <c@d>");
}

// Among the cases: a decoded name holding a comma is quoted, adjacent encoded words join with no
// blank, and quotes in a decoded name are escaped. Encoded words in comments, in quoted plain text
// and inside an address stay as written.
TEST(Addresses, DecodeAddressListDecodesNamesAndKeepsTheMailboxes) {
    struct Case {
        const char* value;
        const char* decoded;
    } const cases[] = {
        {"=?UTF-8?B?w6lsw6g=?= <a@b>", "\xC3\xA9l\xC3\xA8 <a@b>"},
        {"\"=?UTF-8?Q?Ren=C3=A9?=\" <r@x>, bob@y", "\"Ren\xC3\xA9\" <r@x>, bob@y"},
        {"=?UTF-8?Q?Lee,_Ann?= <a@x>, c@d", "\"Lee, Ann\" <a@x>, c@d"},
        {"=?UTF-8?Q?a?= =?UTF-8?Q?b?= <a@x>", "ab <a@x>"},
        {"\"=?UTF-8?Q?say_=22hi=22?=\" <a@x>", "\"say \\\"hi\\\"\" <a@x>"},
        {"\"Plain \\\"q\\\"\" <a@x> (=?x?Q?c?=)", "\"Plain \\\"q\\\"\" <a@x> (=?x?Q?c?=)"},
        {"<=?UTF-8?Q?odd?=@x>", "<=?UTF-8?Q?odd?=@x>"},
        {"bob@y; carl@z", "bob@y; carl@z"},
    };
    // Decoding must also leave the addresses unchanged, so both the raw value and the decoded
    // value are read and their address lists compared.
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAddressList(c.value), c.decoded) << c.value;
        std::vector<std::string> addresses;
        for (const TMailbox& box : ReadMailboxes(c.decoded)) addresses.push_back(box.Address);
        std::vector<std::string> written;
        for (const TMailbox& box : ReadMailboxes(c.value)) written.push_back(box.Address);
        EXPECT_EQ(addresses, written) << c.value;
    }
}

}  // namespace
