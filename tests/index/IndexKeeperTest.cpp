// The index survives losing its file, damage, a kill in the middle of indexing and
// mailboxes changed by another program while it was closed: after each, every search finds
// what reading the mailboxes finds, and the index answers again once it caught up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "app/AtomicFile.h"
#include "index/IndexFixture.h"
#include "index/IndexKeeper.h"
#include "index/MailboxIndexer.h"
#include "index/SearchIndex.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// Six words in several scripts and cases; the bodies cycle through them.
const char* const kWords[] = {"harbour", "Zürich", "STRASSE", "invoice", "meeting", "σοφία"};

// For n = 12 the subject is "Note 12 harbour", since 12 % 6 = 0. The forty body lines take (n*7 +
// i) % 6 for forty consecutive i, so every body holds all six words; that is why "find harbour"
// lists all 300 messages.
std::string Message(int n) {
    std::string body;
    for (int i = 0; i < 40; ++i) body += std::string(kWords[(n * 7 + i) % 6]) + " line\r\n";
    return "From: Sender " + std::to_string(n) + " <s" + std::to_string(n) +
           "@example.org>\r\nSubject: Note " + std::to_string(n) + " " + kWords[n % 6] +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + body;
}

class IndexKeeperTest : public IndexFixture {
  protected:
    // One mailbox of 300 messages in the Mail folder, which the command-line program is told to
    // use.
    void SetUp() override {
        fs::create_directories(mail);
        std::vector<std::string> raws;
        for (int n = 0; n < 300; ++n) raws.push_back(Message(n));
        StoreRaw(inbox, raws);
    }
    // Finds each query with the keeper's index and without; true when the index answered
    // every one.
    bool FindsAsTheScan(IFindIndex& keeper) {
        CountingIndex index(keeper);
        int asked = 0;
        // "Note 12" also matches Note 120 to 129, "ΣΟΦΊΑ" tests folding of accented Greek
        // capitals, and "absent" matches nothing.
        for (const char* text : {"zürich", "Note 12", "strasse", "ΣΟΦΊΑ", "absent"}) {
            const TFindCriteria criteria{text, true, true, true, false};
            EXPECT_EQ(Find(criteria, {inbox}, &index), Find(criteria, {inbox})) << text;
            ++asked;
        }
        return index.answered == asked;
    }
    // True only when PR_CLI names an executable file.
    static bool HaveCli() {
        const char* cli = std::getenv("PR_CLI");
        return cli && ::access(cli, X_OK) == 0;
    }
    // Writes an options file that points the program's Mail folder at this test's mailboxes, then
    // runs the program with this directory as home and both output streams going to "out". Returns
    // the exit code, or -1 when the program did not exit normally.
    int Cli(const std::string& arguments) {
        const char* cli = std::getenv("PR_CLI");
        WriteTestFile(dir.file("PR35_Options.ini"), "[Locations]\nMail=" + mail + "\n");
        const std::string command = "'" + std::string(cli) + "' --home '" + dir.path() + "' " +
                                    arguments + " >'" + dir.file("out") + "' 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string mail = dir.path() + "/Mail/";
    std::string inbox = mail + "Inbox.prm";
    // The index file the command-line program makes in the Mail folder; the keepers here use the
    // same path.
    std::string file = mail + "PR35_Search.idx";
};

TEST_F(IndexKeeperTest, AnIndexLostOrDamagedIsMadeAnew) {
    // With whileRunning set, the keeper stays open while its file is harmed; for the other harms
    // it is closed first.
    struct Harm {
        const char* name;
        bool whileRunning;
        std::function<void(const std::string&)> harm;
    };
    const Harm harms[] = {
        {"deleted while running", true, [](const std::string& f) { fs::remove(f); }},
        {"deleted while closed", false, [](const std::string& f) { fs::remove(f); }},
        {"overwritten with garbage", false,
         [](const std::string& f) {
             std::string bytes = ReadWholeFile(f);
             // Every seventh byte, starting with the first, is replaced by the low byte of i * 31;
             // byte 7, for example, becomes 217. The rest is left, so the damage is spread through
             // the file.
             for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
             WriteTestFile(f, bytes);
         }},
        {"cut short", false, [](const std::string& f) { fs::resize_file(f, 5000); }},
    };
    for (const Harm& h : harms) {
        SCOPED_TRACE(h.name);
        // Each harm starts from a fresh keeper over the file the previous harm left.
        auto keeper = std::make_unique<TIndexKeeper>(file);
        keeper->RequestAll({inbox});
        keeper->WaitIdle();
        EXPECT_TRUE(FindsAsTheScan(*keeper));
        if (!h.whileRunning) keeper.reset();
        // The side files with these suffixes are removed, so the harmed main file is all that is
        // left from the earlier run.
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(file + suffix);
        h.harm(file);
        // A closed keeper is reopened on the harmed file; an open one keeps running over it.
        if (!keeper) keeper = std::make_unique<TIndexKeeper>(file);
        FindsAsTheScan(*keeper);  // whatever it answers, it is what the scan finds
        keeper->RequestAll({inbox});
        keeper->WaitIdle();
        EXPECT_TRUE(FindsAsTheScan(*keeper));
    }
}

TEST_F(IndexKeeperTest, AMailboxChangedWhileClosedIsReadUntilIndexedAgain) {
    {
        TIndexKeeper keeper(file);
        keeper.RequestAll({inbox});
        keeper.WaitIdle();
    }
    if (!HaveCli()) GTEST_SKIP() << "postrider-cli is not built";
    WriteTestFile(dir.file("new.eml"),
                  "From: Zed <zed@example.org>\r\nSubject: zebrafish\r\n\r\nx\r\n");
    // Another program changes the mailbox while no keeper has it open.
    ASSERT_EQ(Cli("mailbox import '" + inbox + "' '" + dir.file("new.eml") + "'"), 0);
    TIndexKeeper keeper(file);
    const TFindCriteria criteria{"zebrafish", true, false, false, false};
    CountingIndex index(keeper);
    EXPECT_EQ(Find(criteria, {inbox}, &index).size(), 1u);
    EXPECT_EQ(index.answered, 0);  // the stamp tells the index is behind
    // Reindexing catches the keeper up, so the same single result must now come from the index.
    keeper.RequestAll({inbox});
    keeper.WaitIdle();
    EXPECT_EQ(Find(criteria, {inbox}, &index).size(), 1u);
    EXPECT_EQ(index.answered, 1);
}

TEST_F(IndexKeeperTest, IndexingKilledAtAnyMomentGoesOnFromWhereItStopped) {
    // Seeded from the device, so the moment of the kill differs between runs.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        int readEnd = -1;
        // The child builds the index directly and then waits in pause, so only the kill ends it,
        // after a random 0 to 399 ms.
        const pid_t child = ForkReporting(
            [&](int) {
                TSearchIndex index(file, true);
                SyncMailbox(index, inbox);
                ::pause();
            },
            readEnd);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(readEnd);
        // The file left by the kill is opened as it is. The first check only compares results,
        // since the index may not answer yet.
        TIndexKeeper keeper(file);
        FindsAsTheScan(keeper);
        // Rounds 0 and 1 leave the half-built file for the next child to continue. Only the last
        // round indexes to the end and requires every answer to come from the index.
        if (round == 2) {
            keeper.RequestAll({inbox});
            keeper.WaitIdle();
            EXPECT_TRUE(FindsAsTheScan(keeper));
        }
    }
}

TEST_F(IndexKeeperTest, TheCommandLineFindsWithTheIndexWhatItFindsWithout) {
    if (!HaveCli()) GTEST_SKIP() << "postrider-cli is not built";
    ASSERT_EQ(Cli("find harbour"), 0);
    const std::string scanned = ReadWholeFile(dir.file("out"));
    // One output line per message, since every body holds "harbour".
    EXPECT_EQ(std::count(scanned.begin(), scanned.end(), '\n'), 300);
    ASSERT_EQ(Cli("index"), 0);
    EXPECT_TRUE(fs::exists(file));
    // The index file must be readable and writable by its owner alone.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(Cli("find harbour"), 0);
    EXPECT_EQ(ReadWholeFile(dir.file("out")), scanned);
    // The trailing blank keeps Note 120 to 129 out. With case on, "NOTE" matches no subject
    // written "Note", so nothing is printed.
    ASSERT_EQ(Cli("find 'NOTE 12 ' --case"), 0);
    EXPECT_EQ(ReadWholeFile(dir.file("out")), "");
    ASSERT_EQ(Cli("find 'Note 12 ' --json"), 0);
    EXPECT_NE(ReadWholeFile(dir.file("out")).find("\"subject\":\"Note 12 harbour\""),
              std::string::npos);
}

}  // namespace
