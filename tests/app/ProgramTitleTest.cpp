// Title texts come from the project's version.
#include <gtest/gtest.h>

#include "app/ProgramTitle.h"
#include "app/Version.h"

TEST(ProgramTitle, TextsCarryTheConfiguredVersion) {
    EXPECT_EQ(VersionLabel(), std::string("v") + kProgramVersion);
    EXPECT_EQ(ProgramTitle(), "Halvorn Post Rider v" + std::string(kProgramVersion));
    // The version line is the start of the version: "3.5" of "3.56".
    EXPECT_EQ(std::string(kProgramVersion).rfind(kProgramLine, 0), 0u);
    EXPECT_EQ(ProgramLineName(), "Post Rider v" + std::string(kProgramLine));
}

TEST(ProgramTitle, MailboxTitleNamesTheFileWithoutItsExtension) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"/home/a/mail/Inbox.prm", "Inbox"},
        {"/home/a/mail/Old.FLD/Lists.2025.prm", "Lists.2025"},
        {"Sent Items.prm", "Sent Items"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MailboxTitle(c.file), ProgramTitle() + " - [" + c.name + "]") << c.file;
    }
}
