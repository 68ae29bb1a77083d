// What the fetch run does when storing or the server lets it down: the server keeps
// every message it cannot be sure was stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "runs/FetchRun.h"
#include "runs/RunsTestSupport.h"
#include "runs/UidlBook.h"
#include "store/TDataMain.h"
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
    for (const char* s : {"s1", "s2", "s3"}) server.AddMessage(TextMessage(s));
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
    EXPECT_THAT(observer.errors,
                Contains("The mailboxes could not be saved; nothing was deleted on the server."));
    EXPECT_FALSE(reports.texts.empty());
}

TEST(FetchSafety, RefusedUidlFetchesTheMessageAndLeavesItOnTheServer) {
    const std::string message = "From: a@example.org\r\nSubject: kept\r\n\r\nbody\r\n";
    ScriptedServer server({{ScriptedServer::kNoLine, {"+OK ready\r\n"}},
                           {"USER u", {"+OK\r\n"}},
                           {"PASS p", {"+OK\r\n"}},
                           {"STAT", {"+OK 1 46\r\n"}},
                           {"UIDL 1", {"-ERR no UIDL here\r\n"}},
                           {"LIST 1", {"+OK 1 46\r\n"}},
                           {"RETR 1", {"+OK\r\n" + message + ".\r\n"}},
                           {"QUIT", {"+OK bye\r\n"}}});
    RunsHome home;
    CollectingErrorSink reports;
    TestAccount a;
    a.name = "Old";
    a.pop3Port = server.Port();
    a.user = "u";
    a.password = "p";
    a.leaveOnServer = true;
    home.AddAccount(a);
    CautiousPrompter prompter;
    CautiousRunPrompter prompts;
    RecordingFetch observer;
    {
        TDataMain data(&prompter);
        TFetchRun run(data, observer, prompts, prompter);
        run.Run();
    }
    server.Finish();
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::ElementsAre("kept"));
    EXPECT_THAT(server.Received(), Not(Contains("DELE 1")));
    EXPECT_THAT(server.Received(), Contains("QUIT"));
    EXPECT_TRUE(observer.Logged("Server does not support UIDL, \"leave mail on server\" disabled"));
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

}  // namespace
