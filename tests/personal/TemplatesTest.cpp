/*
 * Checks cTemplates, which keeps each template as a section, named after the template, in one INI
 * file. Writing emits every key in a fixed order even when it is empty, and reading finds a
 * section without regard to case. Launching turns a section into a compose request: the body lines
 * come from the template's text file and the focused control is chosen from FocusedItem. A missing
 * text file makes the launch report one error and return nothing. AppendAddresses joins browsed
 * addresses onto an existing recipient field.
 */
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "personal/cTemplates.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

struct TemplatesFixture : ::testing::Test {
    TempDir dir;
    cTemplates templates{dir.file("PR35_Templates.ini")};
};

TEST_F(TemplatesFixture, WritesKeysInOrderAndReadsThemBack) {
    cTemplate t;
    t.Name = "Weekly";
    t.Subject = "Report";
    t.To = "a@x.org,b@x.org";
    t.FocusedItem = 3;
    ASSERT_TRUE(templates.WriteTemplate(t));
    // Every field is written, empty ones as "Key=", in this order with CRLF endings, even though
    // only Subject, To and FocusedItem were set.
    EXPECT_EQ(ReadWholeFile(dir.file("PR35_Templates.ini")),
              "[Weekly]\r\nSubject=Report\r\nTo=a@x.org,b@x.org\r\nCC=\r\nBCC=\r\n"
              "Signature=\r\nAccount=\r\nTextFile=\r\nFocusedItem=3\r\n");
    // "weekly" finds the section "Weekly", so reading ignores case.
    EXPECT_EQ(templates.ReadTemplate("weekly").To, "a@x.org,b@x.org");
    ASSERT_TRUE(templates.DeleteTemplate("Weekly"));
    EXPECT_TRUE(templates.Names().empty());
}

TEST_F(TemplatesFixture, LaunchBuildsTheRequest) {
    // The body file mixes CRLF endings with a final lone LF. Both are stripped when the file is
    // split into lines, and the blank line is kept.
    WriteTestFile(dir.file("body.txt"), "Hello,\r\n\r\nsee below\n");
    WriteTestFile(dir.file("PR35_Templates.ini"),
                  "[Only To]\r\nTo=boss@x.org\r\n"
                  "[Full]\r\nSubject=S\r\nTo=t@x\r\nCC=c@x\r\nBCC=b@x\r\nSignature=Formal\r\n"
                  "Account=Work\r\nTextFile=" +
                      dir.file("body.txt") +
                      "\r\nFocusedItem=1\r\n[Odd focus]\r\nFocusedItem=9\r\n");
    auto onlyTo = templates.LaunchTemplate("Only To");
    ASSERT_TRUE(onlyTo);
    EXPECT_EQ(onlyTo->To, "boss@x.org");
    // A section holding only To launches with the account, signature and body all empty.
    EXPECT_TRUE(onlyTo->Account.empty() && onlyTo->Signature.empty() && onlyTo->BodyLines.empty());
    // With no FocusedItem the editor ("RichEdit") gets the focus. In "Full", FocusedItem=1 selects
    // edtSubject, and an unknown value such as 9 falls back to the editor.
    EXPECT_EQ(onlyTo->FocusControl, "RichEdit");

    auto full = templates.LaunchTemplate("Full");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->FocusControl, "edtSubject");
    EXPECT_EQ(full->BodyLines, (std::vector<std::string>{"Hello,", "", "see below"}));
    EXPECT_EQ(full->CC, "c@x");
    EXPECT_EQ(full->BCC, "b@x");
    EXPECT_EQ(full->Signature, "Formal");
    EXPECT_EQ(full->Account, "Work");
    EXPECT_EQ(templates.LaunchTemplate("Odd focus")->FocusControl, "RichEdit");
}

TEST_F(TemplatesFixture, LaunchWithAMissingTextFileReportsAndOpensNothing) {
    WriteTestFile(dir.file("PR35_Templates.ini"),
                  "[Gone]\r\nTextFile=" + dir.file("deleted.txt") + "\r\n");
    CollectingErrorSink errors;
    // A launch whose text file is gone converts to false and reports exactly one error, which
    // names the template.
    EXPECT_FALSE(templates.LaunchTemplate("Gone"));
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_NE(errors.texts[0].find(" has occured while luanching the template 'Gone'"),
              std::string::npos);
}

TEST(TemplateRecipients, BrowsedAddressesFollowAComma) {
    // An empty field takes the browsed addresses as they are, and a filled field gets a comma
    // before them.
    EXPECT_EQ(AppendAddresses("", "a@x,b@y"), "a@x,b@y");
    EXPECT_EQ(AppendAddresses("boss@x.org", "a@x"), "boss@x.org,a@x");
}

}  // namespace
