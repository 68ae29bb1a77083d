// A move between mailboxes killed at any moment leaves each message in exactly one of the
// two once either mailbox is opened again, and never loses one; a move cut off between
// its two commits is finished by the next open.
#include <gtest/gtest.h>
#include <signal.h>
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
#include "support/ChildProcess.h"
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

// The child: opens both mailboxes, says so on `ready`, drags every message of `source`
// onto `target`, then waits for the kill.
[[noreturn]] void MoveUntilKilled(const std::string& source, const std::string& target, int ready) {
    TDataMain data;
    TQDBRef from;
    TQDBRef to;
    if (!data.OpenMailbox(source, "kill", from) || !data.OpenMailbox(target, "kill", to)) {
        ::_exit(2);
    }
    if (::write(ready, "r", 1) != 1) ::_exit(3);
    data.MoveMessageBatch(*from, *to, false, true, from->GetKeyList());
    for (;;) ::pause();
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
        int report = -1;
        const pid_t child =
            ForkReporting([&](int write) { MoveUntilKilled(source, target, write); }, report);
        ASSERT_GE(child, 0);
        char ready = 0;
        ASSERT_EQ(::read(report, &ready, 1), 1);
        ::close(report);
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % 300000));
        ::kill(child, SIGKILL);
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

namespace {

struct Boxes {
    TempDir dir;
    std::string source = dir.file("Inbox.prm");
    std::string target = dir.file("Kept.prm");
};

// The state a crash between the two commits of a move leaves: the target holds what the
// move stored (and "msg 2" was changed there since, as another program might), the source
// still holds everything, and the record names the three moves plus one that never
// reached the target.
void MakeCutOffMove(Boxes& b) {
    TDataMain data;
    TQDBRef source;
    TQDBRef target;
    ASSERT_TRUE(data.OpenMailbox(b.source, "setup", source));
    ASSERT_TRUE(data.OpenMailbox(b.target, "setup", target));
    ASSERT_TRUE(data.AddMessage(*target, MakeMessage("other", true), "PR35Msg_1"));
    TMoveRecord record{b.source, b.target, {}};
    for (int i = 1; i <= 4; ++i) {
        const std::string key = "PR35Msg_" + std::to_string(i);
        const cPR3Message m = MakeMessage("msg " + std::to_string(i), false);
        ASSERT_TRUE(data.AddMessage(*source, m, key));
        std::string stored = "never stored";
        if (i <= 3) {
            cPR3Message copy = m;
            if (i == 2) copy.Body.push_back("changed");
            ASSERT_TRUE(data.AddMessage(*target, copy, key, &stored));
        }
        record.Keys.emplace_back(key, stored);
    }
    ASSERT_TRUE(WriteMoveRecord(record));
    data.CloseAllMailboxes();
}

}  // namespace

TEST(MoveKill, TheNextOpenOfEitherMailboxFinishesACutOffMove) {
    for (const bool targetFirst : {false, true}) {
        Boxes b;
        MakeCutOffMove(b);
        CollectingErrorSink errors;
        TDataMain data;
        std::map<std::string, int> first = Subjects(data, targetFirst ? b.target : b.source);
        std::map<std::string, int> second = Subjects(data, targetFirst ? b.source : b.target);
        const std::map<std::string, int>& source = targetFirst ? second : first;
        const std::map<std::string, int>& target = targetFirst ? first : second;
        // Moved, except the copy that differs and the one the target never got.
        EXPECT_EQ(source, (std::map<std::string, int>{{"msg 2", 1}, {"msg 4", 1}}));
        EXPECT_EQ(target.size(), 4u);
        EXPECT_FALSE(FileExists(MoveRecordFileOf(b.source)));
        EXPECT_FALSE(FileExists(MoveRecordFileOf(b.target)));
        ASSERT_EQ(errors.texts.size(), 2u);
        EXPECT_NE(errors.texts[0].find("it has been finished: 2 message(s) left"),
                  std::string::npos)
            << errors.texts[0];
        EXPECT_NE(errors.texts[1].find("2 message(s) stayed in " + b.source), std::string::npos)
            << errors.texts[1];
    }
}

TEST(MoveKill, AMoveIsRecordedOnlyWhileItsCommitsAreMade) {
    Boxes b;
    TDataMain data;
    TQDBRef source;
    TQDBRef target;
    ASSERT_TRUE(data.OpenMailbox(b.source, "t", source));
    ASSERT_TRUE(data.OpenMailbox(b.target, "t", target));
    ASSERT_TRUE(data.AddMessage(*source, MakeMessage("a", false), "PR35Msg_1"));
    // A record of a move not finished yet is never overwritten; the move is made anyway.
    TMoveRecord stale{b.source, b.dir.file("Elsewhere.prm"), {{"x", "y"}}};
    ASSERT_TRUE(WriteMoveRecord(stale));
    EXPECT_FALSE(WriteMoveRecord({b.source, b.target, {{"PR35Msg_1", "PR35Msg_1"}}}));
    ASSERT_TRUE(data.MoveMessageBatch(*source, *target, false, true, {"PR35Msg_1"}));
    EXPECT_EQ(source->ItemCount(), 0);
    TMoveRecord left;
    ASSERT_TRUE(ReadMoveRecord(b.source, left));
    EXPECT_EQ(left.Keys, stale.Keys);
    RemoveMoveRecord(stale);
    ASSERT_TRUE(data.MoveMessageBatch(*target, *source, false, true, {"PR35Msg_1"}));
    EXPECT_FALSE(FileExists(MoveRecordFileOf(b.source)));
    EXPECT_FALSE(FileExists(MoveRecordFileOf(b.target)));
}
