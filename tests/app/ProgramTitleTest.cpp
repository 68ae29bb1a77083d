// Title texts come from the project's version.
#include <gtest/gtest.h>

#include "app/ProgramTitle.h"
#include "app/Version.h"

// VersionLabel and ProgramTitle are both built from kProgramVersion, so changing that one constant
// changes every text checked here.
TEST(ProgramTitle, TextsCarryTheConfiguredVersion) {
    EXPECT_EQ(VersionLabel(), std::string("v") + kProgramVersion);
    EXPECT_EQ(ProgramTitle(), "Halvorn Post Rider v" + std::string(kProgramVersion));
    // The version line is the start of the version: "3.5" of "3.56".
    EXPECT_EQ(std::string(kProgramVersion).rfind(kProgramLine, 0), 0u);
    // This uses the shorter kProgramLine, not the full version.
    EXPECT_EQ(ProgramLineName(), "Post Rider v" + std::string(kProgramLine));
}

// Only the part after the last dot is dropped. A dot inside the name ("Lists.2025") or in a folder
// ("Old.FLD") stays, and the name is put between " - [" and "]".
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

// The cases give the rule: 1 and 31 take "st", 2 takes "nd", 23 takes "rd", but 11, 12 and 13 take
// "th". Leading zeros go. Text that isn't exactly a date with a valid month, such as month 13, a
// word or trailing characters, comes back unchanged.
TEST(ProgramTitle, ReleaseDateIsWrittenWithItsOrdinal) {
    const struct {
        const char* iso;
        const char* text;
    } cases[] = {
        {"2000-01-18", "Jan 18th, 2000"}, {"2026-12-01", "Dec 1st, 2026"},
        {"2026-05-02", "May 2nd, 2026"},  {"2026-03-23", "Mar 23rd, 2026"},
        {"2026-07-11", "Jul 11th, 2026"}, {"2026-07-12", "Jul 12th, 2026"},
        {"2026-07-13", "Jul 13th, 2026"}, {"2026-10-31", "Oct 31st, 2026"},
        {"2026-13-01", "2026-13-01"},     {"soon", "soon"},
        {"2026-12-13x", "2026-12-13x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReleaseDateText(c.iso), c.text) << c.iso;
    EXPECT_EQ(AboutVersionText(kProgramDate),
              VersionLabel() + " (" + ReleaseDateText(kProgramDate) + ")");
    // kAboutWindowDate is compared against fixed text, so changing that constant means changing
    // this expectation.
    EXPECT_EQ(AboutVersionText(kAboutWindowDate), VersionLabel() + " (Jan 18th, 2000)");
    // This fails if kProgramDate is not in the ISO form, because ReleaseDateText would then return
    // it unchanged.
    EXPECT_NE(ReleaseDateText(kProgramDate), kProgramDate) << "the release date is an ISO date";
}
