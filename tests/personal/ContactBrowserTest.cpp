/*
 * Exercises cContactBrowser, which lists one group file's contacts as Available, moves picked rows
 * into a Chosen list and joins the chosen addresses into a comma-separated result. Add and Remove
 * return the row to focus next, or -1 when there is none. ShowGroup rebuilds Available from the
 * newly shown file but keeps Chosen, so contacts from several groups can be gathered. The layout
 * test reads and writes the browser's sizes in an options file.
 */
#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "personal/cContactBrowser.h"
#include "support/TempDir.h"

namespace {

// The friends file is unsorted and mixed in case, and Carl has no Email key, to test ordering and
// empty addresses.
struct ContactBrowserFixture : ::testing::Test {
    TempDir dir;
    std::string friends = dir.file("Friends.mcg");
    std::string work = dir.file("Work.mcg");
    cContactBrowser browser;

    void SetUp() override {
        WriteTestFile(friends,
                      "[dora]\r\nEmail=d@y\r\n[Bob]\r\nEmail=b@y\r\n[ann]\r\nEmail=a@x\r\n"
                      "[Carl]\r\n");
        WriteTestFile(work, "[Eve]\r\nEmail=e@w\r\n");
        browser.ShowGroup(friends);
    }
    std::vector<std::string> Names(const std::vector<cBrowsedContact>& list) {
        std::vector<std::string> names;
        for (const auto& c : list) names.push_back(c.Name);
        return names;
    }
};

TEST_F(ContactBrowserFixture, ListsTheGroupSortedWithoutRegardToCase) {
    EXPECT_EQ(Names(browser.Available()), (std::vector<std::string>{"ann", "Bob", "Carl", "dora"}));
    EXPECT_EQ(browser.Available()[0].Email, "a@x");
    EXPECT_EQ(browser.Available()[2].Email, "");
    browser.ShowGroup(dir.file("Missing.mcg"));
    EXPECT_TRUE(browser.Available().empty());
}

// Focus goes to the row now at the lowest moved index, clamped to the last row left: taking row 3
// of four leaves three rows, so focus is 2. Rows out of range are ignored, a repeated row counts
// once, and -1 comes back when nothing moved or nothing is left.
TEST_F(ContactBrowserFixture, AddMovesRowsInListOrderAndTellsTheRowToFocus) {
    struct Case {
        const char* name;
        std::vector<int> rows;
        std::vector<std::string> left;
        std::vector<std::string> chosen;
        int focus;
    };
    const std::vector<Case> cases = {
        {"one in the middle", {1}, {"ann", "Carl", "dora"}, {"Bob"}, 1},
        {"picked out of order", {3, 0}, {"Bob", "Carl"}, {"ann", "dora"}, 0},
        {"the last row", {3}, {"ann", "Bob", "Carl"}, {"dora"}, 2},
        {"the last two", {2, 3}, {"ann", "Bob"}, {"Carl", "dora"}, 1},
        {"every row", {0, 1, 2, 3}, {}, {"ann", "Bob", "Carl", "dora"}, -1},
        {"nothing valid", {-1, 7}, {"ann", "Bob", "Carl", "dora"}, {}, -1},
        {"a row twice", {1, 1}, {"ann", "Carl", "dora"}, {"Bob"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cContactBrowser b;
        b.ShowGroup(friends);
        EXPECT_EQ(b.Add(c.rows), c.focus);
        EXPECT_EQ(Names(b.Available()), c.left);
        EXPECT_EQ(Names(b.Chosen()), c.chosen);
    }
}

// Carl is row 2, then dora becomes row 2, then ann is row 0, so Chosen is Carl, dora, ann, and
// Carl's empty address gives the leading comma.
TEST_F(ContactBrowserFixture, ResultJoinsTheChosenAddressesInListOrder) {
    browser.Add({2});  // Carl has no address
    browser.Add({2});  // dora
    browser.Add({0});  // ann
    EXPECT_EQ(browser.Result(), ",d@y,a@x");
    EXPECT_EQ(browser.Remove({0}), 0);
    EXPECT_EQ(browser.Result(), "d@y,a@x");
    EXPECT_EQ(browser.Remove({1}), 0);
    EXPECT_EQ(browser.Result(), "d@y");
    browser.RemoveAll();
    EXPECT_EQ(browser.Result(), "");
}

TEST_F(ContactBrowserFixture, AChosenContactIsListedAgainAfterSwitchingGroupsAndCanBeChosenTwice) {
    browser.Add({1});
    browser.ShowGroup(work);
    EXPECT_EQ(Names(browser.Available()), (std::vector<std::string>{"Eve"}));
    // Eve is the only row, so nothing remains to focus and AddAll gives -1.
    EXPECT_EQ(browser.AddAll(), -1);
    browser.ShowGroup(friends);
    EXPECT_EQ(Names(browser.Available()), (std::vector<std::string>{"ann", "Bob", "Carl", "dora"}));
    browser.Add({1});
    // Available is read afresh from the file, so Bob is offered again and chosen twice.
    EXPECT_EQ(browser.Result(), "b@y,e@w,b@y");
}

TEST_F(ContactBrowserFixture, LayoutKeepsTheDesignValuesForMissingKeys) {
    const std::string options = dir.file("PR35_Options.ini");
    WriteTestFile(options, "[BrowseContacts]\r\nWidth=700\r\n");
    // Going by the asserts, the first value is Height, the third LeftPaneWidth and the fourth
    // TopPaneHeight; each key missing from [BrowseContacts] takes its design value.
    const cBrowserLayout design{400, 500, 150, 200};
    cBrowserLayout read = ReadBrowserLayout(options, design);
    EXPECT_EQ(read.Width, 700);
    EXPECT_EQ(read.Height, 400);
    EXPECT_EQ(read.TopPaneHeight, 200);
    WriteBrowserLayout(options, {410, 520, 160, 210});
    read = ReadBrowserLayout(options, design);
    EXPECT_EQ(read.Height, 410);
    EXPECT_EQ(read.LeftPaneWidth, 160);
    EXPECT_EQ(IniFile(options).ReadInteger("BrowseContacts", "TopPaneHeight", 0), 210);
}

}  // namespace
