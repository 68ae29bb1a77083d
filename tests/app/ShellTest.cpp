/*
 * Checks the shell helpers through a RecordingShell, which records each command as text instead of
 * running it, with Locations pointed at a temporary folder. Tests that set Locations reset it at
 * the end so that later tests don't read this folder's options.
 */
#include "app/Shell.h"

#include <gtest/gtest.h>

#include "app/Desktop.h"
#include "app/Locations.h"
#include "support/RecordingShell.h"
#include "support/TempDir.h"

TEST(Shell, UrlsGoToTheChosenBrowserOrTheDefaultHandler) {
    TempDir dir;
    SetLocations(MakeLocations(dir.path()));
    RecordingShell shell;
    // No options file exists yet, so the URL goes to the default handler.
    OpenURL("http://a.example/?q=1;rm");
    WriteTestFile(Locations().OptionsFile,
                  "[Options]\r\nAdvanced_UseCostumBrowser=1\r\nAdvanced_Browser=/usr/bin/b\r\n");
    // With the custom browser option on, the configured browser is started instead. The ";" in the
    // URL reaches both recorded commands unchanged.
    OpenURL("http://a.example/?q=1;rm");
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"open http://a.example/?q=1;rm",
                                        "start /usr/bin/b [http://a.example/?q=1;rm]"}));
    SetLocations({});
}

TEST(Shell, EventSoundsExpandTheProgramFolderOnlyWhenReadFromOptions) {
    TempDir dir;
    SetLocations(MakeLocations(dir.path()));
    WriteTestFile(Locations().OptionsFile, "[Sounds]\r\nNewMailSound=$APPDIR/sounds/new.wav\r\n");
    RecordingShell shell;
    PlayEventSound("NewMailSound", false);
    PlayEventSound("MailErrorSound", false);  // not set: nothing is played
    // The true flag marks the argument as a file path rather than an option key, and such a path
    // is played as given, with no $APPDIR expansion.
    PlayEventSound("$APPDIR/rule.wav", true);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"play " + dir.path() + "/sounds/new.wav",
                                                     "play $APPDIR/rule.wav"}));
    SetLocations({});
}

TEST(Shell, NodeNearAnIndexStaysInsideTheList) {
    // The index is clamped to count minus one, so 10 in a list of 3 gives 2. A list with no nodes
    // gives -1.
    EXPECT_EQ(NodeIndexNear(10, 3), 2);
    EXPECT_EQ(NodeIndexNear(1, 3), 1);
    EXPECT_EQ(NodeIndexNear(0, 0), -1);
}
