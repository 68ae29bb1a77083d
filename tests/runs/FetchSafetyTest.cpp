// What the fetch run does when storing or the server lets it down: the server keeps
// every message it cannot be sure was stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/AtomicFile.h"
#include "runs/FetchRun.h"
#include "runs/PendingDeletions.h"
#include "runs/RunsTestSupport.h"
#include "runs/UidlBook.h"
#include "store/TDataMain.h"
#include "support/SmallDisk.h"
#include "transport/ScriptedServer.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

using ::testing::Contains;
using ::testing::Not;

TEST(FetchSafety, FailedCommitDropsTheConnectionSoTheServerKeepsEverything) {
    DovecotFixture server;
    RunsHome home;
    CollectingErrorSink reports;
    home.AddAccount(PopAccount("Work", server));
    for (const char* s : {"s1", "s2", "s3"})
        server.AddMessage(MessageWithAttachments(s, {"a.txt"}));
    CautiousPrompter prompter;
    CautiousRunPrompter prompts;
    RecordingFetch observer;
    TDataMain data(&prompter);
    TFetchRun run(data, observer, prompts, prompter);
    // The mail folder disappears once the first message is stored: no commit can work.
    observer.onPump = [&] {
        if (run.NewCount() == 2) std::filesystem::remove_all(home.MailDir());
    };
    run.Run();
    EXPECT_EQ(server.MessageCount(), 3u);
    // None of the three was stored, so none counts as new.
    EXPECT_EQ(run.NewCount(), 0);
    EXPECT_THAT(observer.errors,
                Contains("The mailboxes could not be saved; nothing was deleted on the server."));
    EXPECT_FALSE(reports.texts.empty());
    // The attachment files of the messages that were never stored are gone with them.
    EXPECT_TRUE(std::filesystem::is_empty(home.AttachmentsDir()));
}

TEST(FetchSafety, DiskThatFillsStopsTheFetchAndLosesNothing) {
    DovecotFixture server;
    RunsHome home;
    SmallDisk disk(home.MailDir(), 400 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    CollectingErrorSink reports;
    home.AddAccount(PopAccount("Work", server));
    constexpr size_t kMessages = 30;
    for (size_t i = 0; i < kMessages; ++i) {
        server.AddMessage(SizedMessage("big" + std::to_string(i), 30000));
    }
    CautiousPrompter prompter;
    CautiousRunPrompter prompts;
    RecordingFetch observer;
    {
        TDataMain data(&prompter);
        TFetchRun run(data, observer, prompts, prompter);
        run.Run();
    }
    std::set<std::string> seen;  // the Inbox must open
    const std::vector<std::string> stored = home.Subjects("Inbox");
    seen.insert(stored.begin(), stored.end());
    for (const std::string& text : server.Messages()) {
        const size_t at = text.find("Subject: ");
        seen.insert(text.substr(at + 9, text.find_first_of("\r\n", at) - at - 9));
    }
    EXPECT_EQ(seen.size(), kMessages);
    EXPECT_GT(server.MessageCount(), 0u);
    EXPECT_FALSE(reports.texts.empty());
    EXPECT_FALSE(observer.errors.empty());
}

// The Inbox is held open elsewhere (the main window shows it) when the commit at the end
// of a fetch fails (here its file is moved away meanwhile). Once the file is back, the
// holder's next commit must not store what the server kept: every message is then in
// exactly one of the two places.
TEST(FetchSafety, AFailedCommitLeavesNothingForTheNextCommitOfAHeldMailbox) {
    DovecotFixture server;
    RunsHome home;
    CollectingErrorSink reports;
    home.AddAccount(PopAccount("Work", server));
    std::vector<std::string> subjects;
    for (int i = 0; i < 4; ++i) {
        subjects.push_back("m" + std::to_string(i));
        server.AddMessage(MessageWithAttachments(subjects.back(), {"a.txt"}));
    }
    CautiousPrompter prompter;
    CautiousRunPrompter prompts;
    RecordingFetch observer;
    TDataMain data(&prompter);
    TQDBRef inbox;
    ASSERT_TRUE(data.OpenMailbox(home.Mailbox("Inbox"), "shown", inbox));
    const std::string away = home.Mailbox("Inbox") + ".away";
    {
        TFetchRun run(data, observer, prompts, prompter);
        observer.onPump = [&] {
            if (run.NewCount() == 2 && !std::filesystem::exists(away)) {
                std::filesystem::rename(home.Mailbox("Inbox"), away);
            }
        };
        run.Run();
        EXPECT_EQ(run.NewCount(), 0);
    }
    EXPECT_EQ(server.MessageCount(), subjects.size());
    std::filesystem::rename(away, home.Mailbox("Inbox"));
    EXPECT_TRUE(data.CommitMailbox(*inbox));
    data.CloseMailbox(inbox);
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(home.AttachmentsDir()));
}

// One fetch run of the account "Old" (user "u", password "p") from a scripted server,
// to the end of the script; the new-mail count.
int FetchFromScript(ScriptedServer& server, RunsHome& home, bool leaveOnServer,
                    RecordingFetch& observer) {
    TestAccount a;
    a.name = "Old";
    a.pop3Port = server.Port();
    a.user = "u";
    a.password = "p";
    a.leaveOnServer = leaveOnServer;
    home.AddAccount(a);
    const int count = RunCautiousFetch(observer);
    server.Finish();
    return count;
}

TEST(FetchSafety, RefusedUidlFetchesTheMessageAndLeavesItOnTheServer) {
    const std::string message = "From: a@example.org\r\nSubject: kept\r\n\r\nbody\r\n";
    ScriptedServer server({{ScriptedServer::kNoLine, {"+OK ready\r\n"}},
                           {"USER u", {"+OK\r\n"}},
                           {"PASS p", {"+OK\r\n"}},
                           {"STAT", {"+OK 1 46\r\n"}},
                           {"CAPA", {"-ERR unknown command\r\n"}},
                           {"LIST", {"+OK\r\n1 46\r\n.\r\n"}},
                           {"UIDL", {"-ERR no UIDL here\r\n"}},
                           {"RETR 1", {"+OK\r\n" + message + ".\r\n"}},
                           {"QUIT", {"+OK bye\r\n"}}});
    RunsHome home;
    CollectingErrorSink reports;
    RecordingFetch observer;
    FetchFromScript(server, home, true, observer);
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::ElementsAre("kept"));
    EXPECT_THAT(server.Received(), Not(Contains("DELE 1")));
    EXPECT_THAT(server.Received(), Contains("QUIT"));
    EXPECT_TRUE(observer.Logged("Server does not support UIDL, \"leave mail on server\" disabled"));
}

// An account that deletes after fetching lists the sizes and ids once (each deletion goes
// out with the next command, as the server offers PIPELINING); a server that refuses
// UIDL is not asked again for each message it is to delete.
TEST(FetchSafety, DeletingAccountListsOnceAndAsksARefusingServerForIdsOnce) {
    const std::string first = "From: a@example.org\r\nSubject: one\r\n\r\nbody\r\n";
    const std::string second = "From: a@example.org\r\nSubject: two\r\n\r\nbody\r\n";
    ScriptedServer server({{ScriptedServer::kNoLine, {"+OK ready\r\n"}},
                           {"USER u", {"+OK\r\n"}},
                           {"PASS p", {"+OK\r\n"}},
                           {"STAT", {"+OK 2 90\r\n"}},
                           {"CAPA", {"+OK\r\nPIPELINING\r\n.\r\n"}},
                           {"LIST", {"+OK\r\n1 45\r\n2 45\r\n.\r\n"}},
                           {"UIDL", {"-ERR no UIDL here\r\n"}},
                           {"RETR 1", {"+OK\r\n" + first + ".\r\n"}},
                           {"DELE 1", {"+OK\r\n"}},
                           {"RETR 2", {"+OK\r\n" + second + ".\r\n"}},
                           {"DELE 2", {"+OK\r\n"}},
                           {"QUIT", {"+OK bye\r\n"}}});
    RunsHome home;
    CollectingErrorSink reports;
    RecordingFetch observer;
    EXPECT_EQ(FetchFromScript(server, home, false, observer), 2);
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::UnorderedElementsAre("one", "two"));
    EXPECT_EQ(server.Received().back(), "QUIT");
    EXPECT_TRUE(observer.errors.empty());
}

TEST(UidlBook, IdsAreComparedExactlyAndPrunedToTheSeenOnes) {
    TUidlBook book;
    book.AddKnown("AbC");
    book.AddKnown("gone");
    book.AddKnown("AbC");
    book.AddSeen("AbC");
    EXPECT_TRUE(book.Known("AbC"));
    EXPECT_FALSE(book.Known("abc"));
    EXPECT_THAT(book.Result(false), ::testing::ElementsAre("AbC", "gone"));
    EXPECT_THAT(book.Result(true), ::testing::ElementsAre("AbC"));
}

// Another process fetching another account writes the same list files meanwhile: a save
// keeps what it wrote and changes only what this run decided.
TEST(FetchLists, ASaveKeepsWhatAnotherProcessWroteMeanwhile) {
    TempDir dir;
    const std::string uidl = dir.file("popUIDL.dat");
    const std::string pending = dir.file("popPending.dat");
    WriteTestFile(uidl, "old\r\n");
    WriteTestFile(pending, "Work\tw1\r\nOther\to1\r\n");
    TUidlBook book;
    book.Load(uidl);
    TPendingDeletions list;
    list.Load(pending);
    WriteTestFile(uidl, "old\r\nfrom-other\r\n");
    WriteTestFile(pending, "Work\tw1\r\nOther\to1\r\nOther\to2\r\n");
    book.AddKnown("mine");
    book.AddKnown("held");
    book.HoldBack("held");  // stored, not yet committed
    book.Save(uidl, false);
    EXPECT_EQ(ReadWholeFile(uidl), "old\r\nmine\r\nfrom-other\r\n");
    list.RemoveAccount("Work");
    list.Add("Work", "w2");
    list.Save(pending);
    EXPECT_EQ(ReadWholeFile(pending), "Other\to1\r\nOther\to2\r\nWork\tw2\r\n");
}

}  // namespace
