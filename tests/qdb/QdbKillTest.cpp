// A writer killed at random moments never loses what it committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "qdb/TQDB.h"
#include "support/TempDir.h"

namespace {

std::string ItemFor(int number) {
    std::mt19937 gen(static_cast<unsigned>(number));
    std::string item(2048 + gen() % 6144, '\0');
    for (auto& c : item) c = static_cast<char>('a' + gen() % 26);
    return item;
}

std::string KeyFor(int number) { return "msg" + std::to_string(1000000 + number); }

// The child: continues from what the container holds, adds items and commits in a loop,
// and reports every committed count on `report`. Never returns. A journaled writer also
// folds now and then, so kills land in folds too.
[[noreturn]] void WriteUntilKilled(const std::string& path, int report, bool journaled) {
    TQDB db;
    db.SetJournaled(journaled);
    db.SetFileName(path);
    int next = db.ItemCount();
    for (;;) {
        for (int i = 0; i < 10; ++i, ++next) db.AddItem(ItemFor(next), KeyFor(next));
        if (next % 30 == 0 && db.FindKey(KeyFor(next - 15))) db.ChangeItem(ItemFor(next - 15));
        if (journaled && next % 70 == 0) db.CompressAll();
        db.Commit();
        if (::write(report, &next, sizeof next) != sizeof next) ::_exit(3);
    }
}

int LastReported(int fd) {
    int last = -1, value = 0;
    while (::read(fd, &value, sizeof value) == sizeof value) last = value;
    return last;
}

}  // namespace

// Rounds per mode: POSTRIDER_KILL_ROUNDS (default 12) for a longer run outside CTest.
int Rounds() {
    const char* rounds = std::getenv("POSTRIDER_KILL_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 12;
}

class QdbKill : public ::testing::TestWithParam<bool> {};

TEST_P(QdbKill, KilledWriterKeepsEveryCommittedItem) {
    TempDir dir;
    const std::string path = dir.file("kill.QDB");
    std::mt19937 gen(12345);
    int committed = 0;
    for (int round = 0; round < Rounds(); ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            try {
                WriteUntilKilled(path, fds[1], GetParam());
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + gen() % 300));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        committed = std::max(committed, LastReported(fds[0]));
        ::close(fds[0]);

        if (committed <= 0 && ::access(path.c_str(), F_OK) != 0) continue;  // killed early
        TQDB db;
        db.Open(path, TQDBOpenMode::ReadOnly);
        ASSERT_GE(db.ItemCount(), committed) << "round " << round;
        for (int n = 0; n < committed; ++n) {
            ASSERT_TRUE(db.FindKey(KeyFor(n))) << KeyFor(n) << " round " << round;
            ASSERT_EQ(db.GetItem(), ItemFor(n)) << KeyFor(n);
        }
    }
    EXPECT_GT(committed, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, QdbKill, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Journaled" : "Folding"; });
