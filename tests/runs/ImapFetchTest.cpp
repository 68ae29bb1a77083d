// The fetch run against a real Dovecot over IMAP: what lands in the mailboxes, what leaves
// the server and when, and what a cut-off fetch leaves for the next one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "runs/FetchRun.h"
#include "runs/RunsTestSupport.h"
#include "store/TDataMain.h"
#include "transport/TZavIMAP.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

using ::testing::UnorderedElementsAre;

class ImapFetchTest : public ::testing::Test {
  protected:
    void SetUp() override { NewMailState() = {}; }
    void Fetch() {
        observer = RecordingFetch();
        TDataMain data(&prompter);
        TFetchRun run(data, observer, prompts, prompter);
        run.Run();
        newCount = run.NewCount();
    }
    // A run that dies when it reaches the operation `text`.
    void FetchCutOffAt(const std::string& text) {
        struct CutOff : RecordingFetch {
            std::string at;
            void OperationChanged(const std::string& t) override {
                if (t == at) ::_exit(0);
            }
        };
        const pid_t child = ::fork();
        if (child == 0) {
            CutOff cut;
            cut.at = text;
            TDataMain data(&prompter);
            TFetchRun run(data, cut, prompts, prompter);
            run.Run();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Another client marks the message with `subject` (the n-th added) read.
    void ReadElsewhere(size_t index) {
        TZavIMAP phone;
        phone.Host = "127.0.0.1";
        phone.Port = std::to_string(server.ImapsPort());
        phone.TrustedCAFile = server.CertFile();
        phone.UserId = server.User();
        phone.UserPasswd = server.Password();
        std::vector<uint32_t> uids;
        ASSERT_TRUE(phone.Connect() && phone.Login() && phone.Select("INBOX") &&
                    phone.SearchUids(1, uids));
        ASSERT_TRUE(phone.StoreFlags({uids.at(index)}, "\\Seen", true));
        phone.Logout();
    }

    DovecotFixture server;
    RunsHome home;
    CollectingErrorSink reports;
    CautiousPrompter prompter;
    ScriptedRunPrompter prompts;
    RecordingFetch observer;
    int newCount = 0;
};

// One account that deletes after fetching, then one that leaves mail on the server.
TEST_F(ImapFetchTest, NewMessagesComeOnceWithTheServersReadMarksAndLeaveOnlyWhenStored) {
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "leave on server" : "delete");
        const std::string name = leave ? "Keep" : "Work";
        home.AddAccount(ImapAccount(name, server, leave));
        const std::string tag = leave ? "k" : "w";
        for (const char* s : {"1", "2", "3"}) server.AddMessage(TextMessage(tag + s));
        ReadElsewhere(1);
        const size_t before = home.Messages("Inbox").size();
        Fetch();
        EXPECT_EQ(newCount, 3);
        EXPECT_TRUE(observer.errors.empty()) << observer.errors.at(0);
        const std::vector<cPR3Message> inbox = home.Messages("Inbox");
        ASSERT_EQ(inbox.size(), before + 3);
        for (const cPR3Message& rec : inbox) {
            if (rec.Subject.rfind(tag, 0) != 0) continue;
            EXPECT_EQ(rec.IsRead, rec.Subject == tag + "2") << rec.Subject;
            EXPECT_EQ(rec.Account, name);
        }
        EXPECT_EQ(server.MessageCount(), leave ? 3u : 0u);
        Fetch();
        EXPECT_EQ(newCount, 0);
        EXPECT_EQ(home.Messages("Inbox").size(), before + 3);
        EXPECT_TRUE(reports.texts.empty());
        IniFile accounts(Locations().AccountsFile);
        accounts.EraseSection(name);
        accounts.UpdateFile();
    }
}

// Cut off after the commit, before the server copies were removed: the next fetch
// stores nothing again and removes them.
TEST_F(ImapFetchTest, AFetchCutOffBeforeTheRemovalStoresNothingTwice) {
    home.AddAccount(ImapAccount("Work", server));
    for (const char* s : {"a", "b", "c"}) server.AddMessage(TextMessage(s));
    FetchCutOffAt("Deleting messages on the server");
    EXPECT_THAT(home.Subjects("Inbox"), UnorderedElementsAre("a", "b", "c"));
    EXPECT_EQ(server.MessageCount(), 3u);
    const std::string state = ReadWholeFile(Locations().ImapStateFile);
    EXPECT_NE(state.find("Work\tINBOX\t"), std::string::npos) << state;
    EXPECT_NE(state.find("\t1:3\r\n"), std::string::npos) << state;  // to be removed
    server.AddMessage(TextMessage("d"));
    Fetch();
    EXPECT_EQ(newCount, 1);
    EXPECT_THAT(home.Subjects("Inbox"), UnorderedElementsAre("a", "b", "c", "d"));
    EXPECT_EQ(server.MessageCount(), 0u);
    EXPECT_TRUE(observer.errors.empty()) << observer.errors.at(0);
}

// A server that numbers its messages anew (UIDVALIDITY) cannot tell them from the ones
// fetched: they come again, and the run says why.
TEST_F(ImapFetchTest, ANewUidValidityFetchesTheFolderAgainAndSaysSo) {
    home.AddAccount(ImapAccount("Keep", server, true));
    for (const char* s : {"a", "b"}) server.AddMessage(TextMessage(s));
    Fetch();
    ASSERT_EQ(newCount, 2);
    home.WriteFile("imapState.dat", "Keep\tINBOX\t1\t999\t\t\r\n");
    Fetch();
    EXPECT_EQ(newCount, 2);
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_NE(observer.errors[0].find("UIDVALIDITY changed"), std::string::npos);
    EXPECT_EQ(home.Subjects("Inbox").size(), 4u);
    EXPECT_EQ(server.MessageCount(), 2u);
}

}  // namespace
