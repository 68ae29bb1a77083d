// An import killed at any moment leaves a mailbox that opens with every message it
// committed, each readable in full.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "exchange/MailImport.h"
#include "exchange/MboxReader.h"
#include "support/TempDir.h"

namespace {

constexpr int kMessages = 3000;

// Tells the parent every committed count through a pipe.
class PipeProgress : public IExchangeProgress {
  public:
    explicit PipeProgress(int fd) : fd_(fd) {}
    void Progress(int, double) override {}
    void Committed(int done) override {
        if (::write(fd_, &done, sizeof done) != sizeof done) ::_exit(3);
    }
    bool CancelRequested() override { return false; }

  private:
    int fd_;
};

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

TEST(ImportKill, KilledImportKeepsEveryCommittedMessage) {
    TempDir dir;
    std::string file;
    for (int i = 0; i < kMessages; ++i) {
        file += "From a@example.org Mon Jan  1 09:05:00 2024\nSubject: msg " + std::to_string(i) +
                "\n\nFrom the body of " + std::to_string(i) + "\n" + std::string(400, 'x') + "\n\n";
    }
    WriteTestFile(dir.file("in.mbox"), file);
    std::mt19937 gen(4711);
    for (int round = 0; round < 4; ++round) {
        const std::string mailbox = dir.file("box" + std::to_string(round) + ".prm");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            try {
                ImportUntilKilled(dir.file("in.mbox"), mailbox, dir.file("att"), fds[1]);
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + gen() % 900));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        int committed = 0;
        for (int value = 0; ::read(fds[0], &value, sizeof value) == sizeof value;)
            committed = value;
        ::close(fds[0]);

        TDataMain data;
        TQDBRef engine;
        ASSERT_TRUE(data.OpenMailbox(mailbox, "check", engine, TQDBOpenMode::ReadOnly));
        std::vector<std::string> keys;
        ASSERT_TRUE(data.ListMessages(
            *engine, [&](const std::string& key, cPR3Message&) { keys.push_back(key); }));
        EXPECT_GE(static_cast<int>(keys.size()), committed) << "round " << round;
        std::vector<bool> seen(kMessages, false);
        for (const std::string& key : keys) {
            cPR3Message m;
            ASSERT_TRUE(data.FetchMessage(*engine, key, -1, true, m));
            const int n = std::stoi(m.Subject.substr(4));
            ASSERT_TRUE(n >= 0 && n < kMessages && !seen[n]) << m.Subject;
            seen[n] = true;
            ASSERT_EQ(m.Body.at(0), "From the body of " + std::to_string(n));
        }
        // An import stores in order: what survived is a beginning of the file.
        for (size_t n = 0; n < keys.size(); ++n) EXPECT_TRUE(seen[n]) << n;
        data.CloseAllMailboxes();
    }
}
