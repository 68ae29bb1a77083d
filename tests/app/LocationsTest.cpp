/*
 * Tests how the program folder and data paths are found. ResolveAppDir takes the first usable
 * source in a fixed order, and MakeLocations builds fixed file names under that folder.
 * LoadDataFolders reads the data folders from the options file, expanding $APPDIR, and
 * ForceDirectories creates folder chains with private permissions.
 */
#include "app/Locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/IniFile.h"
#include "support/TempDir.h"

TEST(Locations, AppDirComesFromTheFirstSourceGiven) {
    TempDir portable;
    // Only a folder holding the options file counts as portable. plain has none, so it is passed
    // over.
    WriteTestFile(portable.file(kOptionsFileName), "");
    TempDir plain;
    struct Case {
        const char* name;
        AppDirSources sources;
        std::string expected;
    };
    // Sources are tried as option, environment, portable folder, XDG config home, then home. An
    // empty source is skipped, and an XDG value that is not absolute is ignored. Every result ends
    // with one slash, so /env/b/ is not doubled.
    const Case cases[] = {
        {"option wins", {"/opt/a", "/env/b", portable.path(), "/xdg", "/home/u"}, "/opt/a/"},
        {"environment next", {"", "/env/b/", portable.path(), "/xdg", "/home/u"}, "/env/b/"},
        {"portable folder", {"", "", portable.path(), "/xdg", "/home/u"}, portable.path() + "/"},
        {"xdg config home", {"", "", plain.path(), "/xdg", "/home/u"}, "/xdg/postrider/"},
        {"relative xdg ignored",
         {"", "", plain.path(), "rel", "/home/u"},
         "/home/u/.config/postrider/"},
        {"home default", {"", "", "", "", "/home/u"}, "/home/u/.config/postrider/"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveAppDir(c.sources), c.expected) << c.name;
}

TEST(Locations, FilePathsAreBuiltFromAppDir) {
    // MakeLocations adds the trailing slash, and MailDir stays empty until LoadDataFolders runs.
    DataLocations loc = MakeLocations("/cfg");
    EXPECT_EQ(loc.AppDir, "/cfg/");
    EXPECT_EQ(loc.OptionsFile, "/cfg/PR35_Options.ini");
    EXPECT_EQ(loc.UidlFile, "/cfg/popUIDL.dat");
    EXPECT_EQ(loc.PreviewWndToolbarFile, "/cfg/PreviewWndToolbar.ini");
    EXPECT_EQ(loc.SmtpLogFile, "/cfg/SMTP.log");
    EXPECT_EQ(loc.ContactsDir, "/cfg/Contacts");
    EXPECT_EQ(loc.MailDir, "");
}

TEST(Locations, AppDirMacroIsExpandedEverywhereOnce) {
    // The macro is replaced at every occurrence and matched with case, and the inserted text is
    // not scanned again.
    EXPECT_EQ(ExpandAppDirMacro("$APPDIR/Sub/x", "/cfg/"), "/cfg/Sub/x");
    EXPECT_EQ(ExpandAppDirMacro("$APPDIR/a;$APPDIR/b", "/cfg/"), "/cfg/a;/cfg/b");
    EXPECT_EQ(ExpandAppDirMacro("$appdir/a", "/cfg/"), "$appdir/a");
    // A program folder whose name holds the macro must not loop forever.
    EXPECT_EQ(ExpandAppDirMacro("$APPDIR/a", "/x/$APPDIR/"), "/x/$APPDIR/a");
}

TEST(Locations, DataFoldersAreReadFromTheOptionsFile) {
    TempDir dir;
    DataLocations loc = MakeLocations(dir.path());
    // With no options file, Mail stays empty and the other folders default to names under the
    // program folder.
    LoadDataFolders(loc);
    EXPECT_EQ(loc.MailDir, "");
    EXPECT_EQ(loc.AttachmentsDir, dir.file("Attachments"));

    WriteTestFile(loc.OptionsFile,
                  "[Locations]\r\nMail=/nowhere/Mail/\r\nContacts=$APPDIR/Sub/C\r\n");
    // Mail is used as written, while $APPDIR in Contacts becomes the program folder. Signatures is
    // absent and keeps its default.
    LoadDataFolders(loc);
    EXPECT_EQ(loc.MailDir, "/nowhere/Mail/");
    EXPECT_EQ(loc.ContactsDir, dir.path() + "/Sub/C");
    EXPECT_EQ(loc.SignaturesDir, dir.file("Signatures"));
}

TEST(Locations, ForceDirectoriesMakesPrivateFolders) {
    TempDir dir;
    const std::string deep = dir.file("a/b/c/");
    // Every missing level is created with mode 0700. Calling again on an existing chain still
    // succeeds, but a path through a plain file fails.
    ASSERT_TRUE(ForceDirectories(deep));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("a/b/c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(ForceDirectories(deep));
    WriteTestFile(dir.file("file"), "");
    EXPECT_FALSE(ForceDirectories(dir.file("file/sub")));
}
