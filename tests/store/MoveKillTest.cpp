// A move between mailboxes killed at any moment leaves each message in exactly one of the
// two once either mailbox is opened again, and never loses one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "StoreTestSupport.h"
#include "app/Utils.h"
#include "store/MoveRecord.h"
#include "store/TDataMain.h"
#include "support/TempDir.h"

namespace {

constexpr int kMessages = 300;

int Rounds() {
    const char* rounds = std::getenv("POSTRIDER_KILL_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 6;
}

void Fill(const std::string& path) {
    TDataMain data;
    TQDBRef engine;
    ASSERT_TRUE(data.OpenMailbox(path, "fill", engine));
    for (int i = 0; i < kMessages; ++i) {
        cPR3Message m = MakeMessage("msg " + std::to_string(i), i % 2 == 0);
        m.Body.push_back(std::string(1500, static_cast<char>('a' + i % 26)));
        ASSERT_TRUE(data.AddMessage(*engine, m, "", nullptr, TCommit::Later));
    }
    ASSERT_TRUE(data.CloseMailbox(engine));
}

// The child: drags every message of `source` onto `target`, then waits for the kill.
[[noreturn]] void MoveUntilKilled(const std::string& source, const std::string& target) {
    TDataMain data;
    TQDBRef from;
    TQDBRef to;
    if (!data.OpenMailbox(source, "kill", from) || !data.OpenMailbox(target, "kill", to)) {
        ::_exit(2);
    }
    data.MoveMessageBatch(*from, *to, false, true, from->GetKeyList());
    for (;;) ::pause();
}

off_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Kills the child the moment the target's committed state changes (its journal or its
// container grows): between the target's commit and the source's.
void KillAtTargetCommit(pid_t child, const std::string& target) {
    const off_t journal = SizeOf(JournalFileOf(target));
    const off_t container = SizeOf(target);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (SizeOf(JournalFileOf(target)) == journal && SizeOf(target) == container &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ::kill(child, SIGKILL);
}

// How often each subject is in the mailbox, as its next open (finishing a cut-off
// move) leaves it.
std::map<std::string, int> Subjects(TDataMain& data, const std::string& path) {
    std::map<std::string, int> count;
    TQDBRef engine;
    EXPECT_TRUE(data.OpenMailbox(path, "check", engine));
    if (!engine) return count;
    data.ListMessages(*engine, [&](const std::string&, cPR3Message& m) { ++count[m.Subject]; });
    data.CloseMailbox(engine);
    return count;
}

}  // namespace

TEST(MoveKill, KilledMoveLeavesEachMessageInOneMailbox) {
    std::mt19937 gen(2718);
    for (int round = 0; round < Rounds(); ++round) {
        TempDir dir;
        const std::string source = dir.file("Inbox.prm");
        const std::string target = dir.file("Kept.prm");
        Fill(source);
        {
            TDataMain data;
            TQDBRef engine;
            ASSERT_TRUE(data.OpenMailbox(target, "make", engine));
            ASSERT_TRUE(data.CloseMailbox(engine));
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                MoveUntilKilled(source, target);
            } catch (...) {
                ::_exit(2);
            }
        }
        if (round % 2 == 0) {
            KillAtTargetCommit(child, target);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(gen() % 400));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the mover stopped by itself: " << status;

        // Either mailbox opened first finishes the move.
        CollectingErrorSink errors;
        TDataMain data;
        const bool targetFirst = round % 4 < 2;
        std::map<std::string, int> first = Subjects(data, targetFirst ? target : source);
        std::map<std::string, int> second = Subjects(data, targetFirst ? source : target);
        for (int i = 0; i < kMessages; ++i) {
            const std::string subject = "msg " + std::to_string(i);
            ASSERT_EQ(first[subject] + second[subject], 1)
                << subject << " round " << round << (targetFirst ? " (target first)" : "");
        }
        EXPECT_FALSE(FileExists(MoveRecordFileOf(source))) << round;
        EXPECT_FALSE(FileExists(MoveRecordFileOf(target))) << round;
    }
}
