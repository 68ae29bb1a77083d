// postrider-cli fetch and send as separate processes, the fetch killed with SIGKILL at
// random moments (no message may be lost, every mailbox must open), the main window's
// fetch killed likewise while the window commits, and two processes that want one
// mailbox or one account (one waits or fails saying why; nothing is lost).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "app/AtomicFile.h"
#include "qdb/TQDB.h"
#include "runs/FetchRun.h"
#include "runs/RunsTestSupport.h"
#include "store/TDataMain.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

// Starts postrider-cli with `args` for the settings folder `home`, output to `outFile`.
pid_t StartCli(const std::string& home, const std::vector<std::string>& args,
               const std::string& outFile) {
    std::vector<std::string> argv = {std::getenv("PR_CLI"), "--home", home};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        FILE* out = std::freopen(outFile.c_str(), "w", stdout);
        if (out) ::dup2(STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}

// Rounds of a kill test: POSTRIDER_KILL_ROUNDS for a longer run outside CTest
// (scripts/kill-rounds.sh), else `fallback`.
int KillRounds(int fallback) {
    const char* rounds = std::getenv("POSTRIDER_KILL_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : fallback;
}

// Starts postrider-cli and kills it with SIGKILL after `ms` milliseconds; true when it
// had finished by itself with exit code 0 by then.
bool RunKilledAfter(const std::string& home, const std::vector<std::string>& args, int ms);

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CliRunTest : public ::testing::Test {
  protected:
    CliRunTest() {
        if (!std::getenv("PR_CLI")) throw std::runtime_error("PR_CLI is not set");
        home.SetOption("Locations", "Mail", home.MailDir());
        home.SetOption("Locations", "Attachments", home.AttachmentsDir());
    }
    std::string Run(const std::vector<std::string>& args, int& code) {
        const std::string out = home.Dir() + "/cli.out";
        code = Wait(StartCli(home.Dir(), args, out));
        return ReadWholeFile(out);
    }

    DovecotFixture server;
    RunsHome home;
};

TEST_F(CliRunTest, FetchAndSendPrintTheLogAndExitZero) {
    SmtpServerFixture smtp;
    TestAccount a = PopAccount("Work", server);
    a.smtpPort = smtp.Port();
    home.AddAccount(a);
    server.AddMessage(TextMessage("hello"));
    int code = -1;
    std::string out = Run({"fetch"}, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Retrieving message #1"), std::string::npos) << out;
    EXPECT_NE(out.find("1 new message(s)"), std::string::npos) << out;
    EXPECT_EQ(out.find(server.Password()), std::string::npos);
    home.Store("Unsent", OutgoingRecord("Work", "out", "you@example.org"));
    out = Run({"send"}, code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(smtp.Received().size(), 1u);
    EXPECT_THAT(home.Subjects("Sent Items"), ::testing::ElementsAre("out"));
    out = Run({"fetch", "--account"}, code);
    EXPECT_EQ(code, 2);
}

// Subjects on the server and in the Inbox; the Inbox must open.
std::map<std::string, int> Census(const DovecotFixture& server, const RunsHome& home) {
    std::map<std::string, int> seen;
    // The server's session of a killed client may still be moving its files: a file
    // listed and gone before it was read is read again.
    std::vector<std::string> texts = server.Messages();
    for (int tries = 0; tries < 40; ++tries) {
        if (std::all_of(texts.begin(), texts.end(), [](const std::string& text) {
                return text.find("Subject: ") != std::string::npos;
            })) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        texts = server.Messages();
    }
    for (const std::string& text : texts) {
        const size_t at = text.find("Subject: ");
        seen[text.substr(at + 9, text.find('\n', at) - at - 9)]++;
    }
    for (const std::string& subject : home.Subjects("Inbox")) seen[subject]++;
    return seen;
}

// Fetches of `account` killed at random moments: nothing is lost, every Inbox opens, and
// a last fetch empties the server.
void KillFetchRounds(const std::string& home, const RunsHome& runsHome, DovecotFixture& server,
                     int rounds) {
    constexpr int kMessages = 300;
    for (int i = 0; i < kMessages; ++i) {
        server.AddMessage(i % 10 == 0 ? MessageWithAttachments("k" + std::to_string(i), {"f.txt"})
                                      : TextMessage("k" + std::to_string(i)));
    }
    // Kill moments spread over the whole length of a run, its commit and QUIT included.
    const auto start = std::chrono::steady_clock::now();
    Wait(StartCli(home, {"fetch", "--account", "NoSuchAccount"}, home + "/kill.out"));
    const int startup = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count());
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(startup, startup + 40 * kMessages);
    for (int trial = 0; trial < rounds; ++trial) {
        const int ms = delay(random);
        const pid_t pid = StartCli(home, {"fetch"}, home + "/kill.out");
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::kill(pid, SIGKILL);
        Wait(pid);
        const auto seen = Census(server, runsHome);  // throws when the Inbox does not open
        ASSERT_EQ(seen.size(), static_cast<size_t>(kMessages))
            << "seed " << seed << ", trial " << trial << ", killed after " << ms << " ms";
    }
    EXPECT_EQ(Wait(StartCli(home, {"fetch"}, home + "/kill.out")), 0)
        << ReadWholeFile(home + "/kill.out");
    EXPECT_EQ(server.MessageCount(), 0u);
    const auto seen = Census(server, runsHome);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kMessages));
    int duplicates = 0;
    for (const auto& [subject, count] : seen) duplicates += count - 1;
    // A kill between the commit and the server's answer to QUIT (or UID EXPUNGE) leaves
    // that session's messages in both places; the next fetch stores them again.
    ::testing::Test::RecordProperty("duplicates", duplicates);
    std::cout << "seed " << seed << ": " << duplicates << " duplicate(s)\n";
}

TEST_F(CliRunTest, FetchKilledAtRandomMomentsLosesNoMessage) {
    home.AddAccount(PopAccount("Work", server));
    KillFetchRounds(home.Dir(), home, server, KillRounds(6));
}

TEST_F(CliRunTest, ImapFetchKilledAtRandomMomentsLosesNoMessage) {
    home.AddAccount(ImapAccount("Work", server));
    KillFetchRounds(home.Dir(), home, server, KillRounds(4));
}

// The main window's fetch: the window commits the mailboxes it shows a short while after
// each change and when the focus moves, also while the fetch stores into them. Here the
// window's call runs at every chance the fetch gives it, and the program is killed at
// random moments: nothing is lost, and at most the message in flight comes twice.
TEST_F(CliRunTest, WindowFetchKilledAtRandomMomentsStoresAtMostTheMessageInFlightTwice) {
    constexpr int kMessages = 300;
    home.AddAccount(PopAccount("Work", server));
    for (int i = 0; i < kMessages; ++i) server.AddMessage(TextMessage("w" + std::to_string(i)));
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // A run here takes a few milliseconds a message.
    std::uniform_int_distribution<int> delay(20, 20 + 4 * kMessages);
    const int rounds = KillRounds(4);
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            CautiousPrompter prompter;
            CautiousRunPrompter prompts;
            RecordingFetch observer;
            TDataMain data(&prompter);
            TFetchRun run(data, observer, prompts, prompter);
            observer.onPump = [&data] { data.CommitUncommitted(); };  // the window's commit
            run.Run();
            ::_exit(0);
        }
        const int ms = delay(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::kill(pid, SIGKILL);
        Wait(pid);
        const auto seen = Census(server, home);  // throws when the Inbox does not open
        ASSERT_EQ(seen.size(), static_cast<size_t>(kMessages))
            << "seed " << seed << ", round " << round << ", killed after " << ms << " ms";
    }
    int code = -1;
    Run({"fetch"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(server.MessageCount(), 0u);
    int duplicates = 0;
    for (const auto& [subject, count] : Census(server, home)) duplicates += count - 1;
    EXPECT_LE(duplicates, rounds) << "seed " << seed;
}

TEST_F(CliRunTest, FetchIntoAHeldInboxFailsSayingWhyAndDeletesNothing) {
    home.AddAccount(PopAccount("Work", server));
    for (int i = 0; i < 5; ++i) server.AddMessage(TextMessage("m" + std::to_string(i)));
    home.CreateMailbox("Inbox");
    int code = -1;
    {
        TQDB held;  // the program, showing the Inbox
        held.SetFileName(home.Mailbox("Inbox"));
        const std::string out = Run({"fetch"}, code);
        EXPECT_NE(code, 0) << out;
        EXPECT_NE(out.find(home.Mailbox("Inbox") + " is in use by another Post Rider process"),
                  std::string::npos)
            << out;
        EXPECT_EQ(server.MessageCount(), 5u);
    }
    Run({"fetch"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(server.MessageCount(), 0u);
    EXPECT_EQ(home.Subjects("Inbox").size(), 5u);
}

// Two fetches of one account at once: one fetches, the other waits briefly and then says
// why it touched nothing. Every message is stored once.
TEST_F(CliRunTest, TwoFetchesOfOneAccountAtOnceStoreEachMessageOnce) {
    home.AddAccount(PopAccount("Work", server));
    constexpr int kMessages = 300;
    for (int i = 0; i < kMessages; ++i) server.AddMessage(TextMessage("m" + std::to_string(i)));
    const pid_t first = StartCli(home.Dir(), {"fetch"}, home.Dir() + "/first.out");
    const pid_t second = StartCli(home.Dir(), {"fetch"}, home.Dir() + "/second.out");
    const int codes[2] = {Wait(first), Wait(second)};
    const std::string outs[2] = {ReadWholeFile(home.Dir() + "/first.out"),
                                 ReadWholeFile(home.Dir() + "/second.out")};
    for (int who = 0; who < 2; ++who) {
        if (codes[who] == 0) continue;
        EXPECT_NE(outs[who].find("Work is being fetched by another Post Rider process"),
                  std::string::npos)
            << outs[who];
    }
    EXPECT_EQ(server.MessageCount(), 0u) << outs[0] << outs[1];
    const std::vector<std::string> stored = home.Subjects("Inbox");
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), stored.size());
    EXPECT_EQ(stored.size(), static_cast<size_t>(kMessages));
}

TEST_F(CliRunTest, TwoImportsAtOnceLoseNothing) {
    std::vector<std::vector<std::string>> args(2);
    for (int who = 0; who < 2; ++who) {
        args[who] = {"mailbox", "import", home.Mailbox("Shared")};
        for (int i = 0; i < 300; ++i) {
            const std::string name = "m" + std::to_string(who) + "-" + std::to_string(i) + ".eml";
            home.WriteFile(name, TextMessage(name));
            args[who].push_back(home.Dir() + "/" + name);
        }
    }
    const pid_t first = StartCli(home.Dir(), args[0], home.Dir() + "/first.out");
    const pid_t second = StartCli(home.Dir(), args[1], home.Dir() + "/second.out");
    const int codes[2] = {Wait(first), Wait(second)};
    const std::vector<std::string> stored = home.Subjects("Shared");
    int winners = 0;
    for (int who = 0; who < 2; ++who) {
        const std::string out =
            ReadWholeFile(home.Dir() + (who == 0 ? "/first.out" : "/second.out"));
        const auto mine = std::count_if(stored.begin(), stored.end(), [who](const std::string& s) {
            return s.rfind("m" + std::to_string(who) + "-", 0) == 0;
        });
        if (codes[who] == 0) {
            ++winners;
            EXPECT_EQ(mine, 300) << out;
        } else {
            EXPECT_NE(out.find("is in use by another Post Rider process"), std::string::npos)
                << out;
        }
    }
    EXPECT_GE(winners, 1);
}

bool RunKilledAfter(const std::string& home, const std::vector<std::string>& args, int ms) {
    const pid_t pid = StartCli(home, args, home + "/kill.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ::kill(pid, SIGKILL);
    return Wait(pid) == 0;
}

std::string SubjectOf(const std::string& text) {
    const size_t at = text.find("Subject: ");
    return at == std::string::npos ? ""
                                   : text.substr(at + 9, text.find_first_of("\r\n", at) - at - 9);
}

TEST_F(CliRunTest, SendKilledAtRandomMomentsSendsNoMessageTwiceButTheOneInFlight) {
    SmtpServerFixture smtp;
    TestAccount a = PopAccount("Work", server);
    a.smtpPort = smtp.Port();
    home.AddAccount(a);
    constexpr int kMessages = 60;
    for (int i = 0; i < kMessages; ++i) {
        home.Store("Unsent", OutgoingRecord("Work", "s" + std::to_string(i), "you@example.org"));
    }
    std::mt19937 random(std::random_device{}());
    const int rounds = KillRounds(3);
    for (int round = 0; round < rounds; ++round) {
        RunKilledAfter(home.Dir(), {"send"}, 100 + static_cast<int>(random() % 2000));
        std::set<std::string> kept;  // the mailboxes must open
        for (const auto& s : home.Subjects("Unsent")) kept.insert(s);
        for (const auto& s : home.Subjects("Sent Items")) kept.insert(s);
        ASSERT_EQ(kept.size(), static_cast<size_t>(kMessages)) << "round " << round;
    }
    int code = -1;
    Run({"send"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(home.Subjects("Unsent").empty());
    // Each message is filed once, whichever moment the runs were cut off at.
    EXPECT_EQ(home.Subjects("Sent Items").size(), static_cast<size_t>(kMessages));
    std::map<std::string, int> received;
    for (const auto& stored : smtp.Received()) received[SubjectOf(stored.data)]++;
    EXPECT_EQ(received.size(), static_cast<size_t>(kMessages));
    int duplicates = 0;
    for (const auto& [subject, count] : received) duplicates += count - 1;
    EXPECT_LE(duplicates, rounds);  // at most the message in flight at each kill
}

TEST_F(CliRunTest, ImportAndCompressKilledAtRandomMomentsKeepEveryImportedMessage) {
    std::mt19937 random(std::random_device{}());
    std::set<std::string> imported;
    const std::string box = home.Mailbox("Box");
    const int rounds = KillRounds(4);
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> args = {"mailbox", "import", box};
        std::vector<std::string> subjects;
        for (int i = 0; i < 60 && round % 2 == 0; ++i) {
            subjects.push_back("r" + std::to_string(round) + "-" + std::to_string(i));
            home.WriteFile(subjects.back() + ".eml", SizedMessage(subjects.back(), 4000));
            args.push_back(home.Dir() + "/" + subjects.back() + ".eml");
        }
        if (round % 2 == 1) args = {"mailbox", "compress", box};
        if (RunKilledAfter(home.Dir(), args, 50 + static_cast<int>(random() % 1200))) {
            imported.insert(subjects.begin(), subjects.end());
        }
        const std::vector<std::string> stored = home.Subjects("Box");  // must open
        const std::set<std::string> unique(stored.begin(), stored.end());
        EXPECT_EQ(unique.size(), stored.size()) << "round " << round;
        for (const auto& subject : imported) {
            ASSERT_TRUE(unique.count(subject)) << subject << " lost in round " << round;
        }
    }
}

}  // namespace
