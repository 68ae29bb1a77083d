#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, ArgumentsFillTheStartupRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        StartupRequest expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"mailto with subject, any case",
         {"-NewMail", "MailTo:ann@x.org?subject=Hello there"},
         {"ann@x.org", "Hello there", "", true, false}},
        {"capital MAILTO, no subject",
         {"-newmail", "MAILTO:ann@x.org"},
         {"ann@x.org", "", "", true, false}},
        {"Subject with a capital stays in To",
         {"-newmail", "mailto:ann@x.org?Subject=Hi"},
         {"ann@x.org?Subject=Hi", "", "", true, false}},
        {"further parameters belong to the subject",
         {"-newmail", "mailto:a@b?subject=S%20x&body=B"},
         {"a@b", "S%20x&body=B", "", true, false}},
        {"no mailto prefix", {"-newmail", "a@b"}, {"a@b", "", "", true, false}},
        {"-newmail at the end", {"-newmail"}, {"", "", "", true, false}},
        {"-AttachFile path",
         {"-AttachFile", "/tmp/My File.pdf"},
         {"", "", "/tmp/My File.pdf", true, false}},
        {"last file wins", {"/a.txt", "/B.TXT"}, {"", "", "/B.TXT", true, false}},
        {"checkmail alone", {"-CheckMail"}, {"", "", "", false, true}},
        {"checkmail and newmail",
         {"-checkmail", "-newmail", "mailto:a@b"},
         {"a@b", "", "", true, true}},
    };
    for (const auto& c : cases) {
        StartupRequest r;
        ParseCommandLine(c.args, r);
        EXPECT_EQ(r.CmdMailTo, c.expected.CmdMailTo) << c.name;
        EXPECT_EQ(r.CmdSubject, c.expected.CmdSubject) << c.name;
        EXPECT_EQ(r.CmdAttachedFile, c.expected.CmdAttachedFile) << c.name;
        EXPECT_EQ(r.ComposeOnStart, c.expected.ComposeOnStart) << c.name;
        EXPECT_EQ(r.CheckMailOnStart, c.expected.CheckMailOnStart) << c.name;
    }
}

TEST(CommandLine, HomeOptionIsTakenOutBeforeTheRequestIsRead) {
    std::vector<std::string> args{"--home", "/h1", "-checkmail", "--home=/h2", "f.txt"};
    bool ok = false;
    EXPECT_EQ(ExtractHomeOption(args, ok), "/h2");
    EXPECT_TRUE(ok);
    EXPECT_EQ(args, (std::vector<std::string>{"-checkmail", "f.txt"}));

    std::vector<std::string> dangling{"x", "--home"};
    EXPECT_EQ(ExtractHomeOption(dangling, ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(dangling, (std::vector<std::string>{"x"}));
}
