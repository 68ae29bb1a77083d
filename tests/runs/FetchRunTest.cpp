// The fetch run against a real Dovecot: what lands in which mailbox, what stays on the
// server, what the run reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "runs/FetchRun.h"
#include "runs/RunsTestSupport.h"
#include "store/TDataMain.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

using ::testing::ElementsAre;

// Fixture shared by the fetch tests: a live Dovecot server, a settings folder, and the prompters
// and observer each run reports to. Fetch builds a new TDataMain and TFetchRun on every call, so
// the next run starts from a new data object and sees earlier runs only through the files they
// left and the fixture's prompters.
class FetchRunTest : public ::testing::Test {
  protected:
    // Every account points at the one fixture server; `leave` defaults to false, so a run deletes
    // from the server what it stored.
    TestAccount Account(const std::string& name, bool leave = false) const {
        return PopAccount(name, server, leave);
    }
    // One run; the observer and prompter of the fixture see it.
    void Fetch(const std::string& account = "", const std::vector<std::string>& numbers = {}) {
        // The observer is replaced before each run so its assertions see only the latest one;
        // `prompts` and `prompter` are not, so answers queued before a call are used by it.
        observer = RecordingFetch();
        TDataMain data(&prompter);
        TFetchRun run(data, observer, prompts, prompter);
        // An empty account name checks every account except those marked do-not-check-mail, and a
        // non-empty `numbers` restricts the run to those message numbers, as the tests below show.
        run.Run(account, numbers);
        // Read while `run` still exists; it is destroyed when Fetch returns.
        newCount = run.NewCount();
    }
    // A run that dies right after its commit, before the server applies anything.
    void FetchCutOffAfterCommit() {
        // Ends the process with status 0 the moment the run reports "Disconnecting...". `_exit`
        // skips every destructor and never sends QUIT, so a POP3 server applies none of the DELE
        // commands of the session.
        struct CutOff : RecordingFetch {
            void OperationChanged(const std::string& text) override {
                if (text == "Disconnecting...") ::_exit(0);
            }
        };
        // The cut happens in a child so the test process survives it; the parent sees only what
        // the child wrote to disk.
        const pid_t child = ::fork();
        if (child == 0) {
            CutOff cut;
            TDataMain data(&prompter);
            TFetchRun run(data, cut, prompts, prompter);
            run.Run();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Status 0 shows the child died at the disconnect step; the child's `_exit(1)` after Run
        // means the run ended without reaching it, and a crash fails WIFEXITED.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // NewMailState() is reset before every test so state left by an earlier test cannot reach this
    // one's tray and sound checks.
    void SetUp() override { NewMailState() = {}; }
    // Overwrites the incoming-rules file in the settings folder, so each call replaces the rules
    // of the one before.
    void Rules(const std::string& text) { home.WriteFile("PR35_IncomingRules.ini", text); }

    DovecotFixture server;
    RunsHome home;
    CollectingErrorSink reports;
    CautiousPrompter prompter;
    ScriptedRunPrompter prompts;
    RecordingFetch observer;
    int newCount = 0;
};

TEST_F(FetchRunTest, DeletesFetchedMessagesOnlyAfterStoringThemAndReports) {
    home.AddAccount(Account("Work"));
    for (const char* s : {"one", "two", "three"}) server.AddMessage(TextMessage(s));
    Fetch();
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::UnorderedElementsAre("one", "two", "three"));
    EXPECT_EQ(server.MessageCount(), 0u);
    EXPECT_EQ(newCount, 3);
    ASSERT_EQ(observer.tasks.size(), 1u);
    // One task per checked account; a clean run leaves it in tiFinished.
    EXPECT_EQ(observer.tasks[0], std::make_pair(std::string("Check mail on account 'Work'"),
                                                static_cast<int>(tiFinished)));
    EXPECT_THAT(observer.sounds, ElementsAre("event:NewMailSound"));
    EXPECT_EQ(observer.tray.first, trNewMail);
    EXPECT_THAT(observer.finished, ElementsAre(false));
    EXPECT_TRUE(observer.Logged("'two' from Ann <ann@example.org>"));
    // The dialogue is logged with the password replaced by a placeholder.
    EXPECT_TRUE(observer.Logged("PASS <PASSWORD>"));
    // The count shown is the one the run started with, though each DELE lowers the server's.
    EXPECT_THAT(observer.operations, ::testing::IsSupersetOf({"Retrieving message #1 out of 3",
                                                              "Retrieving message #3 out of 3"}));
    // Takes the first stored record and checks its fields, whichever message it is.
    const cPR3Message rec = home.Messages("Inbox").at(0);
    EXPECT_EQ(rec.Account, "Work");
    EXPECT_EQ(rec.FromEmail, "ann@example.org");
    EXPECT_FALSE(rec.IsRead);
    EXPECT_TRUE(reports.texts.empty());
}

TEST_F(FetchRunTest, LeaveOnServerDownloadsOnceAndKeepsIdsInTheFile) {
    home.AddAccount(Account("Keep", true));
    for (const char* s : {"a", "b"}) server.AddMessage(TextMessage(s));
    Fetch();
    EXPECT_EQ(home.Subjects("Inbox").size(), 2u);
    // The second run finds both ids already in the UIDL file, logs each as already downloaded and
    // counts nothing as new.
    Fetch();
    EXPECT_EQ(home.Subjects("Inbox").size(), 2u);
    EXPECT_EQ(newCount, 0);
    EXPECT_TRUE(observer.Logged("Msg #1 already downloaded."));
    EXPECT_TRUE(observer.Logged("Msg #2 already downloaded."));
    EXPECT_EQ(server.MessageCount(), 2u);
    const std::string uidl = ReadWholeFile(Locations().UidlFile);
    // One CRLF-terminated line per kept id: two messages give exactly two newlines.
    EXPECT_EQ(std::count(uidl.begin(), uidl.end(), '\n'), 2);
    EXPECT_EQ(uidl.substr(uidl.size() - 2), "\r\n");
}

// A fetch cut off between its commit and QUIT finds its messages still on the server
// next time, and knows them for stored: nothing is stored twice.
TEST_F(FetchRunTest, AFetchCutOffAfterItsCommitStoresNothingTwice) {
    // Without "leave mail on server" first: it ends with the server empty.
    for (bool leave : {false, true}) {
        // Marks any failure with the loop's `leave` value.
        SCOPED_TRACE(leave);
        const std::string name = leave ? "Keep" : "Work";
        home.AddAccount(Account(name, leave));
        // The Inbox keeps the first iteration's messages, so every count is relative to `before`.
        const size_t before = home.Subjects("Inbox").size();
        for (const char* s : {"a", "b", "c"}) server.AddMessage(TextMessage(s));
        FetchCutOffAfterCommit();
        EXPECT_EQ(home.Subjects("Inbox").size(), before + 3);
        // All three are still on the server because the cut skipped QUIT.
        EXPECT_EQ(server.MessageCount(), 3u);
        Fetch();
        EXPECT_EQ(home.Subjects("Inbox").size(), before + 3);
        // The second run recognises all three as already stored, so none is new; without
        // leave-on-server it deletes them, which empties the server.
        EXPECT_EQ(newCount, 0);
        EXPECT_EQ(server.MessageCount(), leave ? 3u : 0u);
        EXPECT_TRUE(reports.texts.empty());
        // Confirmed deletions leave no pending list behind.
        EXPECT_FALSE(std::filesystem::exists(Locations().PendingDeletionsFile));
        // Dropping the account keeps the next iteration's runs to the account it adds.
        IniFile accounts(Locations().AccountsFile);
        accounts.EraseSection(name);
        accounts.UpdateFile();
    }
}

// The main window commits a mailbox it shows a short while after each change, also while
// a fetch stores into it. A program killed after such a commit, before the fetch's own,
// finds those messages recorded as fetched: nothing is stored twice.
TEST_F(FetchRunTest, AFetchKilledAfterTheWindowCommittedItsMailboxStoresNothingTwice) {
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        const std::string name = leave ? "Keep" : "Work";
        home.AddAccount(Account(name, leave));
        const size_t before = home.Subjects("Inbox").size();
        for (const char* s : {"a", "b", "c", "d", "e", "f"}) server.AddMessage(TextMessage(s));
        const pid_t child = ::fork();
        if (child == 0) {
            TDataMain data(&prompter);
            RecordingFetch killed;
            TFetchRun run(data, killed, prompts, prompter);
            killed.onPump = [&] {
                // onPump is called again and again during the run; nothing happens until three
                // messages are counted, then one commit and an exit at once.
                if (run.NewCount() < 3) return;
                data.CommitUncommitted();  // what the window's timer calls
                ::_exit(0);                // then SIGKILL: no destructor, no QUIT
            };
            run.Run();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Exactly three stored shows the window's commit persisted those three and nothing after
        // them.
        ASSERT_EQ(home.Subjects("Inbox").size(), before + 3);
        ASSERT_EQ(server.MessageCount(), 6u);
        Fetch();
        EXPECT_EQ(home.Subjects("Inbox").size(), before + 6);
        // Only the three not yet committed count as new; the three the killed run committed are
        // recognised and not stored again.
        EXPECT_EQ(newCount, 3);
        EXPECT_EQ(server.MessageCount(), leave ? 6u : 0u);
        EXPECT_TRUE(reports.texts.empty());
        IniFile accounts(Locations().AccountsFile);
        accounts.EraseSection(name);
        accounts.UpdateFile();
    }
}

TEST_F(FetchRunTest, FullRunKeepsIdsOfAnAccountThatFailedAndForgetsThemOnlyAfterAFullListing) {
    home.AddAccount(Account("Keep", true));
    server.AddMessage(TextMessage("kept"));
    Fetch();
    // An id of another server, and an account of that server that cannot be reached.
    WriteTestFile(Locations().UidlFile, ReadWholeFile(Locations().UidlFile) + "other-id\r\n");
    TestAccount down = Account("Down", true);
    // Nothing listens on port 1, so this account fails to connect.
    down.pop3Port = 1;
    home.AddAccount(down);
    home.SetOption("Logging", "LogErrors", "1");
    home.SetOption("Logging", "LogPOP3", "1");
    Fetch();
    // The logs hold the dialogue and the errors, never the password.
    const std::string pop3Log = ReadWholeFile(Locations().Pop3LogFile);
    EXPECT_NE(pop3Log.find("PASS <PASSWORD>\r\n"), std::string::npos);
    EXPECT_EQ(pop3Log.find(server.Password()), std::string::npos);
    EXPECT_NE(ReadWholeFile(Locations().ErrorLogFile).find("Could not connect to server."),
              std::string::npos);
    // The foreign id survives because the Down account never listed its messages in this run.
    EXPECT_NE(ReadWholeFile(Locations().UidlFile).find("other-id\r\n"), std::string::npos);
    EXPECT_EQ(home.Subjects("Inbox").size(), 1u);
    // Tasks follow account order, so index 1 is Down's.
    EXPECT_EQ(observer.tasks.at(1).second, tiFailed);
    EXPECT_THAT(observer.finished, ElementsAre(true));
    EXPECT_EQ(observer.operations.back(), kFinishedWithErrors);
    EXPECT_EQ(observer.tray.first, trErrors);
    EXPECT_THAT(observer.sounds, ElementsAre("event:MailErrorSound"));
    EXPECT_THAT(observer.errors, ::testing::Contains("(Down) Error #10061: Port not responding."));
    EXPECT_THAT(observer.errors, ::testing::Contains("Could not connect to server."));
    // Once every account listed its messages, ids no server has any more are forgotten.
    {
        IniFile accounts(Locations().AccountsFile);
        // With Down gone, every remaining account lists its messages in the next run.
        accounts.EraseSection("Down");
        accounts.UpdateFile();
    }
    Fetch();
    const std::string uidl = ReadWholeFile(Locations().UidlFile);
    EXPECT_EQ(uidl.find("other-id"), std::string::npos);
    // Only the Keep account's id is left.
    EXPECT_EQ(std::count(uidl.begin(), uidl.end(), '\n'), 1);
}

TEST_F(FetchRunTest, DoNotCheckMailIsSkippedUnlessNamed) {
    TestAccount quiet = Account("Quiet");
    quiet.doNotCheckMail = true;
    home.AddAccount(quiet);
    server.AddMessage(TextMessage("waiting"));
    Fetch();
    // No task at all: the marked account is not even started when no account is named.
    EXPECT_TRUE(observer.tasks.empty());
    EXPECT_EQ(server.MessageCount(), 1u);
    EXPECT_EQ(observer.mainStatus, "No new emails");
    // Naming the account fetches it despite the mark.
    Fetch("Quiet");
    EXPECT_THAT(home.Subjects("Inbox"), ElementsAre("waiting"));
}

TEST_F(FetchRunTest, SizeLimitPromptDecidesForMessagesAboveTheLimitOnly) {
    home.AddAccount(Account("Work"));
    home.SetOption("Options", "FetchSizeLimitExists", "1");
    home.SetOption("Options", "FetchSizeLimit", "500");
    // This message is 512 bytes past 500*1024 yet is never asked about; only the two 600*1024 ones
    // are.
    server.AddMessage(SizedMessage("just-under", 500 * 1024 + 512));
    server.AddMessage(SizedMessage("skipped", 600 * 1024));
    server.AddMessage(SizedMessage("erased", 600 * 1024));
    // The answers are used in order: "skipped" is left on the server, "erased" is deleted from it
    // without being stored.
    prompts.sizeAnswers = {TSizeLimitChoice::SkipIt, TSizeLimitChoice::EraseFromServer};
    Fetch();
    ASSERT_EQ(prompts.sizeAsked.size(), 2u);
    EXPECT_EQ(prompts.sizeAsked[0].Subject, "skipped");
    EXPECT_EQ(prompts.sizeAsked[0].LimitKB, 500);
    EXPECT_THAT(home.Subjects("Inbox"), ElementsAre("just-under"));
    ASSERT_EQ(server.MessageCount(), 1u);
    // The one message left on the server is the skipped one.
    EXPECT_NE(server.Messages()[0].find("Subject: skipped"), std::string::npos);
}

TEST_F(FetchRunTest, AttachmentsWithTheSameNameGetNumberedNames) {
    home.AddAccount(Account("Work"));
    server.AddMessage(MessageWithAttachments("files", {"a.txt", "a.txt"}));
    Fetch();
    const auto records = home.Messages("Inbox");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].HasAttachments);
    // The second attachment of the same name gets " (1)" before its extension.
    EXPECT_THAT(records[0].Attachments,
                ElementsAre(home.AttachmentsDir() + "a.txt", home.AttachmentsDir() + "a (1).txt"));
    EXPECT_EQ(ReadWholeFile(home.AttachmentsDir() + "a (1).txt"), "content 1");
}

TEST_F(FetchRunTest, RuleActionsStoreForwardAndDeleteAsTheRuleSays) {
    home.AddAccount(Account("Work"));
    // Field 1 is the subject, type 2 "contains"; actions 5 forward, 0 delete, 2 keep.
    Rules(
        "[Rule #1]\nCriteria=fwd\nCriteriaType=2\nCriteriaField=1\nActionType=5\n"
        "DownloadDestination=Inbox.prm\nForwardAddress=boss@example.org\n"
        "[Rule #2]\nCriteria=spam\nCriteriaType=2\nCriteriaField=1\nActionType=0\n"
        "[Rule #3]\nCriteria=keep\nCriteriaType=2\nCriteriaField=1\nActionType=2\n"
        "DownloadDestination=Inbox.prm\n");
    home.CreateMailbox("Inbox");
    for (const char* s : {"fwd this", "spam offer", "keep me"}) server.AddMessage(TextMessage(s));
    Fetch();
    // The forwarded message is stored in its destination as well as queued for sending; the spam
    // is not stored at all.
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::UnorderedElementsAre("fwd this", "keep me"));
    const auto unsent = home.Messages("Unsent");
    ASSERT_EQ(unsent.size(), 1u);
    EXPECT_EQ(unsent[0].SendTo, "boss@example.org");
    // The forward keeps the original sender in From.
    EXPECT_EQ(unsent[0].From, "Ann <ann@example.org>");
    EXPECT_EQ(unsent[0].Subject, "fwd this");
    ASSERT_EQ(server.MessageCount(), 1u);
    // Only the kept message stays on the server; the forwarded and the deleted ones are removed.
    EXPECT_NE(server.Messages()[0].find("keep me"), std::string::npos);
    // The kept message is stored once, not at every fetch.
    Fetch();
    EXPECT_EQ(home.Subjects("Inbox").size(), 2u);
    EXPECT_TRUE(observer.Logged("Msg #1 already downloaded."));
}

// A rule sends some messages to a mailbox with a password, and the password is not given:
// those messages stay on the server, the mailbox is asked for once, the others are fetched.
TEST_F(FetchRunTest, MessagesForAMailboxThatCannotBeOpenedStayOnTheServerAndTheRestIsFetched) {
    home.AddAccount(Account("Work"));
    Rules(
        "[Rule #1]\nCriteria=private\nCriteriaType=2\nCriteriaField=1\nActionType=1\n"
        "DownloadDestination=Locked.prm\n");
    {
        // A separate data object gives the mailbox its password and is destroyed before the run
        // starts.
        TDataMain data;
        ASSERT_TRUE(data.SetCurrentMailbox(home.Mailbox("Locked")));
        ASSERT_TRUE(data.SetCurrentMailboxPassword("secret"));
    }
    for (const char* s : {"private 1", "plain a", "private 2", "plain b", "plain c"}) {
        server.AddMessage(TextMessage(s));
    }
    struct Refusing : CautiousPrompter {
        // Declines every text prompt, the mailbox password included, and counts the prompts.
        bool AskText(const std::string&, const std::string&, std::string&, bool) override {
            ++asked;
            return false;
        }
        int asked = 0;
    } refusing;
    TDataMain data(&refusing);
    TFetchRun run(data, observer, prompts, refusing);
    run.Run();
    EXPECT_THAT(home.Subjects("Inbox"),
                ::testing::UnorderedElementsAre("plain a", "plain b", "plain c"));
    ASSERT_EQ(server.MessageCount(), 2u);
    EXPECT_NE(server.Messages()[0].find("private 1"), std::string::npos);
    EXPECT_NE(server.Messages()[1].find("private 2"), std::string::npos);
    // Asked once for the locked mailbox, though two messages are meant for it.
    EXPECT_EQ(refusing.asked, 1);
    EXPECT_EQ(reports.texts.size(), 1u);
    // One error, for message 1 only, although two messages stay behind.
    EXPECT_THAT(observer.errors, ElementsAre("Msg #1 stays on the server: " + home.MailDir() +
                                             "Locked.prm cannot be opened."));
    // The account's task still finishes: leaving messages on the server does not fail it.
    EXPECT_EQ(observer.tasks.at(0).second, tiFinished);
    reports.texts.clear();
}

TEST_F(FetchRunTest, DeleteRuleOnALeaveOnServerAccountDeletesNothing) {
    home.AddAccount(Account("Keep", true));
    Rules("[Rule #1]\nCriteria=spam\nCriteriaType=2\nCriteriaField=1\nActionType=0\n");
    server.AddMessage(TextMessage("spam"));
    Fetch();
    // The delete rule keeps the message out of the Inbox, and the account's leave-on-server
    // setting keeps it on the server.
    EXPECT_TRUE(home.Subjects("Inbox").empty());
    EXPECT_EQ(server.MessageCount(), 1u);
}

TEST_F(FetchRunTest, StopInTheMiddleEndsTheAccountAndCancelsTheRest) {
    home.AddAccount(Account("First"));
    home.AddAccount(Account("Second"));
    for (const char* s : {"m1", "m2", "m3"}) server.AddMessage(TextMessage(s));
    TDataMain data(&prompter);
    TFetchRun run(data, observer, prompts, prompter);
    observer.onPump = [&] {
        // Stop is called as soon as the first message is counted; both accounts use the same
        // server.
        if (run.NewCount() == 1) run.Stop();
    };
    run.Run();
    EXPECT_EQ(home.Subjects("Inbox").size(), 1u);
    EXPECT_EQ(server.MessageCount(), 2u);
    EXPECT_EQ(observer.tasks.at(0).second, tiFailed);
    // The second account's task never starts and stays in tiWaiting.
    EXPECT_EQ(observer.tasks.at(1).second, tiWaiting);
    EXPECT_THAT(observer.errors, ElementsAre("Mail transfer cancelled."));
    EXPECT_TRUE(observer.Logged("Stopping all running tasks"));
}

TEST_F(FetchRunTest, MissingServerSkipsTheAccountAndUnparsableDateStoresZero) {
    TestAccount broken = Account("Broken");
    // An empty server name makes the run skip this account with an error and go on to the next
    // one.
    broken.pop3Server = "";
    home.AddAccount(broken);
    home.AddAccount(Account("Work"));
    // Bare LF line ends and a date that does not parse; the message is still stored, with date
    // 0.0.
    server.AddMessage("From: a@example.org\nSubject: no date\nDate: someday\n\nx\n");
    Fetch();
    EXPECT_THAT(observer.errors, ElementsAre("Account 'Broken' is missing information. Skipped."));
    EXPECT_EQ(observer.tasks.at(0).second, tiFailed);
    ASSERT_EQ(home.Messages("Inbox").size(), 1u);
    EXPECT_EQ(home.Messages("Inbox")[0].Date, 0.0);
}

TEST_F(FetchRunTest, RestrictedRunFetchesTheNamedNumbersOnly) {
    home.AddAccount(Account("Work"));
    for (const char* s : {"n1", "n2", "n3"}) server.AddMessage(TextMessage(s));
    // The numbers are given as strings; only message 2 is fetched and deleted, leaving the other
    // two on the server.
    Fetch("Work", {"2"});
    EXPECT_THAT(home.Subjects("Inbox"), ElementsAre("n2"));
    EXPECT_EQ(server.MessageCount(), 2u);
}

TEST_F(FetchRunTest, EmptyPasswordIsAskedForThisRunOnly) {
    TestAccount a = Account("Ask");
    a.password = "";
    home.AddAccount(a);
    server.AddMessage(TextMessage("secret"));
    // The answer given when the run asks for the empty password.
    prompts.password_ = server.Password();
    Fetch();
    EXPECT_THAT(prompts.passwordAsked, ElementsAre("Ask"));
    EXPECT_THAT(home.Subjects("Inbox"), ElementsAre("secret"));
    // The password given at the prompt is not written to the accounts file.
    EXPECT_EQ(ReadWholeFile(Locations().AccountsFile).find(server.Password()), std::string::npos);
}

}  // namespace

namespace {

// Counts each request to send after the fetch and always agrees to it.
class SendingObserver : public RecordingFetch {
  public:
    bool SendUnsentAfterFetch() override {
        ++sends;
        return true;
    }
    int sends = 0;
};

TEST_F(FetchRunTest, CleanRunHandsOverToSendingWhenAsked) {
    home.AddAccount(Account("Work"));
    home.SetOption("Options", "SendMailAfterFetch", "1");
    // The second pass adds an unreachable account next to Work, so that run ends with errors.
    for (bool reachable : {true, false}) {
        if (!reachable) {
            TestAccount down = Account("Down");
            down.pop3Port = 1;
            home.AddAccount(down);
        }
        // A new observer per pass, so each pass counts only its own requests.
        SendingObserver sending;
        TDataMain data(&prompter);
        TFetchRun run(data, sending, prompts, prompter);
        run.Run();
        // The handover is requested only after a run without errors.
        EXPECT_EQ(sending.sends, reachable ? 1 : 0);
    }
}

}  // namespace
