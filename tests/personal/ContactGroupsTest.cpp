/*
 * Exercises cContactGroups, which keeps a list headed by the main group Contacts, stored in its
 * own file, followed by one group for each .mcg file in the contacts folder. Lookups, adding,
 * renaming and deleting match names without regard to case, and each change to the list is also
 * made on the folder's files. The process-wide instance follows the data locations last passed to
 * SetLocations.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "personal/cContactGroups.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct GroupsFixture : ::testing::Test {
    TempDir dir;
    std::string contactsDir = dir.file("Contacts");
    cContactGroups groups{dir.file("PR35_Contacts.ini"), contactsDir + "/"};

    // The folder must exist before any group file is written into it.
    void SetUp() override { fs::create_directory(contactsDir); }
    std::vector<std::string> Expect(std::initializer_list<const char*> names) {
        return std::vector<std::string>(names.begin(), names.end());
    }
};

// Only .mcg files become groups, and contacts.mcg adds nothing because its name equals the main
// group's apart from case. The main group resolves to its own file and an unknown name to an empty
// path.
TEST_F(GroupsFixture, GroupFilesAddedByHandAppearAtLoad) {
    WriteTestFile(contactsDir + "/Friends.mcg", "[Bob]\r\n");
    WriteTestFile(contactsDir + "/Work.mcg", "");
    WriteTestFile(contactsDir + "/contacts.mcg", "");  // the main group's name in other letters
    WriteTestFile(contactsDir + "/notes.txt", "");
    groups.LoadContactGroups();
    EXPECT_EQ(groups.Names(), Expect({"Contacts", "Friends", "Work"}));
    EXPECT_EQ(groups.GetGroupFile("contacts"), dir.file("PR35_Contacts.ini"));
    EXPECT_EQ(groups.GetGroupFile("FRIENDS"), contactsDir + "/Friends.mcg");
    EXPECT_EQ(groups.GetGroupFile("Strangers"), "");
}

TEST_F(GroupsFixture, StartGroupFallsBackToTheMainGroup) {
    WriteTestFile(contactsDir + "/Friends.mcg", "");
    groups.LoadContactGroups();
    // StartGroup takes LastSelectedGroup from [ContactPane] and returns the loaded spelling; a
    // missing key, or a group that is no longer loaded, falls back to Contacts.
    struct Case {
        const char* options;
        const char* group;
    } cases[] = {
        {"", "Contacts"},
        {"[ContactPane]\r\nLastSelectedGroup=friends\r\n", "Friends"},
        {"[ContactPane]\r\nLastSelectedGroup=Deleted\r\n", "Contacts"},
    };
    for (const auto& c : cases) {
        WriteTestFile(dir.file("PR35_Options.ini"), c.options);
        EXPECT_EQ(groups.StartGroup(dir.file("PR35_Options.ini")), c.group) << c.options;
    }
}

TEST_F(GroupsFixture, AddRenameDeleteKeepListAndFilesInStep) {
    CollectingErrorSink errors;
    ASSERT_TRUE(groups.AddContactGroup("Friends"));
    EXPECT_TRUE(fs::exists(contactsDir + "/Friends.mcg"));
    ASSERT_TRUE(groups.AddContactGroup("Work"));
    EXPECT_FALSE(groups.AddContactGroup("friends"));
    EXPECT_EQ(errors.texts.back(), "Group already exists!");

    // Row 0 is the main group and cannot be renamed. Row 1 is Friends, which may not take a name
    // already used in any case, an empty name or one with path parts, and each refusal leaves the
    // list as it was.
    EXPECT_FALSE(groups.RenameContactGroup(0, "Main"));
    EXPECT_FALSE(groups.RenameContactGroup(1, "WORK"));
    EXPECT_FALSE(groups.RenameContactGroup(1, ""));
    EXPECT_FALSE(groups.RenameContactGroup(1, "../escape"));
    EXPECT_EQ(groups.Names(), Expect({"Contacts", "Friends", "Work"}));

    ASSERT_TRUE(groups.RenameContactGroup(1, "Family"));
    EXPECT_FALSE(fs::exists(contactsDir + "/Friends.mcg"));
    EXPECT_TRUE(fs::exists(contactsDir + "/Family.mcg"));

    // The main group and unknown names cannot be deleted; a deleted group's file goes with it.
    EXPECT_FALSE(groups.DeleteContactGroup("Contacts"));
    EXPECT_FALSE(groups.DeleteContactGroup("Nobody"));
    ASSERT_TRUE(groups.DeleteContactGroup("family"));
    EXPECT_FALSE(fs::exists(contactsDir + "/Family.mcg"));
    EXPECT_EQ(groups.Names(), Expect({"Contacts", "Work"}));
}

TEST_F(GroupsFixture, AddingKeepsAHandMadeFileOfThatName) {
    WriteTestFile(contactsDir + "/Late.mcg", "[Zoe]\r\n");
    // Adding a group whose file already exists keeps that file's contents.
    ASSERT_TRUE(groups.AddContactGroup("Late"));
    EXPECT_EQ(ReadWholeFile(contactsDir + "/Late.mcg"), "[Zoe]\r\n");
}

}  // namespace

namespace {

TEST(ProcessWideGroups, FollowTheLocationsOfTheProcess) {
    TempDir home;
    DataLocations loc = MakeLocations(home.path());
    SetLocations(loc);
    ForceDirectories(loc.ContactsDir);
    WriteTestFile(loc.ContactsDir + "/Friends.mcg", "");
    ContactGroups().LoadContactGroups();
    EXPECT_EQ(ContactGroups().Names(), (std::vector<std::string>{"Contacts", "Friends"}));
    EXPECT_EQ(ContactGroups().GetGroupFile("Contacts"), loc.ContactsFile);
    // Empty locations drop the groups found before without another load, leaving only the main
    // group.
    SetLocations(DataLocations{});
    EXPECT_EQ(ContactGroups().Names(), (std::vector<std::string>{"Contacts"}));
}

}  // namespace
