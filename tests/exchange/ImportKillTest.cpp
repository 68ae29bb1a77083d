// An import killed at any moment leaves a mailbox that opens with every message it
// committed, each readable in full.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "app/Locations.h"
#include "exchange/MailImport.h"
#include "exchange/MboxReader.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

// 3000 messages make an import long enough that the random kill below lands while it is still
// running.
constexpr int kMessages = 3000;

// Tells the parent every committed count through a pipe.
class PipeProgress : public IExchangeProgress {
  public:
    explicit PipeProgress(int fd) : fd_(fd) {}
    void Progress(int, double) override {}
    // Sends the raw int through the pipe. A short write ends the child with status 3 via _exit,
    // which leaves the forked copy's destructors and exit handlers unrun.
    void Committed(int done) override {
        if (::write(fd_, &done, sizeof done) != sizeof done) ::_exit(3);
    }
    bool CancelRequested() override { return false; }

  private:
    int fd_;
};

// Runs in the forked child and never returns. It exits with 2 if the mailbox cannot be opened,
// imports in batches of 40 messages, then waits in pause until the parent's SIGKILL, so a child
// that finishes early is still killed like the rest.
[[noreturn]] void ImportUntilKilled(const std::string& mbox, const std::string& mailbox,
                                    const std::string& attachments, int report) {
    TDataMain data;
    TQDBRef engine;
    if (!data.OpenMailbox(mailbox, "kill", engine)) ::_exit(2);
    TMboxReader reader(mbox, TMboxVariant::Mboxrd);
    TImportOptions options;
    options.AttachmentsDir = attachments;
    options.BatchMessages = 40;
    PipeProgress progress(report);
    ImportMessages(reader, data, *engine, options, &progress);
    data.CloseAllMailboxes();
    for (;;) ::pause();  // wait for the kill
}

}  // namespace

// The attachment files on disk, and those the messages of every mailbox name.
std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> files;
    std::error_code error;
    // The error_code overload makes a missing directory give an empty set instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        files.insert(entry.path().string());
    }
    return files;
}

std::set<std::string> NamedFiles(const std::vector<std::string>& mailboxes) {
    std::set<std::string> named;
    for (const std::string& mailbox : mailboxes) {
        TDataMain data;
        TQDBRef engine;
        EXPECT_TRUE(data.OpenMailbox(mailbox, "named", engine, TQDBOpenMode::ReadOnly));
        // A failed open is already recorded by EXPECT_TRUE; skipping the mailbox avoids
        // dereferencing an empty engine.
        if (!engine) continue;
        for (const std::string& key : engine->GetKeyList()) {
            cPR3Message m;
            EXPECT_TRUE(data.FetchMessage(*engine, key, -1, true, m));
            named.insert(m.Attachments.begin(), m.Attachments.end());
        }
    }
    return named;
}

TEST(ImportKill, KilledImportKeepsEveryCommittedMessage) {
    TempDir dir;
    DataLocations loc;
    loc.MailDir = dir.path() + "/";
    SetLocations(loc);
    std::string file;
    for (int i = 0; i < kMessages; ++i) {
        // Each body part begins "From the body of N" right after an empty line, but the line has
        // no separator's shape, so it stays in the body; the check on Body.at(0) confirms this.
        file += "From a@example.org Mon Jan  1 09:05:00 2024\nSubject: msg " + std::to_string(i) +
                "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\n"
                "From the body of " +
                std::to_string(i) + "\n" + std::string(400, 'x') +
                "\n--b\nContent-Type: application/pdf; name=\"a.pdf\"\n"
                "Content-Transfer-Encoding: base64\n\nJVBERi0x\n--b--\n\n";
    }
    std::vector<std::string> mailboxes;
    WriteTestFile(dir.file("in.mbox"), file);
    // A fixed seed gives the same kill delays on every run.
    std::mt19937 gen(4711);
    for (int round = 0; round < 4; ++round) {
        const std::string mailbox = dir.file("box" + std::to_string(round) + ".prm");
        int report = -1;
        const pid_t child = ForkReporting(
            [&](int write) {
                ImportUntilKilled(dir.file("in.mbox"), mailbox, dir.file("att"), write);
            },
            report);
        ASSERT_GE(child, 0);
        // Kills after 100 to 999 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + gen() % 900));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        int committed = 0;
        // Reads reports until the pipe has no more, keeping the last one as the number of messages
        // committed before the kill.
        for (int value = 0; ::read(report, &value, sizeof value) == sizeof value;)
            committed = value;
        ::close(report);

        TDataMain data;
        TQDBRef engine;
        ASSERT_TRUE(data.OpenMailbox(mailbox, "check", engine, TQDBOpenMode::ReadOnly));
        std::vector<std::string> keys;
        ASSERT_TRUE(data.ListMessages(
            *engine, [&](const std::string& key, cPR3Message&) { keys.push_back(key); }));
        // There may be more messages than reported, because the kill can fall after a commit and
        // before its report is written.
        EXPECT_GE(static_cast<int>(keys.size()), committed) << "round " << round;
        std::vector<bool> seen(kMessages, false);
        for (const std::string& key : keys) {
            cPR3Message m;
            ASSERT_TRUE(data.FetchMessage(*engine, key, -1, true, m));
            // Subjects read "msg N", so substr(4) leaves the number. A number outside the range or
            // seen twice fails the round.
            const int n = std::stoi(m.Subject.substr(4));
            ASSERT_TRUE(n >= 0 && n < kMessages && !seen[n]) << m.Subject;
            seen[n] = true;
            ASSERT_EQ(m.Body.at(0), "From the body of " + std::to_string(n));
        }
        // An import stores in order: what survived is a beginning of the file.
        for (size_t n = 0; n < keys.size(); ++n) EXPECT_TRUE(seen[n]) << n;
        data.CloseAllMailboxes();

        // The next open for writing removes the attachment files of the messages the
        // killed import never committed, and no file a stored message names.
        mailboxes.push_back(mailbox);
        // The writable open is what removes attachment files of uncommitted messages. The
        // read-only opens above leave them in place.
        ASSERT_TRUE(data.OpenMailbox(mailbox, "again", engine));
        data.CloseAllMailboxes();
        const std::set<std::string> onDisk = FilesIn(dir.file("att"));
        // All rounds share one attachment directory, so files are checked against the messages of
        // every mailbox made so far.
        const std::set<std::string> named = NamedFiles(mailboxes);
        std::vector<std::string> unnamed;
        std::set_difference(onDisk.begin(), onDisk.end(), named.begin(), named.end(),
                            std::back_inserter(unnamed));
        EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " files no message names, as "
                                     << unnamed.front() << ", round " << round;
        // The converse check: every file a stored message names must still exist.
        for (const std::string& path : named) EXPECT_TRUE(onDisk.count(path)) << path;
    }
    SetLocations({});
}
