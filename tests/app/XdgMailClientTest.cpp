/*
 * Tests how the program registers itself as the desktop's mailto handler through desktop entries
 * and mimeapps.list files, all kept inside temporary XDG folders described by an XdgDirs value.
 * ExecArgument quotes a path for an Exec line, ExecArguments splits such a line back into
 * arguments, and the tests check that the two round-trip. VerifyDefaultMailClient asks through an
 * IPrompter and then either registers or stores the "don't ask" choice in the options file. One
 * test runs real desktop openers, when they are installed, to see a followed link reach a recorder
 * script with the right arguments.
 */
#include "app/XdgMailClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/AtomicFile.h"
#include "app/CommandLine.h"
#include "app/DefaultMailClient.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "support/TempDir.h"

namespace {

// Answers the "don't ask" question as told and counts the questions.
class AnsweringPrompter : public IPrompter {
  public:
    AnsweringPrompter(PromptAnswer answer, bool dontAsk) : answer_(answer), dontAsk_(dontAsk) {}
    // Verification is expected to ask only the check-box question, so reaching this fails the
    // test.
    PromptAnswer Ask(const std::string&, const std::string&, PromptButtons, PromptIcon) override {
        ADD_FAILURE() << "a question without a check box";
        return PromptAnswer::No;
    }
    bool AskText(const std::string&, const std::string&, std::string&, bool) override {
        return false;
    }
    PromptAnswer AskWithCheckBox(const std::string& caption, const std::string& text,
                                 const std::string& checkLabel, bool& checked) override {
        questions.push_back(caption + "|" + text + "|" + checkLabel);
        // This reports the ticked state back to the caller through the reference.
        checked = dontAsk_;
        return answer_;
    }
    std::vector<std::string> questions;

  private:
    PromptAnswer answer_;
    bool dontAsk_;
};

// XDG folders and a settings folder inside one temporary folder.
struct XdgFixture {
    TempDir dir;
    // The paths stand for the user config folder, the system config folders, the user data folder
    // and the system data folders, which FollowLink passes as XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
    // XDG_DATA_HOME and XDG_DATA_DIRS.
    XdgDirs xdg{dir.file("config"), {dir.file("etc-xdg")}, dir.file("data"), {dir.file("usr")}};
    std::string program = dir.file("bin/postrider");

    // The program is made an executable script, as a program found through PATH must be in
    // OnlyAnEntryThatRunsThisVeryProgramCounts.
    XdgFixture() {
        SetLocations(MakeLocations(dir.file("home")));
        ForceDirectories(dir.file("home"));
        ForceDirectories(dir.file("bin"));
        WriteTestFile(program, "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
    }
    bool Registered() const { return IsMailtoHandler(xdg, program); }
    // Runs one verification with a fresh prompter and returns how many questions it asked, where 0
    // means verification didn't ask at all.
    size_t Questions(PromptAnswer answer, bool dontAsk) const {
        AnsweringPrompter prompter(answer, dontAsk);
        VerifyDefaultMailClient(prompter, xdg, program);
        return prompter.questions.size();
    }
    // Returns "-" when the VerifyDefClient key is absent, so an unwritten key can be told apart
    // from "0".
    std::string VerifyKey() const {
        return IniFile(Locations().OptionsFile).ReadString("Options", "VerifyDefClient", "-");
    }
};

}  // namespace

TEST(XdgMailClient, ExecArgumentsReadBackAsTheProgram) {
    // A plain path is written bare. Otherwise it is double-quoted, and each '"', '$', '`' and '\'
    // gets a backslash, after which every backslash is doubled again for the desktop entry's own
    // string escaping.
    const struct {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/postrider", "/usr/bin/postrider"},
        {"/opt/Post Rider/postrider", "\"/opt/Post Rider/postrider\""},
        {"/a\"b$c`d\\e", "\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecArgument(c.program), c.exec);
        // The %u appended after the quoted path must come back as a separate argument.
        EXPECT_EQ(ExecArguments(ExecArgument(c.program) + " %u"),
                  (std::vector<std::string>{c.program, "%u"}));
    }
    EXPECT_EQ(ExecArguments("postrider -AttachFile %f"),
              (std::vector<std::string>{"postrider", "-AttachFile", "%f"}));
}

// Every byte a folder name may hold comes back as one argument, and no "%" in it is ever
// taken for a field code; the line stays one line of the entry.
TEST(XdgMailClient, ExecArgumentsKeepEveryCharacterOfAFolder) {
    // The folders cover '%' sequences that look like field codes, both kinds of quote, shell
    // characters, and a newline, tab and CR, which must not show up raw in the line.
    const char* folders[] = {"/home/ann/mail",  "/tmp/100%u",        "/tmp/a b/%%d",
                             "/tmp/it's \"x\"", "/tmp/$HOME`id`\\x", "/tmp/line\nbreak\ttab\r"};
    for (const char* folder : folders) {
        const std::string exec =
            ExecArgument("/usr/bin/postrider") + " --home " + ExecArgument(folder) + " %u";
        EXPECT_EQ(exec.find_first_of("\n\r\t"), std::string::npos) << exec;
        EXPECT_EQ(ExecArguments(exec),
                  (std::vector<std::string>{"/usr/bin/postrider", "--home", folder, "%u"}))
            << exec;
    }
}

// RegistrationHome returns the folder to pass with --home, or "" when the program started from the
// entry would find the same folder by itself. That is the case for the XDG folder, with or without
// a trailing '/', and for a portable folder. A folder from --home or from envHome is passed on,
// with its trailing '/' removed.
TEST(XdgMailClient, OnlyAFolderTheDesktopWouldNotFindIsPassedOn) {
    TempDir dir;
    const std::string portable = dir.file("portable");
    ForceDirectories(portable);
    // This gives the portable folder an options file, which the portable case relies on.
    WriteTestFile(portable + "/" + kOptionsFileName, "");
    const AppDirSources plain{"", "", dir.file("bin"), dir.file("xdg"), dir.file("user")};
    AppDirSources withEnv = plain;
    withEnv.envHome = dir.file("env");
    AppDirSources fromPortable = plain;
    fromPortable.programDir = portable;
    const struct {
        const char* name;
        std::string appDir;
        AppDirSources sources;
        std::string passed;
    } cases[] = {
        {"the XDG folder", dir.file("xdg/postrider/"), plain, ""},
        {"the XDG folder, spelt without '/'", dir.file("xdg/postrider"), plain, ""},
        {"a --home folder", dir.file("other/"), plain, dir.file("other")},
        {"POSTRIDER_HOME, unknown to the desktop", dir.file("env/"), withEnv, dir.file("env")},
        {"a portable install", portable + "/", fromPortable, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegistrationHome(c.appDir, c.sources), c.passed) << c.name;
    }
}

// Registering without a home serves only the default folder. Verifying for another home asks once
// and registers again with --home, after which the default-folder check fails. A trailing '/' on
// the home makes no difference, and the attach entry quotes the home because of the blank in "my
// profile".
TEST(XdgMailClient, AnEntryForAnotherSettingsFolderDoesNotCount) {
    XdgFixture f;
    const std::string home = f.dir.file("my profile");
    RegisterMailClient(f.xdg, f.program);
    EXPECT_TRUE(f.Registered());
    EXPECT_FALSE(IsMailtoHandler(f.xdg, f.program, home));
    AnsweringPrompter prompter(PromptAnswer::Yes, false);
    VerifyDefaultMailClient(prompter, f.xdg, f.program, home);
    EXPECT_EQ(prompter.questions.size(), 1u);
    EXPECT_TRUE(IsMailtoHandler(f.xdg, f.program, home));
    EXPECT_TRUE(IsMailtoHandler(f.xdg, f.program, home + "/"));
    EXPECT_FALSE(f.Registered());
    const std::string attach = ReadWholeFile(FindDesktopEntry(f.xdg, kAttachDesktopId));
    EXPECT_NE(attach.find("Exec=" + f.program + " --home \"" + home + "\" -AttachFile %f\n"),
              std::string::npos)
        << attach;
}

// The ID becomes the first value in both [Default Applications] and [Added Associations]. An old
// default is replaced there but kept after the ID among the added associations. A missing key is
// added at the end of its section, and missing sections are added, Added Associations first.
// Comments and other keys stay, and CR LF input comes out with LF line ends.
TEST(XdgMailClient, MimeappsListGetsTheDefaultAndKeepsEverythingElse) {
    const std::string id = kMailDesktopId;
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"empty file", "",
         "[Added Associations]\nx-scheme-handler/mailto=" + id +
             ";\n\n[Default Applications]\nx-scheme-handler/mailto=" + id + ";\n"},
        {"another default replaced, other lines kept",
         "# mine\n[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/mailto=other."
         "desktop;\n\n[Added Associations]\nx-scheme-handler/mailto=other.desktop;\n",
         "# mine\n[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/mailto=" + id +
             ";\n\n[Added Associations]\nx-scheme-handler/mailto=" + id + ";other.desktop;\n"},
        {"CR LF lines and a section without the key",
         "[Default Applications]\r\ntext/html=web.desktop\r\n\r\n",
         "[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/mailto=" + id +
             ";\n\n[Added Associations]\nx-scheme-handler/mailto=" + id + ";\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithDefaultApplication(c.before, kMailtoMimeType, id), c.after) << c.name;
    }
}

// Answering No with the box ticked stores VerifyDefClient=0 and creates no data folder or
// mimeapps.list. The next verification then asks nothing, whatever it would answer.
TEST(XdgMailClient, DontAskWritesTheSettingAndRegistersNothing) {
    XdgFixture f;
    EXPECT_EQ(f.Questions(PromptAnswer::No, true), 1u);
    EXPECT_EQ(f.VerifyKey(), "0");
    EXPECT_FALSE(FolderExists(f.dir.file("data")));
    EXPECT_FALSE(FileExists(f.dir.file("config/mimeapps.list")));
    EXPECT_EQ(f.Questions(PromptAnswer::Yes, false), 0u);
}

// Yes without the box ticked registers and leaves the key unwritten ("-"). The next verification
// finds the registration and doesn't ask.
TEST(XdgMailClient, YesRegistersAndTheNextStartDoesNotAsk) {
    XdgFixture f;
    AnsweringPrompter prompter(PromptAnswer::Yes, false);
    VerifyDefaultMailClient(prompter, f.xdg, f.program);
    EXPECT_EQ(prompter.questions,
              std::vector<std::string>{"Post Rider|" + std::string(kDefClientQuestion) + "|" +
                                       kDefClientDontAsk});
    EXPECT_EQ(f.VerifyKey(), "-");
    EXPECT_TRUE(f.Registered());
    const std::string attach = ReadWholeFile(FindDesktopEntry(f.xdg, kAttachDesktopId));
    EXPECT_NE(attach.find("Exec=" + f.program + " -AttachFile %f\n"), std::string::npos);
    EXPECT_EQ(f.Questions(PromptAnswer::No, true), 0u);
}

TEST(XdgMailClient, OnlyAnEntryThatRunsThisVeryProgramCounts) {
    XdgFixture f;
    // Another mail client is the default; then ours by another letter case; then the
    // system's copy of our entry, naming the program by its name on PATH.
    const std::string apps = f.dir.file("usr/applications/");
    ForceDirectories(apps);
    ForceDirectories(f.dir.file("config"));
    ForceDirectories(f.dir.file("etc-xdg"));
    WriteTestFile(apps + "other.desktop", "[Desktop Entry]\nExec=other %u\n");
    WriteTestFile(
        f.dir.file("config/mimeapps.list"),
        "[Default Applications]\nx-scheme-handler/mailto=missing.desktop;other.desktop\n");
    // missing.desktop has no entry file, so the next listed ID is taken as the default.
    EXPECT_EQ(DefaultApplication(f.xdg, kMailtoMimeType), "other.desktop");
    EXPECT_FALSE(f.Registered());

    WriteTestFile(f.dir.file("etc-xdg/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/mailto=" + std::string(kMailDesktopId));
    std::remove(f.dir.file("config/mimeapps.list").c_str());
    // Our ID in the system data folder, but its Exec differs from the program's path in letter
    // case, so it doesn't count as this program.
    WriteTestFile(apps + kMailDesktopId, MailDesktopEntry(f.dir.file("BIN/postrider")));
    EXPECT_FALSE(f.Registered());

    WriteTestFile(apps + kMailDesktopId, "[Desktop Entry]\nExec=postrider %u\n");
    const std::string path = std::getenv("PATH");
    setenv("PATH", (f.dir.file("bin") + ":" + path).c_str(), 1);
    // The bare name counts only once PATH resolves it to this program's file.
    EXPECT_TRUE(f.Registered());
    // Registering keeps the system's entry and only sets the default.
    RegisterMailClient(f.xdg, f.program);
    setenv("PATH", path.c_str(), 1);
    // The entry is still found in the system folder, not copied into the user's data folder.
    EXPECT_EQ(FindDesktopEntry(f.xdg, kMailDesktopId), apps + kMailDesktopId);
}

// Registers a recorder as the program for `home`, follows a mailto: link with the
// desktop opener `opener` ("xdg-open", "gio open") that has only the temporary XDG
// folders to go by, and returns the arguments the recorder was started with.
std::vector<std::string> FollowLink(const std::string& opener, const std::string& home) {
    XdgFixture f;
    const std::string args = f.dir.file("args");
    // The recorder writes one argument per line to a .new file and then renames it, so the poll
    // below never reads a half-written list.
    WriteTestFile(f.program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                 args + ".new && mv " + args + ".new " + args + "\n");
    RegisterMailClient(f.xdg, f.program, home);
    // Unsetting the desktop and session variables and BROWSER leaves the opener with only the
    // temporary XDG folders set here to go by.
    const std::string command =
        "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u "
        "GNOME_DESKTOP_SESSION_ID -u DBUS_SESSION_BUS_ADDRESS"
        " -u BROWSER DISPLAY=:0 XDG_CONFIG_HOME=" +
        f.xdg.ConfigHome + " XDG_CONFIG_DIRS=" + f.xdg.ConfigDirs[0] +
        " XDG_DATA_HOME=" + f.xdg.DataHome + " XDG_DATA_DIRS=" + f.xdg.DataDirs[0] + " " + opener +
        " 'mailto:bob@example.org?subject=Hi' >/dev/null 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    // Some openers start the program and return at once.
    for (int i = 0; i < 100 && !FileExists(args); ++i) usleep(50000);
    std::vector<std::string> received;
    std::ifstream in(args);
    for (std::string line; std::getline(in, line);) received.push_back(line);
    return received;
}

// Reports whether tool is on PATH. When CI is set, a missing tool fails the test; otherwise the
// case is only skipped.
bool Installed(const char* tool, const char* package) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (system(command.c_str()) == 0) return true;
    if (std::getenv("CI")) ADD_FAILURE() << tool << " is missing (package " << package << ")";
    return false;
}

// The desktop's opener starts the registered program with a link that reads back as both
// fields, and with the settings folder it was registered for.
TEST(XdgMailClient, AFollowedLinkReachesTheRegisteredProgramAndFolder) {
    // xdg-open without a desktop splits the line at blanks; a launcher that follows the
    // desktop entry rules (gio) takes a folder with every kind of character.
    struct Case {
        const char* opener;
        const char* package;
        const char* folder;
    };
    const Case cases[] = {{"xdg-open", "xdg-utils", ""},
                          {"xdg-open", "xdg-utils", "/tmp/profile-2"},
                          {"gio open", "libglib2.0-bin", "/tmp/my \"mail\" $HOME 100%u's"}};
    int run = 0;
    for (const Case& c : cases) {
        // The tool is the opener up to its first blank, so "gio open" gives "gio".
        const std::string tool = std::string(c.opener).substr(0, std::string(c.opener).find(' '));
        if (!Installed(tool.c_str(), c.package)) continue;
        ++run;
        std::vector<std::string> received = FollowLink(c.opener, c.folder);
        bool homeOk = true;
        // The first case registered without a home, so "" is expected there.
        EXPECT_EQ(ExtractHomeOption(received, homeOk), c.folder) << c.opener;
        StartupRequest request;
        ParseCommandLine(received, request);
        EXPECT_EQ(request.CmdMailTo, "bob@example.org") << ::testing::PrintToString(received);
        EXPECT_EQ(request.CmdSubject, "Hi");
        EXPECT_TRUE(request.ComposeOnStart);
    }
    // The test counts as skipped only when no case could run.
    if (run == 0) GTEST_SKIP() << "no desktop opener is installed (xdg-utils, libglib2.0-bin)";
}

TEST(XdgMailClient, TheInstalledEntriesAreTheOnesRegistrationWrites) {
    // PR_SOURCE_DIR must name the source tree. The packaged entries must equal, byte for byte, the
    // entries generated for the program named without a path.
    const char* source = std::getenv("PR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string folder = std::string(source) + "/packaging/";
    EXPECT_EQ(ReadWholeFile(folder + kMailDesktopId), MailDesktopEntry("postrider"));
    EXPECT_EQ(ReadWholeFile(folder + kAttachDesktopId), AttachDesktopEntry("postrider"));
}
