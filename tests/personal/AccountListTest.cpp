// The account list's rows and the ports the account dialogs fill in on a security choice.
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "personal/AccountList.h"
#include "personal/AccountPorts.h"
#include "personal/cAccounts.h"
#include "support/TempDir.h"

namespace {

// Rows come from AccountListRows in file order: Checked is the inverse of DoNotCheckMail (-1 reads
// as true), Email falls back to ReplyAddress when Email is missing, and IsDefault needs the
// default name in its exact letter case.
TEST(AccountListTest, RowsShowCheckAddressAndTheExactDefault) {
    TempDir dir;
    WriteTestFile(dir.file("a.ini"),
                  "[Work]\r\nDoNotCheckMail=-1\r\nEmail=w@x\r\n"
                  "[Home]\r\nReplyAddress=home@x\r\n[home2]\r\nDoNotCheckMail=0\r\n");
    cAccounts accounts(dir.file("a.ini"), dir.file("o.ini"));
    accounts.SetDefaultAccount("home");  // another letter case marks no line
    auto rows = AccountListRows(accounts);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].Checked);
    EXPECT_EQ(rows[0].Email, "w@x");
    EXPECT_TRUE(rows[1].Checked);
    EXPECT_EQ(rows[1].Email, "home@x");
    // home2 has neither Email nor ReplyAddress and still gets a row, checked because
    // DoNotCheckMail=0.
    EXPECT_TRUE(rows[2].Checked);
    for (const auto& r : rows) EXPECT_FALSE(r.IsDefault) << r.Name;
    accounts.SetDefaultAccount("Home");
    rows = AccountListRows(accounts);
    EXPECT_TRUE(rows[1].IsDefault);
    EXPECT_FALSE(rows[0].IsDefault);
}

// A security choice replaces the port only when it is empty, blank or one of the kind's usual
// ports; a typed non-empty port stays, as does an unusual one like 2525 even untyped, and an
// unknown security value such as 7 falls back to the plain port. Usual ports here: POP3 110 for 0
// and 1, 995 for 2; SMTP 25, 587, 465 for 0, 1, 2; IMAP 143 for 0, 993 for 2.
TEST(AccountListTest, SecurityChoiceFillsInTheUsualPortUnlessTyped) {
    using K = TMailServerKind;
    struct Case {
        K kind;
        int security;
        const char* port;
        bool typed;
        const char* expected;
    } cases[] = {
        {K::Pop3, 2, "110", false, "995"},   {K::Pop3, 0, "995", false, "110"},
        {K::Pop3, 1, "995", false, "110"},   {K::Pop3, 2, "", true, "995"},
        {K::Smtp, 1, "25", false, "587"},    {K::Smtp, 2, "587", false, "465"},
        {K::Smtp, 0, "465", false, "25"},    {K::Smtp, 1, "25", true, "25"},
        {K::Smtp, 2, "2525", false, "2525"}, {K::Pop3, 2, "1110", true, "1110"},
        {K::Smtp, 7, " ", false, "25"},      {K::Imap, 2, "143", false, "993"},
        {K::Imap, 0, "993", false, "143"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortAfterSecurityChoice(c.kind, c.security, c.port, c.typed), c.expected)
            << static_cast<int>(c.kind) << " " << c.security << " '" << c.port << "' " << c.typed;
    }
}

// Switching between POP3 and IMAP maps a usual port of the old kind to the new kind's port for the
// same security, e.g. POP3 995 with security 2 becomes IMAP 993; a typed or unusual port such as
// 1995 stays, and an empty port is filled in, IMAP to POP3 with security 1 giving 110.
TEST(AccountListTest, ProtocolChoiceMovesAUsualPortOnly) {
    using K = TMailServerKind;
    struct Case {
        K from, to;
        int security;
        const char* port;
        bool typed;
        const char* expected;
    } cases[] = {
        {K::Pop3, K::Imap, 2, "995", false, "993"},   {K::Pop3, K::Imap, 0, "110", false, "143"},
        {K::Imap, K::Pop3, 2, "993", false, "995"},   {K::Pop3, K::Imap, 2, "995", true, "995"},
        {K::Pop3, K::Imap, 2, "1995", false, "1995"}, {K::Imap, K::Pop3, 1, "", false, "110"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortAfterProtocolChoice(c.from, c.to, c.security, c.port, c.typed), c.expected)
            << c.port << " " << c.typed;
    }
}

}  // namespace
