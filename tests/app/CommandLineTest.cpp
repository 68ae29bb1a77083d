/*
 * Tests how command-line arguments fill a StartupRequest: mailto links and their fields,
 * attachment paths, the check-mail and compose flags, and the removal of --home before the rest is
 * read. Req builds an expected request with empty defaults, so each case names only what it sets.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

StartupRequest Req(const char* to, const char* subject, const char* file, bool compose, bool check,
                   const char* cc = "", const char* bcc = "", const char* body = "") {
    StartupRequest r;
    r.CmdMailTo = to;
    r.CmdSubject = subject;
    r.CmdAttachedFile = file;
    r.ComposeOnStart = compose;
    r.CheckMailOnStart = check;
    r.CmdCC = cc;
    r.CmdBCC = bcc;
    r.CmdBody = body;
    return r;
}

}  // namespace

TEST(CommandLine, ArgumentsFillTheStartupRequest) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        StartupRequest expected;
    };
    // A mailto link, -newmail or a file name turns composing on; -checkmail alone turns on only
    // checking. Percent escapes decode byte by byte and + stays a plus. In the body, %0D%0A and a
    // lone %0A both become CRLF. Unknown fields such as x=y are ignored, repeated to and cc values
    // join with ", ", and a malformed escape such as %4 stays as written.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"mailto with subject, any case",
         {"-NewMail", "MailTo:ann@x.org?subject=Hello there"},
         Req("ann@x.org", "Hello there", "", true, false)},
        {"capital MAILTO, no subject",
         {"-newmail", "MAILTO:ann@x.org"},
         Req("ann@x.org", "", "", true, false)},
        {"field names in any letter case",
         {"-newmail", "mailto:ann@x.org?Subject=Hi"},
         Req("ann@x.org", "Hi", "", true, false)},
        {"every field, percent-decoded as UTF-8, plus kept",
         {"-newmail",
          "mailto:a@b,c%40d?cc=e@f&BCC=g@h&subject=S%20x%2B1+%C3%A9&body=L1%0D%0AL2%0AL3&x=y"},
         Req("a@b,c@d", "S x+1+\xC3\xA9", "", true, false, "e@f", "g@h", "L1\r\nL2\r\nL3")},
        {"to fields join the recipients; line breaks in one-line fields become blanks",
         {"-newmail", "mailto:a@b?to=c@d&subject=one%0Atwo&cc=x@y&cc=z@w"},
         Req("a@b, c@d", "one two", "", true, false, "x@y, z@w")},
        {"a broken escape stays as written",
         {"-newmail", "mailto:a@b?subject=100%&body=%4"},
         Req("a@b", "100%", "", true, false, "", "", "%4")},
        {"a link passed without -newmail",
         {"mailto:bob@example.org?subject=Hi"},
         Req("bob@example.org", "Hi", "", true, false)},
        {"no mailto prefix", {"-newmail", "a@b"}, Req("a@b", "", "", true, false)},
        {"-newmail at the end", {"-newmail"}, Req("", "", "", true, false)},
        {"-AttachFile path",
         {"-AttachFile", "/tmp/My File.pdf"},
         Req("", "", "/tmp/My File.pdf", true, false)},
        {"last file wins", {"/a.txt", "/B.TXT"}, Req("", "", "/B.TXT", true, false)},
        {"checkmail alone", {"-CheckMail"}, Req("", "", "", false, true)},
        {"checkmail and newmail",
         {"-checkmail", "-newmail", "mailto:a@b"},
         Req("a@b", "", "", true, true)},
    };
    for (const auto& c : cases) {
        StartupRequest r;
        ParseCommandLine(c.args, r);
        EXPECT_EQ(r.CmdMailTo, c.expected.CmdMailTo) << c.name;
        EXPECT_EQ(r.CmdSubject, c.expected.CmdSubject) << c.name;
        EXPECT_EQ(r.CmdAttachedFile, c.expected.CmdAttachedFile) << c.name;
        EXPECT_EQ(r.ComposeOnStart, c.expected.ComposeOnStart) << c.name;
        EXPECT_EQ(r.CheckMailOnStart, c.expected.CheckMailOnStart) << c.name;
        EXPECT_EQ(r.CmdCC, c.expected.CmdCC) << c.name;
        EXPECT_EQ(r.CmdBCC, c.expected.CmdBCC) << c.name;
        EXPECT_EQ(r.CmdBody, c.expected.CmdBody) << c.name;
    }
}

// Both --home DIR and --home=DIR are removed wherever they stand, and the last one wins. A --home
// with no value after it gives an empty folder and sets ok to false, and it is still removed.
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
