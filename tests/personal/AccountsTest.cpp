/*
 * Tests cAccounts, which keeps named accounts as sections of an INI accounts file beside an
 * options file, through a fixture over a fresh temporary directory. Files are written raw with
 * WriteTestFile and read back with IniFile or ReadWholeFile, so each test checks both what
 * cAccounts reports and what it leaves on disk. Unusable stored values fall back to defaults,
 * lookups and duplicate checks ignore letter case, and the default account follows renames.
 * Refusals are reported as error texts that CollectingErrorSink gathers.
 */
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "personal/cAccounts.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

// Each test gets its own directory; `accounts` is declared after `dir` because members are
// initialised in declaration order.
struct AccountsFixture : ::testing::Test {
    TempDir dir;
    cAccounts accounts{dir.file("PR35_Accounts.ini"), dir.file("PR35_Options.ini")};

    cAccount Make(const std::string& name) {
        cAccount a;
        a.AccountName = name;
        a.Email = name + "@example.org";
        return a;
    }
};

// Sections list in file order; DoNotCheckMail=-1 reads as true, a non-numeric POP3Port gives 110,
// a missing SMTP port 25, and ListEmail falls back to ReplyAddress.
TEST_F(AccountsFixture, ListsInFileOrderAndReadsMinusOneAsTrue) {
    WriteTestFile(dir.file("PR35_Accounts.ini"),
                  "[Work]\r\nDoNotCheckMail=-1\r\nPOP3Port=abc\r\n"
                  "[Home]\r\nDoNotCheckMail=0\r\nPOP3Port=995\r\nEmail=h@x\r\n"
                  "[Club]\r\nReplyAddress=club@x\r\n");
    EXPECT_EQ(accounts.Names(), (std::vector<std::string>{"Work", "Home", "Club"}));
    struct Case {
        const char* name;
        bool doNotCheck;
        int pop3Port;
        const char* listEmail;
    } cases[] = {
        {"Work", true, 110, ""}, {"Home", false, 995, "h@x"}, {"Club", false, 110, "club@x"}};
    for (const auto& c : cases) {
        cAccount a = accounts.Read(c.name);
        EXPECT_EQ(a.DoNotCheckMail, c.doNotCheck) << c.name;
        EXPECT_EQ(a.POP3PortNumber(), c.pop3Port) << c.name;
        EXPECT_EQ(a.SMTPPortNumber(), 25) << c.name;
        EXPECT_EQ(a.ListEmail(), c.listEmail) << c.name;
    }
    // Writing the flag stores true as -1, the same form it reads.
    ASSERT_TRUE(accounts.SetDoNotCheckMail("Home", true));
    EXPECT_EQ(IniFile(dir.file("PR35_Accounts.ini")).ReadString("Home", "DoNotCheckMail", ""),
              "-1");
}

// The size limit of a fetch, in megabytes: missing or unusable values give the default.
TEST_F(AccountsFixture, MessageSizeLimitReadsWithASaneDefault) {
    // A missing value, 0, text and a number beyond int range all read as the default 256 while 12
    // is kept, and a copy added under another name keeps its limit.
    WriteTestFile(dir.file("PR35_Accounts.ini"),
                  "[None]\r\n[Small]\r\nMaxMessageSize=12\r\n[Zero]\r\nMaxMessageSize=0\r\n"
                  "[Text]\r\nMaxMessageSize=abc\r\n[Huge]\r\nMaxMessageSize=99999999999\r\n");
    const struct {
        const char* name;
        int megabytes;
    } cases[] = {{"None", 256}, {"Small", 12}, {"Zero", 256}, {"Text", 256}, {"Huge", 256}};
    for (const auto& c : cases)
        EXPECT_EQ(accounts.Read(c.name).MaxMessageSizeMB, c.megabytes) << c.name;
    cAccount small = accounts.Read("Small");
    small.AccountName = "Copy";
    ASSERT_TRUE(accounts.AddAccount(small, false));
    EXPECT_EQ(accounts.Read("Copy").MaxMessageSizeMB, 12);
}

// IncomingProtocol=1 means IMAP, while a missing value or 7 means POP3; an IMAP account without a
// port gets 993 and security 2, while its own port and security are kept, and ImapSentCopy starts
// off false.
TEST_F(AccountsFixture, IncomingProtocolIsPop3UnlessTheFileSaysImap) {
    WriteTestFile(dir.file("PR35_Accounts.ini"),
                  "[Old]\r\nPOP3Server=p\r\n[Imap]\r\nIncomingProtocol=1\r\n"
                  "[ImapOwnPort]\r\nIncomingProtocol=1\r\nPOP3Port=143\r\nPOP3Security=1\r\n"
                  "[Odd]\r\nIncomingProtocol=7\r\n");
    const struct {
        const char* name;
        bool imap;
        int port;
        int security;
    } cases[] = {{"Old", false, 110, 0},
                 {"Imap", true, 993, 2},
                 {"ImapOwnPort", true, 143, 1},
                 {"Odd", false, 110, 0}};
    for (const auto& c : cases) {
        const cAccount a = accounts.Read(c.name);
        EXPECT_EQ(a.IsImap(), c.imap) << c.name;
        EXPECT_EQ(a.POP3PortNumber(), c.port) << c.name;
        EXPECT_EQ(a.POP3Security, c.security) << c.name;
        EXPECT_FALSE(a.ImapSentCopy) << c.name;
    }
}

TEST_F(AccountsFixture, EveryKeySurvivesAndPasswordsAreStoredScrambled) {
    cAccount a = Make("Main");
    a.Name = "Ann Lee";
    a.ReplyAddress = "reply@example.org";
    a.Organization = " Leading blank";
    a.POP3Server = "pop.example.org";
    a.SMTPServer = "smtp.example.org";
    a.UserID = "ann";
    // Ten bytes, some of them non-printing; the explicit length keeps every byte, and all of them
    // must survive the scrambling.
    a.Password = std::string("\x01\x02 secret\xff", 10);
    a.SMTPPassword = "other";
    a.POP3Port = "995";
    a.LeaveMailOnServer = true;
    a.SignatureToUse = "Formal";
    a.POP3Security = 2;
    a.SMTPSecurity = 1;
    a.SMTPAuth = true;
    a.SMTPUserID = "ann-smtp";
    a.TrustedCAFile = "/etc/ca.pem";
    a.IncomingProtocol = TIncomingProtocol::Imap;
    a.ImapSentCopy = true;
    ASSERT_TRUE(accounts.AddAccount(a, false));

    // Neither password appears in the file in plain form.
    std::string stored = ReadWholeFile(dir.file("PR35_Accounts.ini"));
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_EQ(stored.find("SMTPPassword=other"), std::string::npos);
    // Lookup by name ignores letter case: "main" finds Main.
    cAccount b = accounts.Read("main");
    EXPECT_EQ(b.Password, a.Password);
    EXPECT_EQ(b.SMTPPassword, a.SMTPPassword);
    EXPECT_EQ(b.Organization, a.Organization);
    EXPECT_EQ(b.POP3PortNumber(), 995);
    EXPECT_TRUE(b.LeaveMailOnServer && b.SMTPAuth);
    EXPECT_EQ(b.POP3Security, 2);
    EXPECT_EQ(b.SMTPSecurity, 1);
    EXPECT_EQ(b.SMTPUserID, "ann-smtp");
    EXPECT_EQ(b.TrustedCAFile, "/etc/ca.pem");
    EXPECT_TRUE(b.IsImap() && b.ImapSentCopy);
    // A missing account has an empty signature.
    EXPECT_EQ(accounts.GetAccountSignature("Main"), "Formal");
    EXPECT_EQ(accounts.GetAccountSignature("Missing"), "");
}

// Adding with true makes an account the default, renaming the default carries it along, and
// deleting leaves the stored default naming the deleted account while EffectiveDefaultAccount
// falls back to the first remaining one.
TEST_F(AccountsFixture, DefaultAccountFollowsAddRenameAndDelete) {
    ASSERT_TRUE(accounts.AddAccount(Make("First"), true));
    ASSERT_TRUE(accounts.AddAccount(Make("Second"), true));
    EXPECT_EQ(accounts.GetDefaultAccount(), "Second");

    // Renames take the index in Names() order: 0 is First, 1 is Second.
    ASSERT_TRUE(accounts.RenameAccount(0, "Renamed first"));
    EXPECT_EQ(accounts.GetDefaultAccount(), "Second");
    ASSERT_TRUE(accounts.RenameAccount(1, "Main"));
    EXPECT_EQ(accounts.GetDefaultAccount(), "Main");
    EXPECT_EQ(accounts.Names(), (std::vector<std::string>{"Renamed first", "Main"}));
    EXPECT_EQ(accounts.Read("Main").Email, "Second@example.org");

    ASSERT_TRUE(accounts.DeleteAccount("Main"));
    EXPECT_EQ(accounts.GetDefaultAccount(), "Main");  // kept, naming a missing account
    EXPECT_EQ(accounts.EffectiveDefaultAccount(), "Renamed first");
}

// WORK duplicates Work despite its letter case; renames to an empty, whitespace-only, taken,
// bracketed or multi-line name are refused.
TEST_F(AccountsFixture, RefusesDuplicateAndUnusableNames) {
    ASSERT_TRUE(accounts.AddAccount(Make("Work"), false));
    ASSERT_TRUE(accounts.AddAccount(Make("Home"), false));
    CollectingErrorSink errors;
    EXPECT_FALSE(accounts.AddAccount(Make("WORK"), false));
    EXPECT_EQ(errors.texts.back(), "An account with the same name already exists!");
    for (const char* bad : {"", "  ", "Home", "a[b", "a]b", "two\nlines"}) {
        EXPECT_FALSE(accounts.RenameAccount(0, bad)) << bad;
    }
    // One error text per refusal: one from the add and six from the renames.
    EXPECT_EQ(errors.texts.size(), 7u);
    EXPECT_TRUE(accounts.RenameAccount(0, "WORK"));  // its own name in other letters
    EXPECT_EQ(accounts.Names(), (std::vector<std::string>{"WORK", "Home"}));
}

// false, true gives no note; true, true says the accounts file keeps the password, and false,
// false that there is no desktop keyring.
TEST(Accounts, PasswordPlaceNoteSaysWhenTheFileKeepsThePassword) {
    EXPECT_EQ(PasswordPlaceNote(false, true), "");
    EXPECT_NE(PasswordPlaceNote(true, true).find("kept in the accounts file"), std::string::npos);
    EXPECT_NE(PasswordPlaceNote(false, false).find("No desktop keyring"), std::string::npos);
}

}  // namespace
