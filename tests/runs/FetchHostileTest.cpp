// A fetch from servers that say more than they should or less than they must: a count
// of millions, ids given to several messages, a message over the account's size limit,
// a header field too long to store. Each message is fetched once or left on the server
// with a word in the error list; nothing is deleted that was not stored as it came.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <filesystem>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "runs/FetchRun.h"
#include "runs/RunsTestSupport.h"
#include "store/TDataMain.h"
#include "support/PeakMemory.h"
#include "transport/ScriptedServer.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using Step = ScriptedServer::Step;

std::string Message(const std::string& subject, const std::string& extraHeader = "") {
    return "From: a@example.org\r\n" + extraHeader + "Subject: " + subject + "\r\n\r\nbody\r\n";
}

// The greeting, the login of "u" with "p", STAT answered `stat`, no CAPA, and the listing.
std::vector<Step> Session(const std::string& stat, const std::string& list, const std::string& uidl,
                          std::vector<Step> rest) {
    std::vector<Step> steps{{ScriptedServer::kNoLine, {"+OK ready\r\n"}},
                            {"USER u", {"+OK\r\n"}},
                            {"PASS p", {"+OK\r\n"}},
                            {"STAT", {stat}},
                            {"CAPA", {"-ERR unknown command\r\n"}},
                            {"LIST", {"+OK\r\n" + list + ".\r\n"}},
                            {"UIDL", {"+OK\r\n" + uidl + ".\r\n"}}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

Step Retr(int n, const std::string& message) {
    return {"RETR " + std::to_string(n), {"+OK\r\n" + message + ".\r\n"}};
}

const Step kQuit{"QUIT", {"+OK bye\r\n"}};

struct HostileFetch {
    RunsHome home;
    CollectingErrorSink reports;
    RecordingFetch observer;

    // One run of the account "Hostile" against `server`; the new-mail count.
    int Run(ScriptedServer& server, bool leaveOnServer, int maxMessageSizeMB = 0) {
        TestAccount a;
        a.name = "Hostile";
        a.pop3Port = server.Port();
        a.user = "u";
        a.password = "p";
        a.leaveOnServer = leaveOnServer;
        home.AddAccount(a);
        if (maxMessageSizeMB > 0) {
            IniFile accounts(Locations().AccountsFile);
            accounts.WriteInteger(a.name, "MaxMessageSize", maxMessageSizeMB);
            accounts.UpdateFile();
        }
        const int count = RunCautiousFetch(observer);
        server.Finish();
        return count;
    }
};

TEST(FetchHostile, ACountOfMillionsIsWalkedByTheListing) {
    ScriptedServer server(Session("+OK 4000000 45\r\n", "1 45\r\n", "1 only\r\n",
                                  {Retr(1, Message("one")), {"DELE 1", {"+OK\r\n"}}, kQuit}));
    HostileFetch fetch;
    PeakMemory memory;
    const bool measured = memory.Mark();
    EXPECT_EQ(fetch.Run(server, false), 1);
    if (measured) {
        EXPECT_LT(memory.RiseBytes(), size_t{48} << 20);
    }
    EXPECT_THAT(fetch.home.Subjects("Inbox"), ElementsAre("one"));
    EXPECT_EQ(server.Received().back(), "QUIT");
    EXPECT_TRUE(fetch.observer.errors.empty());
}

// Two messages with one id on a server that keeps its mail: both are fetched (once), the
// id is reported, and the next run takes neither again.
TEST(FetchHostile, MessagesSharingAnIdAreEachFetchedOnceAndReported) {
    const std::string list = "1 45\r\n2 45\r\n3 45\r\n";
    const std::string uidl = "1 same\r\n2 same\r\n3 other\r\n";
    HostileFetch fetch;
    {
        ScriptedServer server(Session(
            "+OK 3 135\r\n", list, uidl,
            {Retr(1, Message("one")), Retr(2, Message("two")), Retr(3, Message("three")), kQuit}));
        EXPECT_EQ(fetch.Run(server, true), 3);
        EXPECT_THAT(server.Received(), Not(Contains("DELE 1")));
    }
    EXPECT_THAT(fetch.home.Subjects("Inbox"),
                ::testing::UnorderedElementsAre("one", "two", "three"));
    EXPECT_THAT(fetch.observer.errors,
                Contains("Msg #2 has the same unique id as msg #1 (\"same\"); each is fetched by "
                         "its number."));
    ScriptedServer again(Session("+OK 3 135\r\n", list, uidl, {kQuit}));
    EXPECT_EQ(fetch.Run(again, true), 0);
    EXPECT_EQ(again.Received().back(), "QUIT");
    EXPECT_EQ(fetch.home.Subjects("Inbox").size(), 3u);
}

// A fetch cut off after storing one of two messages that share an id left that id as a
// pending deletion: the next fetch cannot tell which was stored, so it fetches both again
// instead of deleting the other unseen.
TEST(FetchHostile, APendingDeletionOfASharedIdDeletesNothingUnseen) {
    HostileFetch fetch;
    WriteTestFile(Locations().PendingDeletionsFile, "Hostile\tsame\r\nHostile\tgone\r\n");
    ScriptedServer server(Session("+OK 3 135\r\n", "1 45\r\n2 45\r\n3 45\r\n",
                                  "1 same\r\n2 same\r\n3 other\r\n",
                                  {Retr(1, Message("one")),
                                   {"DELE 1", {"+OK\r\n"}},
                                   Retr(2, Message("two")),
                                   {"DELE 2", {"+OK\r\n"}},
                                   Retr(3, Message("three")),
                                   {"DELE 3", {"+OK\r\n"}},
                                   kQuit}));
    fetch.Run(server, false);
    EXPECT_EQ(server.Received().back(), "QUIT");
    EXPECT_THAT(fetch.home.Subjects("Inbox"),
                ::testing::UnorderedElementsAre("one", "two", "three"));
    EXPECT_THAT(fetch.observer.errors,
                Contains("Msg #2 shares its unique id (\"same\") with another message of the "
                         "server; it is fetched again rather than deleted unseen."));
    // The server confirmed the deletions: nothing is pending any more.
    EXPECT_FALSE(std::filesystem::exists(Locations().PendingDeletionsFile));
}

// What cannot be stored as it came (a header field past the record's limit) and what is
// over the account's size limit stay on the server, reported; the rest is fetched.
TEST(FetchHostile, AMessageThatCannotBeStoredWholeStaysOnTheServer) {
    const std::string huge =
        Message("cut", "X-Huge: " + std::string((1 << 20) + 100, 'h') + "\r\n");
    ScriptedServer server(
        Session("+OK 3 9\r\n", "1 3145728\r\n2 1048800\r\n3 45\r\n", "1 a\r\n2 b\r\n3 c\r\n",
                {Retr(2, huge), Retr(3, Message("fine")), {"DELE 3", {"+OK\r\n"}}, kQuit}));
    HostileFetch fetch;
    EXPECT_EQ(fetch.Run(server, false, 2), 1);
    EXPECT_THAT(fetch.home.Subjects("Inbox"), ElementsAre("fine"));
    const std::vector<std::string> received = server.Received();
    EXPECT_THAT(received, Not(Contains("RETR 1")));
    EXPECT_THAT(received, Not(Contains("DELE 1")));
    EXPECT_THAT(received, Not(Contains("DELE 2")));
    EXPECT_EQ(received.back(), "QUIT");
    EXPECT_THAT(fetch.observer.errors,
                Contains("Message 1 (3 MB) is larger than the limit of 2 MB; it stays "
                         "on the server."));
    EXPECT_THAT(fetch.observer.errors,
                Contains("Msg #2: A header field longer than 1 MB was cut to that size. It stays "
                         "on the server."));
}

}  // namespace
