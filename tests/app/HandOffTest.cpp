/*
 * Tests how a second start hands its request to the running program. It covers which messages are
 * sent, their line-based wire format, the owner-only file carrying the request's fields, the
 * per-folder socket path and its private folder, and the lock naming the process that holds a
 * settings folder. Parsed goes through ParseCommandLine, so the cases start from real arguments.
 */
#include "app/HandOff.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/AtomicFile.h"
#include "app/InstanceLock.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "support/TempDir.h"

namespace {

StartupRequest Parsed(const std::vector<std::string>& args) {
    StartupRequest r;
    ParseCommandLine(args, r);
    return r;
}

// lstat reports a symbolic link's own mode, not its target's. A path that cannot be examined gives
// 0.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

TEST(HandOff, CheckMailGoesBeforeComposeAndAnEmptyRequestSendsNothing) {
    using M = HandOffMessage;
    // A bare -newmail with no recipient, file or body sends nothing. Checking mail goes before
    // composing when both are asked for.
    const struct {
        std::vector<std::string> args;
        std::vector<M> expected;
    } cases[] = {
        {{}, {}},
        {{"-newmail"}, {}},
        {{"-checkmail"}, {M::CheckMail}},
        {{"/f.txt"}, {M::Compose}},
        {{"-newmail", "mailto:?body=x"}, {M::Compose}},
        {{"-newmail", "mailto:a@b", "-checkmail"}, {M::CheckMail, M::Compose}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HandOffMessagesFor(Parsed(c.args)), c.expected)
            << ::testing::PrintToString(c.args);
    }
}

TEST(HandOff, MessagesSurviveTheWireInOrderWhateverTheReadsCut) {
    const std::string bytes =
        EncodeHandOffMessages({HandOffMessage::CheckMail, HandOffMessage::Compose});
    // Each message is one newline-terminated line, in the order given.
    EXPECT_EQ(bytes, "3022\n3017\n");
    std::string received = "3022\n99\n30";  // a stranger's line is dropped, "30" waits
    // Only complete lines are taken. The unfinished tail stays in the buffer until the rest
    // arrives.
    EXPECT_EQ(TakeHandOffMessages(received), std::vector{HandOffMessage::CheckMail});
    EXPECT_EQ(received, "30");
    received += "17\n";
    EXPECT_EQ(TakeHandOffMessages(received), std::vector{HandOffMessage::Compose});
    EXPECT_EQ(received, "");
}

TEST(HandOff, TheFileCarriesEveryFieldExactlyAndIsGoneOnceTaken) {
    TempDir dir;
    const std::string file = dir.file("PR35_TempInfo.ini");
    StartupRequest sent;
    sent.CmdMailTo = "ann@x.org, bob@y.org";
    sent.CmdSubject = " \"quoted\" and 100% ";
    sent.CmdAttachedFile = "/tmp/a file;x.pdf";
    sent.CmdCC = "c@d";
    sent.CmdBCC = "e@f";
    sent.CmdBody = "line 1\r\n50%0A off\r\n\r\nend";
    WriteHandOffFile(file, sent);
    const std::string text = ReadWholeFile(file);
    // Values are written quoted with CRLF line ends, and the file is readable and writable only by
    // its owner.
    EXPECT_NE(text.find("[Info]\r\nMailTo=\"ann@x.org, bob@y.org\"\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(ModeOf(file), 0600u);

    // Taking the file must return every field byte for byte, including quotes, % signs and blank
    // lines in the body, and must delete the file.
    const StartupRequest taken = TakeHandOffFile(file);
    EXPECT_EQ(taken.CmdMailTo, sent.CmdMailTo);
    EXPECT_EQ(taken.CmdSubject, sent.CmdSubject);
    EXPECT_EQ(taken.CmdAttachedFile, sent.CmdAttachedFile);
    EXPECT_EQ(taken.CmdCC, sent.CmdCC);
    EXPECT_EQ(taken.CmdBCC, sent.CmdBCC);
    EXPECT_EQ(taken.CmdBody, sent.CmdBody);
    EXPECT_FALSE(FileExists(file));

    // A file written by an older start (three keys, no quotes) and a missing one.
    WriteTestFile(file, "[Info]\r\nMailTo=a@b\r\nSubject=Hi\r\n");
    const StartupRequest old = TakeHandOffFile(file);
    EXPECT_EQ(old.CmdMailTo + "|" + old.CmdSubject + "|" + old.CmdAttachedFile, "a@b|Hi|");
    // The take above removed the file, and a missing file gives an empty request.
    EXPECT_EQ(TakeHandOffFile(file).CmdMailTo, "");
}

TEST(HandOff, OneSocketPerSettingsFolderWhateverItsSpelling) {
    TempDir dir;
    ASSERT_TRUE(ForceDirectories(dir.file("home/a")));
    ASSERT_TRUE(ForceDirectories(dir.file("home/b")));
    ASSERT_EQ(symlink(dir.file("home/a").c_str(), dir.file("link").c_str()), 0);
    // A trailing slash or a symbolic link doesn't change the path, so every spelling of one folder
    // meets at one socket, while another folder gets another. The name is the given folder,
    // "/instance-", 16 characters and a 5-character ending.
    const std::string a = InstanceSocketPath("/run/x", dir.file("home/a/"));
    EXPECT_EQ(a, InstanceSocketPath("/run/x", dir.file("home/a")));
    EXPECT_EQ(a, InstanceSocketPath("/run/x", dir.file("link/")));
    EXPECT_NE(a, InstanceSocketPath("/run/x", dir.file("home/b/")));
    EXPECT_EQ(a.rfind("/run/x/instance-", 0), 0u);
    EXPECT_EQ(a.size(), std::string("/run/x/instance-").size() + 16 + 5);

    // An absolute runtime folder gets postrider appended without doubling its trailing slash. An
    // empty or relative one falls back to a folder in /tmp named by the user id.
    EXPECT_EQ(InstanceFolder("/run/user/1000/", 1000), "/run/user/1000/postrider");
    EXPECT_EQ(InstanceFolder("", 1000), "/tmp/postrider-1000");
    EXPECT_EQ(InstanceFolder("relative", 7), "/tmp/postrider-7");
}

TEST(HandOff, TheSocketFolderIsPrivateOrRefused) {
    TempDir dir;
    // New folders are made 0700, and an existing 0755 folder is tightened to 0700. A symbolic
    // link, a plain file or a folder whose parent is missing throws EFileError.
    MakePrivateFolder(dir.file("new"));
    EXPECT_EQ(ModeOf(dir.file("new")), 0700u);
    ASSERT_EQ(mkdir(dir.file("open").c_str(), 0755), 0);
    MakePrivateFolder(dir.file("open"));
    EXPECT_EQ(ModeOf(dir.file("open")), 0700u);

    ASSERT_EQ(symlink(dir.file("new").c_str(), dir.file("link").c_str()), 0);
    WriteTestFile(dir.file("file"), "x");
    for (const char* bad : {"link", "file", "missing/parent"}) {
        EXPECT_THROW(MakePrivateFolder(dir.file(bad)), EFileError) << bad;
    }
}

TEST(HandOff, OneHolderPerSettingsFolderNamesItsSocket) {
    TempDir dir;
    // The first lock holds the folder and names no socket until it publishes one.
    auto first = std::make_unique<TInstanceLock>(dir.path());
    EXPECT_EQ(first->TryLock(), TInstanceLockState::Held);
    EXPECT_EQ(first->HolderSocket(), "");
    first->Publish("/run/user/1/postrider/instance-1.sock");
    first->Publish("/run/b.sock");  // a shorter name replaces the longer one whole

    // A trailing slash still names the same folder, so the second lock finds it held and reads the
    // first lock's socket.
    TInstanceLock second(dir.path() + "/");
    EXPECT_EQ(second.TryLock(), TInstanceLockState::HeldByAnother);
    EXPECT_EQ(second.HolderSocket(), "/run/b.sock");
    second.Publish("/elsewhere.sock");  // not the holder: writes nothing
    EXPECT_EQ(first->HolderSocket(), "/run/b.sock");
    struct stat st {};
    ASSERT_EQ(stat(first->Path().c_str(), &st), 0);
    // The lock file is readable and writable only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    first.reset();  // an ended program lets the folder go
    EXPECT_EQ(second.TryLock(), TInstanceLockState::Held);
    // A folder that does not exist cannot be locked at all.
    EXPECT_EQ(TInstanceLock(dir.file("missing")).TryLock(), TInstanceLockState::Unavailable);
}
